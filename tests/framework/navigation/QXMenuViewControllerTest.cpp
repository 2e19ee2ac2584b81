/*
 * Checks how the side menu turns stored locations, links and the host application's entries into
 * sections, rows and heights, and what a tap on a row does. A test first stores content and sets
 * the switches or entries, then shows the menu, and reads the result through the table. The
 * content, the entries and the shown table can differ for a while, so changes made later need a
 * reload or a menu update before they are seen. Banner tests also wait for the picture to be
 * fetched and measured, and for the reload that follows on a later turn.
 */
#include "framework/navigation/QXMenuViewController.h"

#include <filesystem>

#include "framework/navigation/QXContentAgent.h"
#include "framework/ui/QXBannerMenuItemCell.h"
#include "framework/ui/QXCustomTableViewCell.h"
#include "framework/ui/QXMenuHeaderView.h"
#include "framework/ui/QXMenuItemCell.h"
#include "framework/ui/QXMenuSectionHeaderView.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Device.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/widgets/RemoteImageLoader.h"
#include "tests/framework/navigation/MenuTestSupport.h"

namespace {

using menutest::link;
using menutest::location;
using platform::IndexPath;
using platform::Value;

// An empty screen of the host application. The tests need only its type, to see that a tap on a
// host entry opened it.
class HostScreen : public platform::ViewController {
public:
    static std::shared_ptr<HostScreen> create() { return std::make_shared<HostScreen>(); }
};
// Menu entries name their screen as a string, and this makes the class known under that name. At
// file scope it is registered before the tests run.
platform::ClassRegistration<HostScreen> hostScreenRegistration("MenuTestHostScreen");

// Reads rows through the real table, so texts and heights are those the table got from the menu
// and not values taken from the store.
class QXMenuViewControllerTest : public menutest::MenuTest {
protected:
    std::shared_ptr<platform::TableView> table() {
        auto table = menu()->tableView();
        // Lays the table out on each call, so a read after a reload sees the new rows.
        table->layoutIfNeeded();
        return table;
    }
    // The text a row shows (menu-item and host-entry rows), "" for other rows.
    std::string rowText(IndexPath path) {
        // The two casts cover the rows from links and the rows from host entries; a cell of
        // another class, or no cell, gives "".
        auto cell = table()->cellForRowAtIndexPath(path);
        if (auto item = std::dynamic_pointer_cast<QXMenuItemCell>(cell)) return item->titleText()->text();
        if (auto custom = std::dynamic_pointer_cast<QXCustomTableViewCell>(cell)) return custom->titleLable()->text();
        return "";
    }
    // The laid-out height; 0 means the row is collapsed though the table still counts it.
    double rowHeight(IndexPath path) { return table()->rectForRowAtIndexPath(path).height(); }
};

TEST_F(QXMenuViewControllerTest, FirstSectionIsTheReturnRowThenTheHostEntriesAndOtherSectionsGoByOrder) {
    // Holds what must not show as well: a second and third link in the first location, and a
    // location outside "Start".
    setContent(Value::array({
        location("Start", "Menu", "quarvo_menu_section_support",
                 {link("inAppHtml", "quarvo_speed_test"), link("newsItem", "Third"), link("newsItem", "First")}),
        location("Start", "AppCenter", "",
                 {link("_hostApp", "Home"), link("inAppHtml", "Hidden"), link("inAppHtml", "Also hidden")}),
        location("Support", "List", "quarvo_app_support", {link("inAppHtml", "Not in the menu")}),
    }));
    // Order numbers, not insertion, decide the rows.
    linkTitled("First")->setOrderID(1);
    auto core = QuarvoCore::instance();
    core->addMenuItem("MenuTestHostScreen", "Subscriptions", "Subscription");
    core->addMenuItem("MenuTestHostScreen", "News", "news");
    showPrime();
    auto table = this->table();

    ASSERT_EQ(table->numberOfSections(), 2);  // AppCenter first by its order number, then Menu
    // One return row and two host entries. The first link alone of this location becomes a row;
    // "Hidden" and "Also hidden" do not.
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(rowText({0, 0}), "Home");
    EXPECT_EQ(rowText({0, 1}), "Subscriptions");
    EXPECT_EQ(rowText({0, 2}), "News");
    ASSERT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_EQ(rowText({1, 0}), "First");
    EXPECT_EQ(rowText({1, 1}), "Speed test");  // the framework text of the title key
    EXPECT_EQ(rowText({1, 2}), "Third");
    for (int row = 0; row < 3; ++row) EXPECT_EQ(rowHeight({0, row}), 45);

    // An empty section title gives no header; a title gives the header of the interface file.
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 0);
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 28);
    auto header = std::dynamic_pointer_cast<QXMenuSectionHeaderView>(table->headerViewForSection(1));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleText()->text(), "Help and feedback");

    // The return row's text changes only when the row is shown again.
    menu()->setReturnTitle("Overview");
    EXPECT_EQ(rowText({0, 0}), "Home");
    table->reloadData();
    EXPECT_EQ(rowText({0, 0}), "Overview");
}

TEST_F(QXMenuViewControllerTest, HeaderShowsTitleSubtitleAndIconSetBeforeOrAfterLoading) {
    setContent(Value::array({location("Start", "AppCenter", "", {link("_hostApp", "Home")})}));
    auto menu = this->menu();
    // The title comes before the view is loaded, so the menu must keep it for the header; subtitle
    // and icon come afterwards and must reach the header at once.
    menu->setTitle("My Account");
    showPrime();
    auto header = menu->headerView();
    ASSERT_TRUE(header);
    // Being the table's header, it scrolls away with the rows and does not stay fixed above them.
    EXPECT_EQ(menu->tableView()->tableHeaderView(), header);
    EXPECT_EQ(header->titleText()->text(), "My Account");
    menu->setSubtitle("v 4.2.0");
    EXPECT_EQ(header->subtitleText()->text(), "v 4.2.0");
    auto icon = platform::Image::create(10, 10);
    menu->setImage(icon);
    EXPECT_EQ(header->iconImage()->image(), icon);
    // The content starts under the status strip, the header's picture running on up behind it.
    EXPECT_EQ(menu->tableView()->contentInset().top, QXMenuHeaderView::kStatusStripHeight);
    // At rest the offset is minus the inset: with a strip 20 high the content would start 20 down,
    // at offset -20.
    EXPECT_EQ(menu->tableView()->contentOffset().y, -QXMenuHeaderView::kStatusStripHeight);
}

// Scrolled, the rows and the header pass under the menu's colour over the status strip, not under the strip's
// clock; at the top the header's picture shows there.
TEST_F(QXMenuViewControllerTest, TheStatusStripIsCoveredWhileTheMenuIsScrolled) {
    setContent(Value::array({location("Start", "AppCenter", "", {link("_hostApp", "Home")})}));
    showPrime();
    auto table = menu()->tableView();
    auto backdrop = menu()->statusStripBackdrop();
    ASSERT_TRUE(backdrop);
    EXPECT_TRUE(backdrop->isHidden());
    EXPECT_EQ(backdrop->frame().height(), QXMenuHeaderView::kStatusStripHeight);
    // An offset of 30 is past the resting place, so rows now lie under the strip and the backdrop
    // has to show.
    table->setContentOffset({0, 30});
    EXPECT_FALSE(backdrop->isHidden());
    // Subviews are drawn in order, later ones on top, so a higher place in the list means in
    // front.
    auto siblings = table->superview()->subviews();
    auto place = [&](const std::shared_ptr<platform::View>& view) {
        return std::find(siblings.begin(), siblings.end(), view) - siblings.begin();
    };
    EXPECT_GT(place(backdrop), place(table)) << "drawn over the rows";
    // Back at the resting offset the backdrop must go, or it would cover the header's picture.
    table->setContentOffset({0, -QXMenuHeaderView::kStatusStripHeight});
    EXPECT_TRUE(backdrop->isHidden());
}

TEST_F(QXMenuViewControllerTest, OlderLookIgnoresTextSizeChanges) {
    // The version has to be set before the menu is shown, as the look is chosen from it.
    platform::Device::currentDevice()->setPlatformVersionNumber(993.5);
    setContent(Value::array({location("Start", "AppCenter", "", {link("_hostApp", "Home")})}));
    // The count is taken just before the menu appears and compared after, so observers that were
    // there already do not matter.
    auto observers = platform::NotificationCenter::defaultCenter().observerCount();
    showPrime();
    EXPECT_EQ(menu()->tableView()->contentInset().top, QXMenuHeaderView::kStatusStripHeight);
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), observers);
}

TEST_F(QXMenuViewControllerTest, RowsWithoutAnAgentOrSwitchedOffCollapseButKeepTheirPlace) {
    setContent(Value::array({
        location("Start", "AppCenter", "", {link("_speedTest", "Speed first")}),
        location("Start", "Menu", "",
                 {link("appPromo", "Unknown"), link("_speedTest", "Speed"), link("_networkFeedback", "Network"),
                  link("_appSupport", "Support"), link("inAppHtml", "Page")}),
    }));
    auto core = QuarvoCore::instance();
    // This switch governs both the speed test and the network feedback rows; support has its own
    // and is tried further down.
    core->setMarkTheSpotAvailable(false);
    showPrime();
    auto table = this->table();
    // Collapsed rows are still counted, so row numbers keep matching the order of the links.
    ASSERT_EQ(table->numberOfRowsInSection(1), 5);
    EXPECT_EQ(rowHeight({0, 0}), 45);  // the return row keeps its height whatever its type
    EXPECT_EQ(rowHeight({1, 0}), 0);   // no agent
    EXPECT_EQ(rowHeight({1, 1}), 0);
    EXPECT_EQ(rowHeight({1, 2}), 0);
    EXPECT_EQ(rowHeight({1, 3}), 45);
    EXPECT_EQ(rowHeight({1, 4}), 45);
    core->setSupportAvailable(false);
    core->setMarkTheSpotAvailable(true);
    // The switches are read when the table asks for heights, so the reload is what makes the
    // change visible.
    table->reloadData();
    EXPECT_EQ(rowHeight({1, 1}), 45);
    EXPECT_EQ(rowHeight({1, 3}), 0);

    // Tapping the row without an agent does nothing.
    table->userSelectRowAtIndexPath({1, 0});
    // No selection may be left on a row that opened nothing.
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(QXMenuViewControllerTest, AHostRowAskedForAfterItsEntryWasRemovedIsEmpty) {
    setContent(Value::array({location("Start", "AppCenter", "", {link("_hostApp", "Home")})}));
    auto core = QuarvoCore::instance();
    core->addMenuItem("MenuTestHostScreen", "Subscriptions", "Subscription");
    core->addMenuItem("MenuTestHostScreen", "News", "news");
    showPrime();
    auto table = this->table();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    // Row 0 is the return row, so the entry with index 1 was row 2.
    core->removeMenuItemWithIndex(1);  // the table still counts three rows
    // Row 2 stood for the removed entry, and row 3 lies past the end even of the old count.
    for (int row : {2, 3}) {
        // Asks the menu itself and not the table, which could answer with a cell it made before
        // the removal.
        auto cell = menu()->cellForRowAtIndexPath(*table, {0, row});
        // The menu must still give a cell, as a table view cannot do with a null one; the cell is
        // only a plain one.
        ASSERT_TRUE(cell);
        EXPECT_FALSE(std::dynamic_pointer_cast<QXCustomTableViewCell>(cell)) << row;
    }
    EXPECT_EQ(rowText({0, 1}), "Subscriptions");
}

TEST_F(QXMenuViewControllerTest, AFirstLocationWithoutLinksCollapsesTheReturnRowAndKeepsTheEntries) {
    setContent(Value::array({
        location("Start", "AppCenter", "", Value::array()),
        location("Start", "Menu", "", {link("inAppHtml", "Page")}),
    }));
    QuarvoCore::instance()->addMenuItem("MenuTestHostScreen", "Subscriptions", "Subscription");
    showPrime();
    auto table = this->table();
    // The return row is counted even without a link, so that host entries begin at row 1 as usual.
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(rowHeight({0, 0}), 0);
    EXPECT_EQ(rowText({0, 1}), "Subscriptions");
    table->userSelectRowAtIndexPath({0, 0});  // nothing to open
    EXPECT_EQ(rowText({1, 0}), "Page");

    // No location at all: an empty menu.
    setContent(Value::array());
    // New content reaches the table with this update, not when it is stored.
    menu()->updateMenu();
    EXPECT_EQ(this->table()->numberOfSections(), 0);
}

TEST_F(QXMenuViewControllerTest, HostEntryTapOpensItsClassOnlyWhileTheMenuIsOpen) {
    setContent(Value::array({location("Start", "AppCenter", "", {link("_hostApp", "Home")})}));
    auto core = QuarvoCore::instance();
    core->addMenuItem("MenuTestHostScreen", "Subscriptions", "Subscription");
    // No class is registered under this name, so the menu has a row for it but nothing to create.
    core->addMenuItem("NoSuchScreen", "Broken", "");
    auto prime = showPrime();
    auto table = this->table();
    // The menu is still closed here, so the tap must leave the host's front screen where it is.
    table->userSelectRowAtIndexPath({0, 1});
    advance(0.5);
    EXPECT_EQ(prime->frontViewController(), host);
    EXPECT_FALSE(table->indexPathForSelectedRow());  // deselected

    openMenu(prime);
    table->userSelectRowAtIndexPath({0, 2});  // a class that does not exist opens nothing
    advance(0.5);
    EXPECT_EQ(prime->frontViewController(), host);
    // The same row that did nothing while the menu was closed now opens its screen.
    table->userSelectRowAtIndexPath({0, 1});
    advance(0.5);
    // The new front is a navigation controller with the entry's screen at its root, so that is
    // where the class is checked.
    auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(prime->frontViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(std::dynamic_pointer_cast<HostScreen>(navigation->viewControllers().front()));
}

TEST_F(QXMenuViewControllerTest, BannerTakesItsPicturesHeightAfterOneDeferredReload) {
    auto picture = servePicture("/banner.png", 600, 300);
    setContent(Value::array({
        location("Start", "AppCenter", "", {link("_hostApp", "Home")}),
        location("Start", "AppBanner", "", {link("newsItem", "Banner", {{"newsPictureUrl", picture}})}),
    }));
    showPrime();
    EXPECT_EQ(rowHeight({1, 0}), 80);  // the interface file's height until the picture is measured
    auto banner = linkTitled("Banner");
    // The tag becomes an array once the picture has been measured, which makes it the sign to wait
    // for.
    ASSERT_TRUE(runUntil([&] { return banner->tag().is_array(); }));
    // The picture drawn across the menu's visible width (260 points less the margins): 240 x 120.
    EXPECT_EQ(banner->tag(), Value::array({120.0, picture}));
    EXPECT_EQ(rowHeight({1, 0}), 80);  // the reload comes on the next turn
    runUntilIdle();
    // 300 / 600 of the width of 240 gives 120, now taken from the tag.
    EXPECT_EQ(rowHeight({1, 0}), 120);
    auto cell = std::dynamic_pointer_cast<QXBannerMenuItemCell>(table()->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->appBannerImage()->image());

    // Measured for this address: reloads do not load it again.
    menu()->updateMenu();
    runUntilIdle();
    table();
    // Counts the requests of the whole test: the first fetch is the only one, though the table was
    // reloaded and updated since.
    EXPECT_EQ(server().requestsTo("GET", "/banner.png").size(), 1u);
}

TEST_F(QXMenuViewControllerTest, BannerPicturesThatFailOrAreNotWebAddressesKeepTheDefaultHeight) {
    // The type claims a picture but the body cannot be decoded, so the fetch itself succeeds and
    // the failure comes with the image.
    sandbox::SandboxReply broken;
    broken.body = "not a picture";
    broken.contentType = "image/png";
    server().script("GET", "/broken.png", broken);
    setContent(Value::array({
        location("Start", "AppCenter", "", {link("_hostApp", "Home")}),
        location("Start", "AppBanner", "", {link("newsItem", "Broken", {{"newsPictureUrl", url("/broken.png")}})}),
        location("Start", "AppBanner", "", {link("newsItem", "Local", {{"newsPictureUrl", "file:///etc/hosts"}})}),
    }));
    QXMenuViewController::setRandomSource([] { return 0L; });
    showPrime();
    // Both conditions are needed: before the fetch starts none is running, and once the request
    // has arrived its answer may still be under way.
    ASSERT_TRUE(runUntil([&] {
        return !server().requestsTo("GET", "/broken.png").empty() &&
               platform::RemoteImageLoader::shared()->runningFetchCount() == 0;
    }));
    // Lets a deferred reload run, if one was queued by mistake, before the heights are read.
    runUntilIdle();
    // The tag holds no measurement, so the row falls back to the default height. The local address
    // is not measured either.
    EXPECT_FALSE(linkTitled("Broken")->tag().is_array());
    EXPECT_FALSE(linkTitled("Local")->tag().is_array());
    EXPECT_EQ(rowHeight({1, 0}), 80);
    EXPECT_EQ(rowHeight({2, 0}), 80);
}

TEST_F(QXMenuViewControllerTest, OneBannerIsPickedAndKeptAcrossUpdates) {
    Value banners = Value::array();
    for (int i = 0; i < 5; ++i) banners.push_back(link("newsItem", "Banner " + std::to_string(i)));
    setContent(Value::array({location("Start", "AppBanner", "", banners)}));
    int draws = 0;
    QXMenuViewController::setRandomSource([&draws] {
        ++draws;
        return 7L;  // 7 modulo 5 links: the third
    });
    auto menu = this->menu();
    // The first update draws 7, and 7 % 5 = 2 keeps "Banner 2" as the location's only link. The
    // second update draws again, but 7 % 1 = 0 picks the same link, so the choice stays.
    menu->updateMenu();
    auto kept = QXLocation::allObjects().front()->qxlink();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front()->title(), "Banner 2");
    EXPECT_EQ(QXLink::countOfObjects(), 5u);  // the others stay in the store, detached
    menu->updateMenu();
    kept = QXLocation::allObjects().front()->qxlink();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front()->title(), "Banner 2");
    // One draw for each update, even when a single link is left to choose from.
    EXPECT_EQ(draws, 2);
}

// The menu over the embedded content, with the host application's entries, drawn for a person to look at.
TEST_F(QXMenuViewControllerTest, MenuWithEmbeddedContentRendersToAPicture) {
    // No content is stored here, so the menu falls back on the embedded content.
    auto core = QuarvoCore::instance();
    core->addMenuItem("MenuTestHostScreen", "Subscriptions", "Subscription");
    core->addMenuItem("MenuTestHostScreen", "News", "news");
    auto menu = this->menu();
    menu->setTitle("My Account");
    menu->setSubtitle("v 4.2.0");
    menu->setReturnTitle("Overview");
    auto prime = showPrime();
    openMenu(prime);
    auto table = this->table();
    ASSERT_EQ(table->numberOfSections(), 2) << "the return section, then the module rows";
    EXPECT_EQ(rowText({0, 0}), "Overview");
    EXPECT_EQ(rowText({1, 0}), "Support");

    auto folder = testsupport::artifactsFolder();
    auto file = folder / "side-menu-embedded.png";
    // At scale 1 a pixel is a point, so the width of 320 and the pixel read below can be given in
    // points.
    ASSERT_TRUE(platform::Renderer::writePng(*window, file, 1));
    auto picture = platform::Image::fromFile(file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 320);
    // The menu's dark background shows at the left edge, under the rows.
    auto pixel = picture->pixelAt(5, 300);
    // The limits are loose on purpose for a dark colour: they tell it from a white or missing
    // background, not one shade from another.
    EXPECT_LT(pixel.red, 0.4);
    EXPECT_LT(pixel.green, 0.2);

    // With downloaded sections and a measured banner as well.
    auto banner = servePicture("/banner.png", 600, 200);
    setContent(Value::array({
        location("Start", "AppCenter", "", {link("_hostApp", "Back to %@")}),
        location("Start", "AppBanner", "", {link("newsItem", "Promotion", {{"newsPictureUrl", banner}})}),
        location("Start", "Menu", "quarvo_menu_section_support",
                 {link("_networkFeedback", "quarvo_network_feedback"), link("_speedTest", "quarvo_speed_test"),
                  link("_appSupport", "quarvo_app_support")}),
    }));
    // A set return title wins over the link's own. With "Overview" cleared, the link's "Back to
    // %@" is used and the menu's title "My Account" fills its placeholder.
    menu->clearReturnTitle();
    menu->updateMenuWithAnimation();
    advance(0.3);  // the table fades out, reloads and fades back in
    ASSERT_TRUE(runUntil([&] { return linkTitled("Promotion")->tag().is_array(); }));
    // Runs the reload that follows the measuring, so the second picture shows the banner in its
    // final state.
    runUntilIdle();
    EXPECT_EQ(rowText({0, 0}), "Back to My Account");
    ASSERT_TRUE(platform::Renderer::writePng(*window, folder / "side-menu-content.png", 1));
}

}  // namespace
