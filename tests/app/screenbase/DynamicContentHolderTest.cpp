/*
 * Drives a table screen built from stored content and checks what it shows, opens and records. A
 * test imports XML into the shared store, builds a SectionsHolder and loads or shows it, then
 * reads the result back through the table, the providers, the alerts, the opened URLs or the
 * events the host records. Order matters: a provider's rows reflect the store as it was when the
 * provider was made or last reloaded, so content normally goes in before the view loads. The page
 * and subscription must also be set before then, because viewDidLoad reads them.
 */
#include "app/screenbase/ContentCell.h"
#include "app/screenbase/DynamicContentHolder.h"
#include "app/screenbase/HeaderView.h"
#include "app/screenbase/NewsDetailsViewController.h"
#include "data/Link.h"
#include "data/LinkHash.h"
#include "data/Location.h"
#include "data/Subscription.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"
#include "tests/app/screenbase/ScreenBaseTestSupport.h"

using namespace platform;

namespace {

// The second link's exclusion list and the empty title of the "bottom" location are deliberate:
// the first drives the subscription filter, the second the 10-point header gap.
constexpr const char* kNews = R"(<content><locations>
  <location page="news" position="top" title="Latest news">
    <link><type>inAppHtml</type><title>First in file</title><priority>normal</priority><pageUrl>https://x.example/1</pageUrl></link>
    <link><type>newsItem</type><title>Second in file</title><priority>news</priority><newsDescription>Text</newsDescription>
      <excludeFromSubscriptions>PREPAID;DATA</excludeFromSubscriptions></link>
    <link><type>externalPage</type><title>Third in file</title><priority>news</priority><pageUrl>https://x.example/3</pageUrl></link>
  </location>
  <location page="news" position="bottom" title="">
    <link><type>inAppHtml</type><title>Untitled section row</title><priority>normal</priority></link>
  </location>
</locations></content>)";

class DynamicContentHolderTest : public ScreenBaseTest {
protected:
    std::vector<std::string> rowTitles(TableView& table) {
        std::vector<std::string> titles;
        for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
            // A table view keeps cells just for rows on screen, so each row is scrolled in without
            // animation and laid out before its cell is asked for.
            table.scrollToRowAtIndexPath(IndexPath::make(row, 0), TableViewScrollPosition::None, false);
            table.layoutIfNeeded();
            auto cell = std::dynamic_pointer_cast<ContentCell>(table.cellForRowAtIndexPath(IndexPath::make(row, 0)));
            titles.push_back(cell ? cell->textLabel()->text() : "<none>");
        }
        return titles;
    }
    // Returns the first match in stored order, or null. Callers use the result unchecked, so the
    // title must exist in the content the test imported. A link without a title matches nothing.
    std::shared_ptr<Link> linkTitled(const std::string& title) {
        for (auto& location : storage()->cachedData()->Content())
            for (auto& link : location->Links())
                if (link->Title() == title) return link;
        return nullptr;
    }
};

TEST_F(DynamicContentHolderTest, HeaderViewsAndHeights) {
    auto titled = HeaderView::headerViewForText("Latest news");
    EXPECT_EQ(titled->frame(), Rect::make(0, 0, 320, 32));
    ASSERT_EQ(titled->subviews().size(), 3u);
    auto label = std::dynamic_pointer_cast<Label>(titled->subviews()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "LATEST NEWS");
    // The 12-point left inset comes off the width: 12 + 308 = 320, so the label ends at the
    // header's right edge.
    EXPECT_EQ(label->frame(), Rect::make(12, 0, 308, 32));
    EXPECT_EQ(titled->backgroundColor(), SelfServiceColors::selfServiceGreyTableViewBackground());
    // With y = 32 in a header 32 points high, this half-point strip lies just below the header's
    // own bounds and shows only while the header does not clip.
    EXPECT_EQ(titled->subviews()[2]->frame(), Rect::make(0, 32, 320, 0.5));
    // The letters outside ASCII must change case too, which a byte-by-byte conversion would miss.
    EXPECT_EQ(HeaderView::headerViewForText("Nyheder på øen")->subviews()[0]->displayedText(), "NYHEDER PÅ ØEN");

    // A missing title and an empty one must give the same result: a clear spacer with no subviews.
    for (auto text : {std::optional<std::string>(), std::optional<std::string>("")}) {
        auto gap = HeaderView::headerViewForText(text);
        EXPECT_EQ(gap->frame(), Rect::make(0, 0, 320, 10));
        EXPECT_EQ(gap->backgroundColor(), Color::clear());
        EXPECT_TRUE(gap->subviews().empty());
    }

    import(kNews);
    auto holder = std::make_shared<SectionsHolder>();
    // The view has to load first: viewDidLoad installs its own single-section provider map and
    // would replace the one set next.
    holder->loadViewIfNeeded();
    holder->setDynamicContentProviders({{0, holder->createDynamicContentProviderForPage("news", "top")},
                                        {1, holder->createDynamicContentProviderForPage("news", "bottom")},
                                        {2, holder->createDynamicContentProviderForPage("news", "nowhere")}});
    auto& table = *holder->tableView();
    EXPECT_EQ(holder->heightForHeaderInSection(table, 0), 32);
    EXPECT_EQ(holder->heightForHeaderInSection(table, 1), 10);
    EXPECT_EQ(holder->heightForHeaderInSection(table, 2), 0);  // no stored location: no rows
    EXPECT_EQ(holder->heightForHeaderInSection(table, 3), 0);  // no provider
    // The view method still returns the 10-point spacer for a section whose height is 0, so it is
    // the height method that keeps an empty section from taking space.
    EXPECT_EQ(holder->viewForHeaderInSection(table, 2)->frame().height(), 10);
    EXPECT_EQ(holder->heightForFooterInSection(table, 0), 0);
}

TEST_F(DynamicContentHolderTest, SectionRowsAreSortedAndFilteredPerSubscription) {
    import(kNews);
    // The operator's order, not the file's.
    linkTitled("First in file")->setNativeSortOrder(9);
    // With 9 on the first link, -1 on the third and the second left as imported, ascending order
    // gives third, second, first: the exact reverse of the file.
    linkTitled("Third in file")->setNativeSortOrder(-1);

    auto holder = std::make_shared<SectionsHolder>();
    show(holder);
    EXPECT_EQ(rowTitles(*holder->tableView()),
              (std::vector<std::string>{"Third in file", "Second in file", "First in file"}));

    auto prepaid = storage()->managedObjectContext()->insertNewObject<Subscription>(Subscription::kEntityName);
    prepaid->setSubscriptionType("prepaid");
    auto filtered = std::make_shared<SectionsHolder>();
    filtered->forSubscription = prepaid;
    show(filtered);
    EXPECT_EQ(filtered->subscription(), prepaid);
    // The stored type "prepaid" matches the "PREPAID" entry of "PREPAID;DATA", so the comparison
    // ignores case and looks at entries of the list. Three rows become two, and the sort order set
    // above still holds.
    EXPECT_EQ(rowTitles(*filtered->tableView()), (std::vector<std::string>{"Third in file", "First in file"}));

    // The factory given no subscription leaves the screen without one; the plain factory leaves it alone.
    filtered->createDynamicContentProviderForPage("news", "top", nullptr);
    EXPECT_EQ(filtered->subscription(), nullptr);
    filtered->setSubscription(prepaid);
    filtered->createDynamicContentProviderForPage("news", "top");
    EXPECT_EQ(filtered->subscription(), prepaid);
}

TEST_F(DynamicContentHolderTest, ContentUpdatesReloadOnlyHoldersMadeByAnInterfaceFile) {
    InterfaceFile::registerFile("", "FileHolder",
                                [](InterfaceBuilder& file) { file.addTopLevel(file.make<SectionsHolder>()); });
    auto fromFile = InterfaceFile::loadFirst<SectionsHolder>("FileHolder");
    ASSERT_TRUE(fromFile);
    // The control: same class and same provider, but constructed directly instead of by the
    // interface builder.
    auto inCode = std::make_shared<SectionsHolder>();
    fromFile->loadViewIfNeeded();
    inCode->loadViewIfNeeded();
    EXPECT_EQ(fromFile->dynamicContentProviders().at(0)->amount(), 0);

    import(kNews);
    NotificationCenter::defaultCenter().post(DynamicContentHolder::kContentUpdatedNotification);
    // Read straight after the post, with no run loop turn between, so the reload has to happen
    // while the notification is being delivered.
    EXPECT_EQ(fromFile->dynamicContentProviders().at(0)->amount(), 3);
    // Still the count from when its view loaded, before the import.
    EXPECT_EQ(inCode->dynamicContentProviders().at(0)->amount(), 0);
}

TEST_F(DynamicContentHolderTest, ALinkDeletedWhileShownReloadsTheSection) {
    import(kNews);
    auto holder = std::make_shared<SectionsHolder>();
    show(holder);
    auto& table = *holder->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);

    // The link leaves the store while the provider's list still has three entries, so the next
    // layout asks for a cell whose link is gone.
    storage()->managedObjectContext()->deleteObject(linkTitled("Second in file"));
    storage()->saveContext();
    table.reloadData();
    table.layoutIfNeeded();  // the provider still lists the deleted link
    // Lets work queued during that layout run, so that the count drops from 3 to 2 before it is
    // read.
    runUntilIdle();
    table.layoutIfNeeded();
    EXPECT_EQ(holder->dynamicContentProviders().at(0)->amount(), 2);
    EXPECT_EQ(rowTitles(table), (std::vector<std::string>{"First in file", "Third in file"}));
}

// Each page has an unread "open" link, so the later "support" holder has something it could open
// and must not.
constexpr const char* kFlagged = R"(<content><locations>
  <location page="news" position="top" title="News">
    <link><type>externalPage</type><title>Open me</title><priority>open</priority><pageUrl>https://x.example/open</pageUrl></link>
    <link><type>externalPage</type><title>Announce me</title><priority>alert</priority><shortDescription>Big news</shortDescription>
      <pageUrl>https://x.example/alert</pageUrl></link>
  </location>
  <location page="support" position="top" title="Support">
    <link><type>externalPage</type><title>Other page</title><priority>open</priority><pageUrl>https://x.example/other</pageUrl></link>
  </location>
</locations></content>)";

// The shown flags are static and shared by the four holders, so the order in which they appear is
// part of the test.
TEST_F(DynamicContentHolderTest, FlaggedLinksAreOpenedAndAnnouncedOncePerProcess) {
    import(kFlagged);
    auto application = Application::shared();
    auto first = std::make_shared<SectionsHolder>();
    show(first);
    // The first appearance opens the "open" link only, and marks it read.
    EXPECT_EQ(application->openedURLs(), std::vector<std::string>{"https://x.example/open"});
    EXPECT_TRUE(DynamicContentHolder::newsHaveBeenShown());
    EXPECT_TRUE(storage()->checkNews(linkHash(*linkTitled("Open me"))));
    // The same page also has an alert link, but an appearance that opens a link does not announce
    // one as well.
    EXPECT_TRUE(TestDriver().alerts().empty());
    EXPECT_EQ(events, std::vector<std::string>{"Dynamic content access Open me"});

    // A later holder of another page opens nothing more; it announces the alert link of its pages.
    auto second = std::make_shared<SectionsHolder>();
    second->page = "support";
    show(second);
    EXPECT_EQ(application->openedURLs().size(), 1u);
    // The flag stays unset when there was nothing to announce, which leaves the third holder free
    // to show its alert.
    EXPECT_FALSE(DynamicContentHolder::alertHasBeenShown());  // no alert link on "support"

    auto third = std::make_shared<SectionsHolder>();
    show(third);
    TestDriver driver;
    auto alert = driver.topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Big news");
    EXPECT_EQ(alert->tag(), 0);
    EXPECT_FALSE(storage()->checkNews(linkHash(*linkTitled("Announce me"))));  // only once dismissed
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    runUntilIdle();
    EXPECT_TRUE(storage()->checkNews(linkHash(*linkTitled("Announce me"))));
    EXPECT_EQ(application->openedURLs().back(), "https://x.example/alert");

    // Never again in this process, whatever is unread.
    auto fourth = std::make_shared<SectionsHolder>();
    show(fourth);
    EXPECT_TRUE(TestDriver().alerts().empty());
    // Two in total: the "open" link from the first holder and the alert link confirmed with OK.
    EXPECT_EQ(application->openedURLs().size(), 2u);
}

TEST_F(DynamicContentHolderTest, CancellingTheContentAlertMarksTheLinkWithoutOpeningIt) {
    import(R"(<content><locations><location page="just root tab page" position="top" title="T">
      <link><type>externalPage</type><title>A</title><priority>alert</priority><pageUrl>https://x.example/a</pageUrl></link>
      </location></locations></content>)");
    auto holder = std::make_shared<SectionsHolder>();
    holder->page = "just root tab page";
    show(holder);
    // The pages change while the alert is up, and its link must still be found when the alert is
    // dismissed.
    holder->setPages({});  // none: the root tab page
    // This alert has the same holder as its delegate, so only the tag tells it from the content
    // alert, whose tag is 0.
    auto other = AlertView::create("Other", "", holder, std::nullopt, {"OK"});
    other->setTag(3);
    other->show();
    TestDriver driver;
    ASSERT_TRUE(driver.tapAlertButton("OK"));  // the newest: tag 3, ignored
    runUntilIdle();
    EXPECT_FALSE(storage()->checkNews(linkHash(*linkTitled("A"))));
    ASSERT_TRUE(driver.tapAlertButton(localizedString("CANCEL")));
    runUntilIdle();
    EXPECT_TRUE(storage()->checkNews(linkHash(*linkTitled("A"))));
    EXPECT_TRUE(Application::shared()->openedURLs().empty());
}

TEST_F(DynamicContentHolderTest, OpeningLinksByType) {
    import(R"(<content><locations><location page="p" position="top" title="T">
      <link><type>application</type><title>App</title><applicationUrl>javascript:alert(1)</applicationUrl>
        <appstoreUrl>https://store.example/app</appstoreUrl></link>
      <link><type>externalPage</type><title>Bad scheme</title><pageUrl>file:///etc/passwd</pageUrl></link>
      <link><type>feed</type><title>Feed</title><feedUrl>https://x.example/feed</feedUrl></link>
      <link><type>newsItem</type><title>Story</title><newsDescription>Text</newsDescription></link>
      <link><type>newsItem</type></link>
      </location></locations></content>)");
    auto holder = std::make_shared<SectionsHolder>();
    holder->page = "p";
    // None of the imported links has a priority, so showing the screen opens nothing and the URL
    // checked below comes from openLink.
    auto navigation = show(holder);
    for (auto title : {"App", "Bad scheme", "Feed"}) holder->openLink(linkTitled(title));
    // Outside addresses go through the allow-list: the store address, never the script or the file.
    EXPECT_EQ(Application::shared()->openedURLs(), std::vector<std::string>{"https://store.example/app"});
    EXPECT_EQ(navigation->viewControllers().size(), 1u);  // a feed opens nothing here

    holder->openLink(linkTitled("Story"));
    runUntilIdle();
    // The holder pushes the host's shared news screen instead of making one, and the title shows
    // that it was filled from the link.
    EXPECT_EQ(navigation->topViewController(), host->news);
    EXPECT_EQ(navigation->topViewController()->title(), "Story");
    // One event for each openLink call so far, including the refused address and the feed, so
    // recording does not depend on anything being opened.
    EXPECT_EQ(events.size(), 4u);

    // A link without a title sends the event without properties.
    for (auto& location : storage()->cachedData()->Content())
        for (auto& link : location->Links())
            if (!link->Title()) holder->openLink(link);
    EXPECT_EQ(events.back(), "Dynamic content access <no title>");
}

}  // namespace
