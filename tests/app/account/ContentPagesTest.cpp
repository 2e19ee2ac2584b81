/*
 * Checks how a news feed is parsed and listed, how a news item and its article are shown, and how
 * the in-app web page loads and is drawn. The parse tests work on strings or a demo file alone.
 * The screen tests script replies on a local server or let it serve the demo files, take a screen
 * from the application delegate and mostly push it on a navigation controller. They then run the
 * loop until the wait overlay has gone or the content has come, and let it go idle before they
 * look. The later tests also draw the window and count its dark pixels.
 */
#include "app/screenbase/InAppHtmlViewController.h"
#include "app/screenbase/NewsDetailsViewController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PresentationAnimator.h"
#include "tests/support/WholeText.h"
#include "app/screenbase/RssFeedItemsViewController.h"
#include "app/screenbase/ContentCell.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "app/shell/WaitView.h"
#include "data/Link.h"
#include "data/StringHash.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/html/HtmlDocument.h"
#include "platform/net/Reachability.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/AlertView.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "app/screenbase/UIBadge.h"
#include "platform/ui/DrawnScreenCheck.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "sandbox/server/SandboxServer.h"
#include "tests/app/screenbase/ScreenBaseTestSupport.h"
#include "tests/support/DrawnInk.h"

using namespace platform;

namespace {

// The first item carries the awkward input: a title broken by a line end and a tab, and a link
// with a space in it. The channel's own title and link come before any item, and only the first
// item has a description.
constexpr const char* kFeed = R"(<rss version="2.0"><channel><title>Channel</title><link>https://x.example/</link>
  <item><title>One
	line</title><link>https://x.example/a b</link><description>First</description></item>
  <item><title>Two</title><link>https://x.example/s2</link></item>
  <item><title>Three</title><link>https://x.example/s3</link></item>
</channel></rss>)";

// Gives each test the application delegate with its services and a running server with nothing
// scripted yet; a test adds the replies or files it needs before it opens a screen.
class ContentPagesTest : public ScreenBaseTest {
protected:
    void SetUp() override {
        ScreenBaseTest::SetUp();
        // The shell's own services: its wait overlay and alert queue, and its shared content screens.
        delegate = SelfServiceAppDelegate::create();
        platform::Application::shared()->setDelegate(delegate);
        delegate->installServices();
        // Started without a port, the server takes any free one, so the tests build its addresses
        // with server.url() or server.baseURL() once it listens.
        ASSERT_TRUE(server.start());
        // Set for every test, since connectivity is shared state; the offline test switches it off
        // again for itself.
        Reachability::shared()->setOnline(true);
    }
    void TearDown() override {
        // The order matters: background work is finished first, then the loop runs what that work
        // left for it, and only then do the server and the base's surroundings go. Stopping the
        // server earlier could fail a transfer still under way and let its callbacks run into the
        // teardown.
        WorkQueue::global().waitUntilIdle();
        runUntilIdle();
        server.stop();
        ScreenBaseTest::TearDown();
    }
    // The overlay counts as shown only while it sits in a view; an overlay that exists but was
    // taken out of its superview, or none at all, reads as hidden.
    bool waitShown() { return delegate->waitView() && delegate->waitView()->superview(); }

    std::shared_ptr<SelfServiceAppDelegate> delegate;
    sandbox::SandboxServer server;
};

// MARK: - Feed parsing and cleaning

TEST(RssFeedParseTest, ItemsInDocumentOrderWithoutTheChannelsLeadingTexts) {
    auto result = RssFeedItemsViewController::parse(kFeed);
    ASSERT_FALSE(result.error);
    ASSERT_EQ(result.stories.size(), 3u);
    // Cleaning works on a parsed story: "One", line end, tab, "line" becomes "Oneline" with
    // nothing put in the gap, and the space in "a b" becomes %20, so the link can be opened.
    auto first = RssFeedItemsViewController::cleanedStory(result.stories[0]);
    EXPECT_EQ(first["title"], "Oneline");
    EXPECT_EQ(first["link"], "https://x.example/a%20b");
    EXPECT_EQ(first["summary"], "First");
    EXPECT_EQ(RssFeedItemsViewController::cleanedStory(result.stories[2])["title"], "Three");
}

// Each item holds its own texts only: the channel's texts before the first item and after the last (its link
// too) reach no item, so the last item opens its own page and keeps its read mark under its own link.
TEST(RssFeedParseTest, TheChannelsTextsAfterTheLastItemReachNoItem) {
    // The trailing texts have the same element names as an item's. If the parser went on
    // collecting after the last item closed, B would gain a summary, the title "B (more)" and the
    // channel's link. The empty summaries also show that a field the item lacks reads as an empty
    // string.
    auto result = RssFeedItemsViewController::parse(R"(<rss><channel><title>Channel</title>
      <item><title>A</title><link>https://x.example/a</link></item>
      <item><title>B</title><link>https://x.example/b</link><pubDate>Mon</pubDate></item>
      <description>About the channel</description><title> (more)</title>
      <link>https://x.example/</link>
      <ttl>60</ttl></channel></rss>)");
    ASSERT_FALSE(result.error);
    ASSERT_EQ(result.stories.size(), 2u);
    EXPECT_EQ(result.stories[0]["title"], "A");
    EXPECT_EQ(result.stories[0]["summary"], "");
    EXPECT_EQ(result.stories[1]["title"], "B");
    EXPECT_EQ(result.stories[1]["summary"], "");
    EXPECT_EQ(result.stories[1]["link"], "https://x.example/b");
    EXPECT_EQ(result.stories[1]["date"], "Mon");
}

// An indented feed (as the sandbox's): the blanks of the layout around an item's texts are not part of them,
// so a link opens as written and its read mark is that of the written link.
class RssFeedFileTest : public testsupport::PlatformTest {};

TEST_F(RssFeedFileTest, TheLayoutOfAnIndentedFeedStaysOutOfItsTexts) {
    // The file is parsed from disk and its link is only compared, not fetched, so the port in the
    // expected address need not be served by anything here.
    auto bytes = platform::readFile(sourceDir() / "sandbox" / "demo" / "files" / "brands" / "Varko" / "news.rss");
    ASSERT_TRUE(bytes);
    auto result = RssFeedItemsViewController::parse(*bytes);
    ASSERT_FALSE(result.error);
    ASSERT_FALSE(result.stories.empty());
    auto first = RssFeedItemsViewController::cleanedStory(result.stories[0]);
    EXPECT_EQ(first["title"], "Summer roaming");
    EXPECT_EQ(first["link"], "http://127.0.0.1:8642/brands/Varko/news/roaming.html");
    EXPECT_EQ(first["summary"], "Use your data abroad at home prices all summer.");
}

// The third title is closed by the wrong tag, so reading breaks off inside item C. Only items
// whose end was reached are kept, which leaves A and B beside an error with a code other than 0.
TEST(RssFeedParseTest, ErrorKeepsTheItemsReadBeforeIt) {
    auto result = RssFeedItemsViewController::parse(
        "<rss><channel><item><title>A</title></item><item><title>B</title></item><item><title>C</oops></channel>");
    ASSERT_TRUE(result.error);
    EXPECT_NE(result.error->code, 0);
    ASSERT_EQ(result.stories.size(), 2u);
    EXPECT_EQ(result.stories[1]["title"], "B");
}

// MARK: - Feed list

TEST_F(ContentPagesTest, FeedListShowsBadgesOpensItemsAndKeepsItsItemsForTheSameFeed) {
    server.script("GET", "/feed", sandbox::SandboxReply::text(kFeed));
    // Read marks are kept by the hash of an item's link. Marking the second item before the list
    // is loaded is why its row alone has an empty badge below.
    storage()->addReadedNews(StringHash::hash("https://x.example/s2"));
    auto list = delegate->rssFeedItemsViewController();
    list->setFeed(server.url("/feed"));
    auto root = std::make_shared<SectionsHolder>();
    auto navigation = show(root);
    navigation->pushViewController(list, false);
    // Both conditions are needed: the stories must have arrived and the overlay must have left
    // before the rows are looked at. The assertion after it repeats the count, because the result
    // of runUntil is not checked here.
    runUntil([&] { return list->stories().size() == 3 && !waitShown(); });
    ASSERT_EQ(list->stories().size(), 3u);
    runUntilIdle();

    // The cell is asked of the table at each call rather than kept, so each check reads the row
    // the table holds at that moment.
    auto cell = [&](int row) {
        return std::dynamic_pointer_cast<ContentCell>(
            list->tableView()->cellForRowAtIndexPath(IndexPath::make(row, 0)));
    };
    ASSERT_TRUE(cell(0));
    EXPECT_EQ(cell(0)->textLabel()->text(), "Oneline");
    EXPECT_EQ(cell(0)->badgeValue(), "NEW");
    EXPECT_EQ(cell(1)->badgeValue(), "");
    EXPECT_EQ(cell(2)->badgeValue(), "NEW");

    list->didSelectRowAtIndexPath(*list->tableView(), IndexPath::make(0, 0));
    // The mark is made under the escaped link, the same string that is opened below. Marking by
    // the link as the feed wrote it, with its space, would give another hash, and the item would
    // go on looking unread.
    EXPECT_TRUE(storage()->checkNews(StringHash::hash("https://x.example/a%20b")));
    ASSERT_FALSE(Application::shared()->openedURLs().empty());
    EXPECT_EQ(Application::shared()->openedURLs().back(), "https://x.example/a%20b");
    EXPECT_EQ(cell(0)->badgeValue(), "NEW");  // not redrawn yet

    // Back and again to the same feed: no new download.
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    // The count is taken before the same address is set again, so the comparison at the end holds
    // however many requests the first visit made. The missing overlay shows the same from the
    // user's side: the stories already held are used.
    const auto requests = server.requestsTo("GET", "/feed").size();
    list->setFeed(server.url("/feed"));
    navigation->pushViewController(list, false);
    runUntilIdle();
    EXPECT_FALSE(waitShown());
    EXPECT_EQ(server.requestsTo("GET", "/feed").size(), requests);
}

TEST_F(ContentPagesTest, FeedRowsSpanTheRowAndShowTheirBadgeAndTextsWhole) {
    server.script("GET", "/long", sandbox::SandboxReply::text(R"(<rss><channel>
        <item><title>Summer roaming at home prices</title><link>https://x.example/r</link>
        <description>Use your data abroad at home prices all summer.</description></item>
        <item><title>Short</title><link>https://x.example/s</link><description>One line</description></item>
        </channel></rss>)"));
    auto list = delegate->rssFeedItemsViewController();
    list->setFeed(server.url("/long"));
    list->setCellIconImage(Image::create(96, 96, 2, Color::rgba255(80, 20, 110)));
    auto navigation = show(std::make_shared<SectionsHolder>());
    navigation->pushViewController(list, false);
    runUntil([&] { return list->stories().size() == 2 && !waitShown(); });
    runUntilIdle();
    list->tableView()->layoutIfNeeded();

    // Views nested at different depths have frames in different coordinates; converting their
    // bounds to the row makes them comparable with each other and with the row's own bounds.
    auto inRow = [](const View& view, const View& row) { return view.convertRectToView(view.bounds(), &row); };
    // Tells whether a label shows its text uncut. A one-line label is measured without wrapping
    // and must be as wide as the text; any other is wrapped at its own width and must have enough
    // lines and height. Half a point is allowed for rounding. A label with numberOfLines 0 would
    // fail the line count, so this suits only labels with a set number.
    auto fits = [](const Label& label) {
        auto b = label.bounds();
        if (label.numberOfLines() == 1) return TextLayout(label.text(), label.font()).size().width <= b.width() + 0.5;
        TextLayout layout(label.text(), label.font(), b.width());
        return layout.totalLineCount() <= label.numberOfLines() && layout.size().height <= b.height() + 0.5;
    };
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        auto row =
            std::dynamic_pointer_cast<ContentCell>(list->tableView()->cellForRowAtIndexPath(IndexPath::make(index, 0)));
        ASSERT_TRUE(row);
        const Rect bounds = row->bounds();
        EXPECT_EQ(bounds.width(), 320);
        // The row is white across its whole width, the accessory's part included.
        EXPECT_EQ(row->backgroundColor().value_or(Color::clear()), Color::whiteColor());

        // The badge holds its text, on the icon's corner, inside the row.
        auto badge = row->uiBadge();
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->textLabel()->text(), "NEW");
        EXPECT_TRUE(fits(*badge->textLabel()));
        Rect badgeFrame = inRow(*badge->textLabel(), *row);
        EXPECT_TRUE(bounds.containsRect(badgeFrame)) << badgeFrame.minX() << "," << badgeFrame.minY();
        // Its red body lies under the whole text, from one rounded end to the other (below the gloss).
        auto picture = Renderer::imageOfView(*badge, 4);
        ASSERT_TRUE(picture);
        const Size label = badge->textLabel()->frame().size;
        // The outer samples lie half the height in from each end, where a fully rounded end meets
        // the straight part. The picture has 4 pixels to a point: for a label of 40 by 16 points
        // the samples are at x 8, 20 and 32 and y 12, which are pixels 32, 80 and 128 in row 48.
        for (double x : {label.height / 2, label.width / 2, label.width - label.height / 2}) {
            Color body = picture->pixelAt(int(x * 4), int(label.height * 0.75 * 4));
            EXPECT_TRUE(body.red > 0.7 && body.green < 0.35 && body.blue < 0.35)
                << "at x " << x << ": " << body.red << " " << body.green << " " << body.blue;
        }

        // Title and detail lie inside the row, left of the accessory, one above the other; the detail shows
        // every line it is given.
        auto title = row->textLabel();
        auto detail = row->detailTextLabel();
        Rect titleFrame = inRow(*title, *row), detailFrame = inRow(*detail, *row);
        Rect accessory = inRow(*row->accessoryView(), *row);
        // Containment alone would let a text run beneath the accessory, so the right edge is
        // compared as well.
        for (Rect frame : {titleFrame, detailFrame}) {
            EXPECT_TRUE(bounds.containsRect(frame)) << frame.minY() << " " << frame.height();
            EXPECT_LE(frame.maxX(), accessory.minX());
        }
        EXPECT_LE(titleFrame.maxY(), detailFrame.minY());
        EXPECT_TRUE(fits(*detail)) << detail->text() << " in " << detailFrame.width() << "x" << detailFrame.height();
        // The first summary needs two lines at this width and the second only one, so the line
        // count must follow the text and not be fixed for the list.
        EXPECT_EQ(detail->numberOfLines(), index == 0 ? 2 : 1);
        // A title that fits the room left of the accessory is shown whole.
        if (index == 1) {
            EXPECT_TRUE(fits(*title));
        }
    }
}

// Rows with a picture: the title keeps to one line and the summary to the lines it shows, one under the other
// inside the row, and the row is white up to its right edge beside the accessory.
TEST_F(ContentPagesTest, FeedRowsWithAPictureKeepTheirTextsInsideTheRow) {
    server.script("GET", "/long", sandbox::SandboxReply::text(R"(<rss version="2.0"><channel>
      <item><title>Summer roaming at home prices in every country of the union</title><link>https://x.example/1</link>
        <description>Use your data abroad at home prices all summer.</description></item>
      <item><title>New app</title><link>https://x.example/2</link><description>Short.</description></item>
      </channel></rss>)"));
    auto list = delegate->rssFeedItemsViewController();
    list->setFeed(server.url("/long"));
    list->setCellIconImage(Image::create(100, 100));
    auto navigation = show(std::make_shared<SectionsHolder>());
    navigation->pushViewController(list, false);
    runUntil([&] { return list->stories().size() == 2 && !waitShown(); });
    runUntilIdle();
    // The expected title height is one line of this font. The first title is much longer than a
    // row is wide, so a title that wrapped would be at least one more line high and miss the
    // tolerance of one point.
    const double oneLine = Font::named("HelveticaNeue-Light", 17).lineHeight();
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        auto cell =
            std::dynamic_pointer_cast<ContentCell>(list->tableView()->cellForRowAtIndexPath(IndexPath::make(row, 0)));
        ASSERT_TRUE(cell);
        auto title = cell->textLabel();
        auto detail = cell->detailTextLabel();
        EXPECT_NEAR(title->frame().height(), oneLine, 1);
        // The tiny slack, here and for the detail's bottom edge, only absorbs floating-point error
        // in sums of frame values; a visible overlap still fails.
        EXPECT_LE(title->frame().maxY(), detail->frame().minY() + 1e-9);
        EXPECT_GE(title->frame().minY(), 0);
        EXPECT_LE(detail->frame().maxY(), cell->contentView()->bounds().height() + 1e-9);
        EXPECT_TRUE(testsupport::showsWholeText(*detail));
        EXPECT_EQ(cell->backgroundColor(), std::optional<Color>(Color::whiteColor()));
    }
}

TEST_F(ContentPagesTest, FeedParseErrorShowsTheAlertWithItsCodeAndTheItemsBeforeIt) {
    server.script(
        "GET", "/bad",
        sandbox::SandboxReply::text(
            "<rss><channel><item><title>A</title></item><item><title>B</title></item><item><title>C</oops></channel>"));
    auto list = delegate->rssFeedItemsViewController();
    list->setFeed(server.url("/bad"));
    auto navigation = show(std::make_shared<SectionsHolder>());
    navigation->pushViewController(list, false);
    TestDriver driver(window);
    // Waits for the end of parsing and for kept stories together, since this feed must yield both:
    // an error and the two items closed before it.
    runUntil([&] { return !list->isParsing() && !list->stories().empty(); });
    runUntilIdle();
    EXPECT_EQ(list->stories().size(), 2u);
    auto alert = driver.alertWithTitle(RssFeedItemsViewController::kParseErrorTitle);
    ASSERT_TRUE(alert);
    // The message is matched only up to the code, so the test does not depend on which number the
    // parser gives this error.
    EXPECT_NE(alert->message().find("Unable to download story feed from web site (Error code "), std::string::npos);
    EXPECT_FALSE(waitShown());
}

TEST_F(ContentPagesTest, FeedOfflineAlertsConnectionCheckAndEndsEmptyWithoutParseError) {
    Reachability::shared()->setOnline(false);
    auto list = delegate->rssFeedItemsViewController();
    list->setFeed("file:///etc/passwd");  // no http(s): behaves like a feed that cannot be loaded
    auto navigation = show(std::make_shared<SectionsHolder>());
    navigation->pushViewController(list, false);
    TestDriver driver(window);
    runUntil([&] { return !list->isParsing(); });
    runUntilIdle();
    EXPECT_TRUE(list->stories().empty());
    EXPECT_FALSE(waitShown());
    ASSERT_TRUE(driver.topAlert());
    // The connection alert must be the one on top, while the parse alert is looked for by its
    // title among the alerts, so it would also be found if it stood behind the other.
    EXPECT_EQ(driver.topAlert()->message(), localizedString("CONNECTION_CHECK"));
    EXPECT_FALSE(driver.alertWithTitle(RssFeedItemsViewController::kParseErrorTitle));
}

// MARK: - News item page

std::shared_ptr<Link> newsLink(ManagedObjectContext& context, std::optional<std::string> url,
                               std::optional<std::string> description, std::optional<std::string> picture = {}) {
    // A nullopt and an empty string are passed on as different values. The tests use both: nullopt
    // for a field the item lacks, and two empty strings for a link that the page must refuse.
    auto link = context.insertNewObject<Link>(Link::kEntityName);
    link->setTitle(std::string("Headline"));
    link->setNewsURL(std::move(url));
    link->setNewsDescription(std::move(description));
    link->setNewsPictureUrl(std::move(picture));
    return link;
}

TEST_F(ContentPagesTest, NewsPageAcceptsLinksWithAddressOrDescription) {
    auto page = delegate->newsDetailsViewController();
    auto context = storage()->managedObjectContext();
    auto onlyText = newsLink(*context, std::nullopt, std::string("Body"));
    ASSERT_TRUE(page->configNews(onlyText));
    EXPECT_TRUE(page->readmoreButton()->isHidden());
    // Without a picture the description starts 8 points above the picture view's top.
    EXPECT_EQ(page->newsPictureImageView()->frame().size.height, 0);
    EXPECT_EQ(page->descrText()->frame().origin.y, page->newsPictureImageView()->frame().origin.y - 8);
    // The read-more button is hidden for this item, yet its place still bounds the text, which
    // ends 4 points above it.
    EXPECT_EQ(page->descrText()->frame().maxY(), page->readmoreButton()->frame().origin.y - 4);

    auto onlyURL = newsLink(*context, server.url("/article"), std::nullopt);
    ASSERT_TRUE(page->configNews(onlyURL));
    EXPECT_FALSE(page->readmoreButton()->isHidden());

    auto empty = newsLink(*context, std::string(""), std::string(""));
    // A link with neither address nor text is refused without replacing what the page holds:
    // news() is still the item accepted before it. Callers therefore have to heed the answer, as
    // the page itself does not become empty.
    EXPECT_FALSE(page->configNews(empty));
    EXPECT_FALSE(page->infoLoaded());
    EXPECT_EQ(page->news(), onlyURL);
}

TEST_F(ContentPagesTest, NewsPictureIsFittedAndLateDownloadsOnlyFillTheCache) {
    auto picture = Image::create(600, 300);
    std::string png = picture->pngData();
    server.script("GET", "/a.png", sandbox::SandboxReply::text(png));
    auto page = delegate->newsDetailsViewController();
    auto context = storage()->managedObjectContext();
    auto a = newsLink(*context, std::nullopt, std::string("A"), server.url("/a.png"));
    auto b = newsLink(*context, std::nullopt, std::string("B"));
    ASSERT_TRUE(page->configNews(a));
    // Moving on to B before the loop has run leaves A's download to finish while another item is
    // shown. Its bytes may go into the cache, but must not put A's picture on B's page.
    ASSERT_TRUE(page->configNews(b));  // A's picture still loading
    // The cache is what is waited for, because the correct outcome on the page is that nothing
    // changes, and that gives no moment to wait for.
    runUntil([&] { return storage()->getCacheData(server.url("/a.png")).has_value(); });
    runUntilIdle();
    EXPECT_FALSE(page->newsPictureImageView()->image());

    // Now cached: shown at once, fitted into 300 x 140.
    ASSERT_TRUE(page->configNews(a));
    auto shown = page->newsPictureImageView()->image();
    ASSERT_TRUE(shown);
    // The smaller of the two ratios decides: 300/600 is 0.5 and 140/300 about 0.467, so 600 by 300
    // becomes 280 by 140 and keeps its proportions.
    EXPECT_EQ(shown->size().width, 280);
    EXPECT_EQ(shown->size().height, 140);
    const auto pictureTop = page->newsPictureImageView()->frame().origin.y;
    // With a picture the text starts right at its bottom edge, unlike the item without one, whose
    // text starts 8 points above the picture view's top.
    EXPECT_EQ(page->descrText()->frame().origin.y, pictureTop + 140);
}

TEST_F(ContentPagesTest, ReadMoreShowsTheArticleAndTheNextAppearanceTheBodyAgain) {
    server.script("GET", "/article", sandbox::SandboxReply::text("<html><title>Article</title></html>"));
    auto page = delegate->newsDetailsViewController();
    auto link = newsLink(*storage()->managedObjectContext(), server.url("/article"), std::string("D"));
    ASSERT_TRUE(page->configNews(link));
    auto navigation = show(std::make_shared<SectionsHolder>());
    navigation->pushViewController(page, false);
    runUntilIdle();
    EXPECT_EQ(page->descrText()->text(), "D");
    page->readmoreButtonAction();
    // The overlay must be up as soon as the action returns, before the loop runs; otherwise the
    // wait on the next line would end at once and the article be checked too early.
    EXPECT_TRUE(waitShown());
    runUntil([&] { return !waitShown(); });
    EXPECT_EQ(page->webView()->pageTitle(), "Article");
    // Body and article exchange places by their alpha, so exactly one of them is visible. Both
    // values are checked here and again after the next appearance, where the empty page title
    // shows that the old article has been cleared as well.
    EXPECT_EQ(page->webView()->alpha(), 1);
    EXPECT_EQ(page->mainView()->alpha(), 0);

    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    navigation->pushViewController(page, false);
    runUntilIdle();
    EXPECT_EQ(page->mainView()->alpha(), 1);
    EXPECT_EQ(page->webView()->alpha(), 0);
    EXPECT_EQ(page->webView()->pageTitle(), "");

    // Below an opaque bar and below a translucent one, the picture and the article start under the bar and the
    // button stays on the screen.
    for (bool translucent : {false, true}) {
        SCOPED_TRACE(translucent);
        // The page is taken off before the bar is changed, so each pass checks the layout made by
        // a fresh appearance and not one adjusted while the page was showing.
        navigation->popViewControllerAnimated(false);
        navigation->navigationBar()->setTranslucent(translucent);
        navigation->pushViewController(page, false);
        runUntilIdle();
        auto bar = navigation->navigationBar();
        // Bar, picture, web view and button sit in different parents, so their edges are compared
        // in the window's coordinates. The web view is checked too although its alpha is 0 at this
        // point: its place must be right before read more reveals it.
        const double barBottom = bar->convertRectToView(bar->bounds(), window.get()).maxY();
        for (std::shared_ptr<View> part :
             {std::shared_ptr<View>(page->newsPictureImageView()), std::shared_ptr<View>(page->webView())})
            EXPECT_GE(part->convertRectToView(part->bounds(), window.get()).minY(), barBottom);
        auto more = page->readmoreButton();
        EXPECT_LE(more->convertRectToView(more->bounds(), window.get()).maxY(), window->bounds().height());
    }
}

// MARK: - In-app web page

TEST_F(ContentPagesTest, InAppPageLoadsBehindTheOverlayAndFollowsItsHistory) {
    server.script("GET", "/one", sandbox::SandboxReply::text("<html><title>One</title></html>"));
    server.script("GET", "/two", sandbox::SandboxReply::text("<html><title>Two</title></html>"));
    auto page = delegate->inAppHtmlViewController();
    show(std::make_shared<SectionsHolder>());
    // This test does not push the page, so nothing else would load its view; the buttons and the
    // web view used below need it.
    page->loadViewIfNeeded();
    page->setUrl(server.url("/one"));
    EXPECT_TRUE(waitShown());
    EXPECT_FALSE(page->backButton()->isEnabled());
    runUntil([&] { return !waitShown(); });
    runUntilIdle();
    EXPECT_EQ(page->webView()->pageTitle(), "One");
    EXPECT_FALSE(page->backButton()->isEnabled());

    HttpRequest next;
    next.setURL(server.url("/two"));
    // Loading straight into the web view stands for a link followed on the page. The history is
    // then One, Two with Two current, hence a way back and none forward.
    page->webView()->loadRequest(next);
    runUntil([&] { return page->webView()->pageTitle() == "Two"; });
    runUntilIdle();
    EXPECT_TRUE(page->backButton()->isEnabled());
    EXPECT_FALSE(page->forwardButton()->isEnabled());

    // A failed load keeps the buttons as they were.
    HttpRequest broken;
    broken.setURL(server.url("/missing"));
    server.script("GET", "/missing", sandbox::SandboxReply::ofStatus(404));
    page->webView()->loadRequest(broken);
    // The end of loading is waited for, not a title, because a failed load brings no title to wait
    // for.
    runUntil([&] { return !page->webView()->isLoading(); });
    runUntilIdle();
    EXPECT_TRUE(page->backButton()->isEnabled());
}

TEST_F(ContentPagesTest, InAppPageLoadsNothingButHttp) {
    auto page = delegate->inAppHtmlViewController();
    show(std::make_shared<SectionsHolder>());
    page->loadViewIfNeeded();
    page->setUrl("file:///etc/passwd");
    runUntilIdle();
    EXPECT_FALSE(waitShown());
    // The address is turned down before the web view is given a request, so there is no load to
    // wait for and no overlay that would have to be taken away again.
    EXPECT_FALSE(page->webView()->request());
}

// Pushed under a translucent bar, the page fills the screen down to its toolbar, which sits on the bottom edge; the
// page starts below the bar (its first heading shows), and the history arrows are drawn, dark when they lead
// somewhere and light when they do not.
TEST_F(ContentPagesTest, InAppPageStartsBelowTheBarAboveItsToolbarOnTheBottomEdge) {
    server.script("GET", "/one",
                  sandbox::SandboxReply::text("<html><title>One</title><body><h1>First</h1>"
                                              "<p>Text</p></body></html>"));
    server.script("GET", "/two",
                  sandbox::SandboxReply::text("<html><title>Two</title><body><h1>Second</h1></body></html>"));
    auto page = delegate->inAppHtmlViewController();
    auto navigation = show(std::make_shared<SectionsHolder>());
    // The case rests on this: under a translucent bar the web view reaches up behind it, and only
    // its scroll position keeps the page's top clear.
    ASSERT_TRUE(navigation->navigationBar()->isTranslucent());
    page->loadViewIfNeeded();
    page->setUrl(server.url("/one"));
    navigation->pushViewController(page, false);
    ASSERT_TRUE(runUntil([&] { return !waitShown() && page->webView()->document(); }));
    runUntilIdle();

    const double barBottom = navigation->navigationBar()->frame().maxY();
    const Rect toolbar = page->toolBar()->convertRectToView(page->toolBar()->bounds(), nullptr);
    EXPECT_EQ(toolbar.maxY(), window->bounds().height()) << "nothing below the toolbar";
    auto web = page->webView();
    const Rect webFrame = web->convertRectToView(web->bounds(), nullptr);
    EXPECT_EQ(webFrame.maxY(), toolbar.minY()) << "the page reaches the toolbar";
    // The top of the page on screen is the view's top less the scroll offset. With a view starting
    // at 0 and a bar ending at 64, an offset of -64 puts the page at 64, just below the bar, while
    // an offset of 0 would hide its first 64 points.
    EXPECT_GE(webFrame.minY() - web->scrollView()->contentOffset().y, barBottom) << "the page starts below the bar";

    // Draws the window and fails on anything the check finds invisible; findings of other rules
    // are passed over. The picture is returned so that the ink count below looks at the same
    // drawing.
    auto checkArrows = [&](const char* when) {
        auto picture = Renderer::imageOfView(*window, 1);
        for (const auto& finding : DrawnScreenCheck::check(*window, *picture))
            EXPECT_NE(finding.rule, DrawnScreenFinding::Rule::Invisible) << when << ": " << finding.description();
        return picture;
    };
    checkArrows("both disabled");
    HttpRequest next;
    next.setURL(server.url("/two"));
    web->loadRequest(next);
    ASSERT_TRUE(runUntil([&] { return web->pageTitle() == "Two" && !web->isLoading(); }));
    runUntilIdle();
    ASSERT_TRUE(page->backButton()->isEnabled());
    ASSERT_FALSE(page->forwardButton()->isEnabled());
    // The view's frame is the one measured for the first page; only the offset is read anew, so
    // this catches a new page that starts scrolled to 0, beneath the bar.
    EXPECT_NEAR(webFrame.minY() - web->scrollView()->contentOffset().y, barBottom, 0.5)
        << "the next page starts below the bar too";
    auto picture = checkArrows("back enabled");
    auto inkOf = [&](const std::shared_ptr<View>& view) {
        return testsupport::countInk(*picture, view->convertRectToView(view->bounds(), nullptr)).pixels;
    };
    EXPECT_GT(inkOf(page->backButton()), 20) << "an arrow that leads somewhere is dark";
    // No dark pixels alone would also fit an arrow that is not drawn at all; together with the
    // invisibility check on the same picture it means drawn, but light.
    EXPECT_EQ(inkOf(page->forwardButton()), 0) << "one that does not is light";
}

// MARK: - Drawn pages

// In a shown window (animations in real time) a news item opens laid out: from the push on, its text stands
// under its picture in every frame, whether the picture comes from the cache or arrives during the push.
TEST_F(ContentPagesTest, ANewsItemsTextStaysUnderItsPictureFromThePushOn) {
    server.serveFiles(sourceDir() / "sandbox/demo/files");
    auto xml = platform::readFile(sourceDir() / "sandbox/demo/files/brands/Varko/content.xml");
    ASSERT_TRUE(xml);
    // The demo content names its pictures and pages at a fixed address, while this server listens
    // on a free port, so the addresses are rewritten before the import; otherwise the downloads
    // would go elsewhere.
    const std::string demoBase = "http://127.0.0.1:8642";
    for (size_t at = xml->find(demoBase); at != std::string::npos; at = xml->find(demoBase, at))
        xml->replace(at, demoBase.size(), server.baseURL());
    import(*xml);
    auto root = std::make_shared<SectionsHolder>();
    root->position = "main";
    auto navigation = show(root);
    // With the animator on, a push takes time, and the animator's values tell where a view stands
    // in the current frame. It is shared, so it is switched off again at the end.
    PresentationAnimator::shared()->setEnabled(true);
    TestDriver driver(window);
    for (int visit = 0; visit < 2; ++visit) {  // the picture downloaded, then from the cache
        SCOPED_TRACE(visit);
        ASSERT_TRUE(driver.tapText("Welcome to Varko"));
        ASSERT_TRUE(runUntil([&] {
            return std::dynamic_pointer_cast<NewsDetailsViewController>(navigation->topViewController()) != nullptr;
        }));
        auto news = std::dynamic_pointer_cast<NewsDetailsViewController>(navigation->topViewController());
        auto picture = news->newsPictureImageView();
        auto text = news->descrText();
        auto animator = PresentationAnimator::shared();
        // A value no layout can reach stands for "nothing measured yet". Without the second
        // expectation after the loop, a picture that never came would leave it in place and pass
        // the first one.
        double lowestGap = 1e9;
        for (int frame = 0; frame < 40; ++frame) {                                  // 2 s in frames of 50 ms
            if (frame == 0) runUntil([&] { return picture->image() != nullptr; });  // the download under way
            runUntilIdle();
            if (picture->image() && navigation->topViewController() == news) {
                // The edges come from centre and half the height: a picture centred at 100 and 140
                // high ends at 170, and a text centred at 200 and 60 high starts at 170, a gap of
                // 0. The two are compared without conversion, which needs them to share a
                // superview. An overlap of up to one point is let through below.
                const auto p = animator->valuesOf(*picture), t = animator->valuesOf(*text);
                const double pictureBottom = p.center.y + p.bounds.height() / 2;
                const double textTop = t.center.y - t.bounds.height() / 2;
                lowestGap = std::min(lowestGap, textTop - pictureBottom);
            }
            advance(0.05);
        }
        EXPECT_GE(lowestGap, -1) << "the text ran into the picture";
        EXPECT_LT(lowestGap, 1e9) << "the picture came";
        // Popping lets the second visit tap the same row and push the page anew, this time with
        // the picture already cached.
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }
    PresentationAnimator::shared()->setEnabled(false);
}

// The demo's news item, its article and its questions page, reached by taps from the demo content's news rows and
// drawn as the window shows them: each shows its text inside the view that holds it.
TEST_F(ContentPagesTest, DemoNewsItemItsArticleAndTheQuestionsPageAreDrawnWithTheirText) {
    server.serveFiles(sourceDir() / "sandbox/demo/files");
    auto xml = platform::readFile(sourceDir() / "sandbox/demo/files/brands/Varko/content.xml");
    ASSERT_TRUE(xml);
    const std::string demoBase = "http://127.0.0.1:8642";
    for (size_t at = xml->find(demoBase); at != std::string::npos; at = xml->find(demoBase, at))
        xml->replace(at, demoBase.size(), server.baseURL());
    import(*xml);
    auto root = std::make_shared<SectionsHolder>();
    root->position = "main";
    auto navigation = show(root);
    TestDriver driver(window);
    // The dark pixels of the window's picture inside `view`.
    auto inkIn = [&](const std::shared_ptr<View>& view) {
        // The window is drawn afresh at each call, so the count reflects the current state. The
        // frame is cut to the window, since a view may reach beyond what was drawn.
        auto picture = Renderer::imageOfView(*window, 1);
        const Rect frame = view->convertRectToView(view->bounds(), nullptr).intersection(window->bounds());
        return testsupport::countInk(*picture, frame);
    };
    // The argument only carries the screen's type: callers pass a null pointer cast to it, and it
    // is not dereferenced. The answer is whether a controller of that type came to the top in
    // time.
    auto topIs = [&](auto* screen) {
        using Screen = std::remove_pointer_t<decltype(screen)>;
        return runUntil([&] { return std::dynamic_pointer_cast<Screen>(navigation->topViewController()) != nullptr; });
    };

    ASSERT_TRUE(driver.tapText("Welcome to Varko"));
    ASSERT_TRUE(topIs(static_cast<NewsDetailsViewController*>(nullptr)));
    auto news = std::dynamic_pointer_cast<NewsDetailsViewController>(navigation->topViewController());
    runUntil([&] { return news->newsPictureImageView()->image() != nullptr; });
    advance(1.1);
    runUntilIdle();
    EXPECT_EQ(news->descrText()->text(), "Follow your data, calls and invoices in one place.");
    const auto description = inkIn(news->descrText());
    // Rows and pixels are lower bounds: enough to tell drawn text from a blank view without tying
    // the test to exact glyph shapes.
    EXPECT_GE(description.rows, 8) << "the description is drawn";
    EXPECT_GE(description.pixels, 150);

    // Read more: the article, from the demo's files, with its picture.
    ASSERT_TRUE(driver.tap(news->readmoreButton()));
    auto web = news->webView();
    // Pictures still pending would change the page's height and leave gaps in the drawing, so they
    // are waited for along with the document before size and ink are measured.
    ASSERT_TRUE(runUntil([&] { return !waitShown() && web->document() && web->pendingImageCount() == 0; }));
    advance(0.6);
    runUntilIdle();
    EXPECT_EQ(web->pageTitle(), "Welcome to Varko");
    EXPECT_GT(web->scrollView()->contentSize().height, 300);
    const auto article = inkIn(web);
    EXPECT_GE(article.rows, 60) << "headline and paragraphs drawn";

    // The questions page of the same list.
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    // This row of the same list leads to the in-app web page, not to a news item page, so the type
    // of the top screen is part of what is checked.
    ASSERT_TRUE(driver.tapText("Questions and answers"));
    ASSERT_TRUE(topIs(static_cast<InAppHtmlViewController*>(nullptr)));
    auto page = std::dynamic_pointer_cast<InAppHtmlViewController>(navigation->topViewController());
    // The controller can be on top before its view is loaded, so the web view is tested for null
    // before its document is asked for.
    ASSERT_TRUE(runUntil([&] { return !waitShown() && page->webView() && page->webView()->document(); }));
    runUntilIdle();
    EXPECT_EQ(page->webView()->pageTitle(), "Questions and answers");
    const auto questions = inkIn(page->webView());
    EXPECT_GE(questions.rows, 100) << "the questions page is drawn";
}

}  // namespace
