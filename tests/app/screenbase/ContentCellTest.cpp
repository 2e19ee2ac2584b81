#include "app/screenbase/ContentCell.h"
#include "app/screenbase/FeedUnreadCounter.h"
#include "app/screenbase/ServiceDescriptionPage.h"
#include "app/screenbase/InAppHtmlViewController.h"
#include "app/screenbase/RssFeedItemsViewController.h"
#include "app/screenbase/UIBadge.h"
#include "data/Link.h"
#include "data/LinkHash.h"
#include "data/Location.h"
#include "data/Product.h"
#include "data/StringHash.h"
#include "data/Subscription.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/net/Reachability.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "sandbox/server/SandboxServer.h"
#include "tests/app/screenbase/ScreenBaseTestSupport.h"
#include "tests/support/ScopedClassRegistration.h"

using namespace platform;

namespace {

// The service page as the content rows see it.
class RecordingServicePage : public ViewController, public ServiceDescriptionPage {
public:
    static std::shared_ptr<RecordingServicePage> create() { return std::make_shared<RecordingServicePage>(); }
    void setSubscription(const std::shared_ptr<Subscription>& s) override { subscription = s; }
    void selfConfigureWithId(const std::string& identifier) override { configuredWith = identifier; }
    void configureWithProduct(const std::shared_ptr<Product>& p) override { product = p; }
    std::shared_ptr<Subscription> subscription;
    std::string configuredWith;
    std::shared_ptr<Product> product;
};

constexpr const char* kFeed = R"(<rss version="2.0"><channel><title>F</title>
  <item><title>One</title><link>
	https://x.example/s1
</link></item>
  <item><title>Two</title><link>https://x.example/s2</link></item>
  <item><title>Three</title><link>https://x.example/s3</link></item>
</channel></rss>)";

class ContentCellTest : public ScreenBaseTest {
protected:
    void SetUp() override {
        ScreenBaseTest::SetUp();
        ASSERT_TRUE(server.start());
        Reachability::shared()->setOnline(true);
        server.script("GET", "/feed", sandbox::SandboxReply::text(kFeed));
        import(R"(<content><locations><location page="p" position="top" title="T">
          <link><type>newsItem</type><title>Story</title><priority>news</priority><newsDescription>D</newsDescription></link>
          <link><type>inAppHtml</type><title>Plain</title><priority>normal</priority><pageUrl>https://x.example/plain</pageUrl></link>
          <link><type>feed</type><title>Feed</title><priority>news</priority><feedUrl>)" +
               server.url("/feed") + R"(</feedUrl></link>
          <link><type>service</type><title>Service</title><serviceUrl>product?a=1&amp;id=P-7</serviceUrl></link>
          <link><type>externalPage</type><title>No address</title></link>
          <link><type>externalPage</type><title>Outside</title><pageUrl>https://x.example/out</pageUrl></link>
          </location></locations></content>)");
    }
    void TearDown() override {
        server.stop();
        ScreenBaseTest::TearDown();
    }
    std::shared_ptr<Link> link(const std::string& title) {
        for (auto& l : storage()->cachedData()->Content().front()->Links())
            if (l->Title() == title) return l;
        return nullptr;
    }
    std::shared_ptr<ContentCell> row(const std::string& title, bool badges = true) {
        auto cell = ContentCell::create(TableViewCellStyle::Subtitle, "DynamicCell");
        cell->setFrame(Rect::make(0, 0, 320, 60));
        cell->setShouldShowCellBadges(badges);
        cell->setConfig(link(title));
        return cell;
    }

    // Runs the loop until no feed count is in flight.
    void settle() {
        ASSERT_TRUE(runUntil([&] { return !FeedUnreadCounter::shared()->isFetching(server.url("/feed")); }));
        runUntilIdle();
    }
    std::shared_ptr<ContentCell> settledRow(const std::string& title) {
        auto cell = row(title);
        settle();
        return cell;
    }

    sandbox::SandboxServer server;
};

TEST_F(ContentCellTest, BadgesShowUnreadLinksAndFeedStories) {
    EXPECT_EQ(row("Story")->badgeValue(), "NEW");
    EXPECT_EQ(row("Plain")->badgeValue(), "");
    EXPECT_EQ(row("Story", false)->badgeValue(), "");  // rows without badges keep the empty text

    // A feed row counts off the main loop: nothing known at first, the count when the feed has been read.
    // A row shown again with another link before its feed count arrives keeps the new link's badge.
    auto reused = row("Feed");
    reused->setConfig(link("Story"));
    auto feed = row("Feed");
    EXPECT_EQ(feed->badgeValue(), "");
    ASSERT_TRUE(runUntil([&] { return feed->badgeValue() == "3"; }));
    EXPECT_EQ(reused->badgeValue(), "NEW");

    storage()->addReadedNews(linkHash(*link("Story")));
    storage()->addReadedNews(StringHash::hash("https://x.example/s1"));  // the story's link, line breaks removed
    EXPECT_EQ(row("Story")->badgeValue(), "");
    EXPECT_EQ(row("Feed")->badgeValue(), "2");  // at once, from the stories read last
    for (auto story : {"https://x.example/s2", "https://x.example/s3"})
        storage()->addReadedNews(StringHash::hash(story));
    EXPECT_EQ(settledRow("Feed")->badgeValue(), "");

    // An unreadable feed counts nothing.
    server.script("GET", "/feed", sandbox::SandboxReply::ofStatus(500));
    settledRow("Feed");
    EXPECT_EQ(DynamicContentProvider::newsCountInLink(link("Feed")), 0);
}

// A holder with badges on its rows and its tab, whose unread count runs again when it disappears.
class BadgeHolder : public SectionsHolder {
public:
    BadgeHolder() { page = "feeds", badges = true; }
    bool shouldShowTabBarBadges() override { return true; }
};

// Tapping feed A while the page counts both feeds: the list shows A's stories, also after the holder has
// disappeared and counted again.
TEST_F(ContentCellTest, FeedCountsLeaveTheOpenedFeedListAlone) {
    server.script(
        "GET", "/other",
        sandbox::SandboxReply::text(
            R"(<rss><channel><item><title>Other</title><link>https://x.example/o1</link></item></channel></rss>)"));
    import(R"(<content><locations><location page="feeds" position="top" title="">
      <link><type>feed</type><title>A</title><priority>news</priority><feedUrl>)" +
           server.url("/feed") + R"(</feedUrl></link>
      <link><type>feed</type><title>B</title><priority>news</priority><feedUrl>)" +
           server.url("/other") + R"(</feedUrl></link>
      </location></locations></content>)");
    auto holder = std::make_shared<BadgeHolder>();
    auto navigation = show(holder);
    auto list = host->feed;
    ASSERT_TRUE(TestDriver().selectRow(holder->tableView(), IndexPath::make(0, 0)));
    advance(1);  // the push ends and the list appears, which starts its download
    ASSERT_TRUE(runUntil([&] { return navigation->topViewController() == list && !list->stories().empty(); }));
    ASSERT_TRUE(runUntil([&] { return navigation->tabBarItem()->badgeValue() == std::optional<std::string>("4"); }));
    runUntilIdle();

    EXPECT_EQ(list->feed(), server.url("/feed"));
    std::vector<std::string> titles;
    for (auto& story : list->stories()) titles.push_back(values::string(story, "title").value_or(""));
    EXPECT_EQ(titles, (std::vector<std::string>{"One", "Two", "Three"}));
}

TEST_F(ContentCellTest, BadgeGeometry) {
    auto cell = row("Story");
    auto badge = cell->uiBadge();
    ASSERT_TRUE(cell->imageView()->image());  // the default icon
    EXPECT_EQ(badge->textLabel()->text(), "NEW");
    EXPECT_EQ(badge->frame().width(), badge->textLabel()->frame().width() + 7);
    EXPECT_EQ(badge->frame().height(), badge->textLabel()->frame().height() + 7);
    EXPECT_EQ(badge->textLabel()->frame().origin, (Point{0, 0}));
    badge->setText("");
    EXPECT_EQ(badge->frame(), Rect{});
}

// The badge's red bar lies under its text: along a line below the text's middle, from one end to the other, the
// drawn pixels are the bar's red (the gloss lightens the upper half, the white ring runs along the edge).
TEST_F(ContentCellTest, BadgeBarIsDrawnUnderItsText) {
    auto badge = UIBadge::create(Rect::make(0, 0, 50, 50));
    badge->setText("NEW");
    auto picture = Renderer::imageOfView(*badge, 1);
    ASSERT_TRUE(picture);
    const Rect label = badge->textLabel()->frame();
    int red = 0, measured = 0;
    for (int x = int(label.minX() + label.height() / 2); x < int(label.maxX() - label.height() / 2); ++x) {
        auto pixel = picture->pixelAt(x, int(label.minY() + label.height() * 0.72));
        ++measured;
        if (pixel.red > 0.7 && pixel.green < 0.35 && pixel.blue < 0.35) ++red;
    }
    ASSERT_GT(measured, 10);
    EXPECT_GE(red, measured * 8 / 10) << red << " of " << measured << " pixels red";
}

TEST_F(ContentCellTest, SelectingALinkMarksItReadAndOpensItByType) {
    auto navigation = NavigationController::create(ViewController::create());
    auto window = showInKeyWindow(navigation);
    auto shelf = View::create(Rect::make(0, 0, 320, 60));  // a row acts when it is selected where it is shown
    auto select = [&](const std::shared_ptr<ContentCell>& cell) {
        cell->setNavigationController(navigation);
        shelf->addSubview(cell);
        cell->setSelected(true, true);
        runUntilIdle();
    };

    select(row("Plain"));  // "normal" rows are recorded as read too
    EXPECT_TRUE(storage()->checkNews(linkHash(*link("Plain"))));
    EXPECT_EQ(navigation->topViewController(), host->page);
    EXPECT_EQ(host->page->url(), "https://x.example/plain");

    select(row("Feed"));
    EXPECT_FALSE(storage()->checkNews(linkHash(*link("Feed"))));  // never marked by a selection
    EXPECT_EQ(navigation->topViewController(), host->feed);
    EXPECT_EQ(host->feed->feed(), server.url("/feed"));

    events.clear();
    select(row("No address"));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Application::shared()->openedURLs().empty());

    // The service page gets the row's subscription and the text after the last "=".
    const testsupport::ScopedClassRegistration<RecordingServicePage> standIn(ServiceDescriptionPage::kClassName);
    auto subscription = storage()->managedObjectContext()->insertNewObject<Subscription>(Subscription::kEntityName);
    auto service = row("Service");
    service->setSubscription(subscription);
    select(service);
    auto page = std::dynamic_pointer_cast<RecordingServicePage>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->configuredWith, "P-7");
    EXPECT_EQ(page->subscription, subscription);
    EXPECT_EQ(ServiceDescriptionPage::productIdentifierFromServiceURL(std::nullopt), "-1");
    EXPECT_EQ(ServiceDescriptionPage::productIdentifierFromServiceURL("P-9"), "P-9");
}

TEST_F(ContentCellTest, ASelectedRowActsOnceThroughTableReloads) {
    auto holder = std::make_shared<SectionsHolder>();
    holder->page = "p";
    show(holder);
    auto table = holder->tableView();
    std::optional<IndexPath> outside;
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
        if (auto cell = table->cellForRowAtIndexPath(IndexPath::make(row, 0));
            cell && cell->textLabel()->text() == "Outside")
            outside = IndexPath::make(row, 0);
    ASSERT_TRUE(outside);
    TestDriver driver;
    ASSERT_TRUE(driver.selectRow(table, *outside));
    for (int reload = 0; reload < 2; ++reload) {
        table->reloadData();
        table->layoutIfNeeded();
        runUntilIdle();
    }
    EXPECT_EQ(table->indexPathForSelectedRow(), outside);
    EXPECT_EQ(Application::shared()->openedURLs(), std::vector<std::string>{"https://x.example/out"});
    EXPECT_EQ(events, std::vector<std::string>{"Dynamic content access Outside"});

    // Chosen again after a deselection, it acts again.
    table->deselectRowAtIndexPath(*outside, false);
    ASSERT_TRUE(driver.selectRow(table, *outside));
    EXPECT_EQ(Application::shared()->openedURLs().size(), 2u);
}

TEST_F(ContentCellTest, AProductRowChecksThatTheStoreStillHasItsProduct) {
    const testsupport::ScopedClassRegistration<RecordingServicePage> standIn(ServiceDescriptionPage::kClassName);
    auto navigation = NavigationController::create(ViewController::create());
    auto window = showInKeyWindow(navigation);
    auto context = storage()->managedObjectContext();
    auto product = context->insertNewObject<Product>(Product::kEntityName);
    product->setName("Extra data");
    auto cell = ContentCell::create(TableViewCellStyle::Subtitle, "ServiceCell");
    cell->setProduct(product);
    cell->setNavigationController(navigation);
    EXPECT_EQ(cell->textLabel()->text(), "Extra data");
    EXPECT_FALSE(cell->config());

    context->deleteObject(product);
    storage()->saveContext();
    product.reset();
    EXPECT_FALSE(cell->product());
    window->addSubview(cell);
    cell->setSelected(true, true);  // nothing to open, nothing fails
    runUntilIdle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ContentCellTest, AWideIconIsFittedWholeAndUndistorted) {
    auto cell = row("Story");
    cell->imageView()->setImage(Image::create(8, 2, 1, Color::redColor()));
    cell->layoutSubviews();
    ASSERT_EQ(cell->imageView()->frame(), Rect::make(12, 5, 50, 50));
    auto picture = Renderer::imageOfView(*cell->imageView(), 1);
    ASSERT_TRUE(picture);
    // A band 50 wide and 12.5 high across the middle: nothing cut off at the sides, nothing stretched upwards.
    EXPECT_EQ(picture->pixelAt(25, 25), Color::redColor());
    EXPECT_EQ(picture->pixelAt(1, 25), Color::redColor());
    EXPECT_NE(picture->pixelAt(25, 8), Color::redColor());
}

// A table sets its rows' frames again on every scroll, most often to the same size: an overview row with an
// icon keeps its texts beside the icon through that (in both layouts).
TEST_F(ContentCellTest, ARowsTextsStayBesideItsIconWhenItsFrameIsSetAgain) {
    for (bool overview : {true, false}) {
        auto cell = row("Story");
        cell->setIsCustom(overview);
        cell->imageView()->setImage(Image::create(48, 48, 1, Color::redColor()));
        cell->setFrame(Rect::make(0, 0, 320, 60));
        cell->layoutIfNeeded();
        cell->setFrame(Rect::make(0, 120, 320, 60));  // scrolled: a new place, the same size
        cell->layoutIfNeeded();
        const Rect icon = cell->imageView()->frame();
        for (auto& label : {cell->textLabel(), cell->detailTextLabel()})
            EXPECT_GE(label->frame().minX(), icon.maxX()) << overview << " " << label->text();
    }
}

// The overview's rows draw their line a point above their bottom: under the icon whatever the row's height.
TEST_F(ContentCellTest, AnOverviewRowsLineRunsUnderItsIcon) {
    for (double height : {60.0, 67.0}) {
        auto cell = row("Story");
        cell->setIsCustom(true);
        cell->imageView()->setImage(Image::create(48, 48, 1, Color::redColor()));
        cell->setFrame(Rect::make(0, 0, 320, height));
        cell->layoutIfNeeded();
        const Rect line = cell->bottomDivider()->frame();
        EXPECT_EQ(line.minY(), height - 1) << height;
        EXPECT_GE(line.minY(), cell->imageView()->frame().maxY()) << height;
    }
}

// The arrow sits at the middle of the row (the overview's rows: 4 points higher, with their texts) from the first
// layout of a new row on, as it does in a row the table hands out again.
TEST_F(ContentCellTest, TheArrowIsCentredFromARowsFirstLayout) {
    const struct {
        bool overview;
        double height, middle;
    } cases[] = {{false, 60, 30}, {false, 67, 33.5}, {true, 60, 26}, {true, 67, 29.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.overview) + " " + std::to_string(c.height));
        auto cell = ContentCell::create(TableViewCellStyle::Subtitle, "DynamicCell");
        cell->setIsCustom(c.overview);
        cell->setFrame(Rect::make(0, 0, 320, c.height));
        cell->setConfig(link("Plain"));
        cell->layoutIfNeeded();
        const Rect first = cell->rightArrowView()->frame();
        EXPECT_EQ(first.midY(), c.middle);
        EXPECT_EQ(first.size, (Size{8, 14}));
        cell->setFrame(Rect::make(0, 60, 320, c.height));  // scrolled, laid out again
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->rightArrowView()->frame().midY(), c.middle);
    }
}

// A row with an icon places and measures its title and detail itself: where they were before a layout (left
// by an earlier link, a longer text, another size) does not move where they go, for a title cut to one line and a
// detail over one or two.
TEST_F(ContentCellTest, AnIconRowPlacesItsTextsWhereverTheyWereBefore) {
    const std::string longText(120, 'w');
    const struct {
        std::string title, detail;
    } texts[] = {{"Story", "D"}, {longText, "D"}, {"Story", "A detail long enough to take a second line, as some do"}};
    for (auto& [title, detail] : texts) {
        SCOPED_TRACE(title + " / " + detail);
        auto place = [&](const std::shared_ptr<ContentCell>& cell) {
            cell->textLabel()->setText(title);
            cell->detailTextLabel()->setText(detail);
            cell->setNeedsLayout();
            cell->layoutIfNeeded();
            return std::pair{cell->textLabel()->frame(), cell->detailTextLabel()->frame()};
        };
        auto scrambled = row("Story");
        scrambled->textLabel()->setNumberOfLines(0);
        scrambled->textLabel()->setFrame(Rect::make(3, 40, 10, 90));
        scrambled->detailTextLabel()->setFrame(Rect::make(0, -7, 500, 1));
        auto placed = place(scrambled);
        EXPECT_EQ(placed, place(row("Story")));
        EXPECT_EQ(placed, place(scrambled));  // laid out again: where it was
        EXPECT_EQ(scrambled->textLabel()->numberOfLines(), 1);
        EXPECT_GE(placed.first.minX(), scrambled->imageView()->frame().maxX());
        EXPECT_EQ(placed.second.minY(), placed.first.maxY());
    }
}

// A table hands a row out again for another link after a reload: an outside link's picture goes with the link
// it belongs to, and the next link's title has the row's whole width again.
TEST_F(ContentCellTest, AReusedRowShowsTheMarkOfItsOwnLinkOnly) {
    auto fresh = row("Plain");
    fresh->layoutIfNeeded();
    auto cell = row("Outside");
    cell->layoutIfNeeded();
    ASSERT_TRUE(cell->accessoryView());
    EXPECT_FALSE(cell->rightArrowView()->image()) << "an outside link shows its own picture, no arrow";
    cell->setConfig(link("Plain"));
    cell->layoutIfNeeded();
    EXPECT_FALSE(cell->accessoryView());
    EXPECT_TRUE(cell->rightArrowView()->image());
    EXPECT_EQ(cell->textLabel()->frame(), fresh->textLabel()->frame());
    EXPECT_EQ(cell->contentView()->frame(), fresh->contentView()->frame());

    cell->setConfig(link("Outside"));
    auto product = storage()->managedObjectContext()->insertNewObject<Product>(Product::kEntityName);
    product->setName("A product");
    cell->setProduct(product);
    EXPECT_FALSE(cell->accessoryView()) << "a product row opens inside the application";
}

TEST_F(ContentCellTest, IconsComeFromTheDataCacheOrTheLatestDownload) {
    std::string picture = Image::create(4, 4, 1, Color::redColor())->pngData();
    std::string other = Image::create(6, 6, 1, Color::whiteColor())->pngData();
    server.script("GET", "/slow.png", sandbox::SandboxReply{200, {}, picture, "image/png", 0.3});
    server.script("GET", "/fast.png", sandbox::SandboxReply{200, {}, other, "image/png"});
    auto cell = row("Story");
    cell->loadImage(server.url("/slow.png"));
    EXPECT_EQ(cell->imageView()->subviews().size(), 1u);  // the spinner
    cell->loadImage(server.url("/fast.png"));
    ASSERT_TRUE(runUntil([&] { return storage()->getCacheData(server.url("/slow.png")).has_value(); }));
    runUntilIdle();
    // The earlier download filled the cache but left the row's newer icon in place.
    ASSERT_TRUE(cell->imageView()->image());
    EXPECT_EQ(cell->imageView()->image()->pixelWidth(), 6);
    EXPECT_TRUE(cell->imageView()->subviews().empty());

    auto cached = row("Plain");
    cached->loadImage(server.url("/slow.png"));  // from the cache: nothing downloaded
    EXPECT_EQ(cached->imageView()->image()->pixelWidth(), 4);
    EXPECT_EQ(server.requestsTo("GET", "/slow.png").size(), 1u);
}

}  // namespace
