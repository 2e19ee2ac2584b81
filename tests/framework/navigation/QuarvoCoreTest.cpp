/*
 * These tests drive the navigation core through its shared instance: creating it, reading embedded
 * and downloaded content into the store, building the menu, and moving the front screen over it.
 * The fixture writes a main bundle whose settings point at the sandbox server, so a refresh is a
 * real request answered by scripted replies or served files. Screen tests go through makePrime(),
 * which hands over the host before asking for the container, and then step time with advance()
 * because moves are animated. Expected counts assume that the core and its store start fresh for
 * the test and that only embedded content is present before the first refresh.
 */
#include "framework/navigation/QuarvoCore.h"

#include <filesystem>

#include "framework/core/QXAppState.h"
#include "framework/navigation/QXBaseFrontViewController.h"
#include "framework/navigation/QXFrontInstrumentation.h"
#include "framework/navigation/QXMNavigationViewController.h"
#include "framework/navigation/QXMenuViewController.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QXViewControllerRotationResponder.h"
#include "framework/store/QXConfiguration.h"
#include "framework/store/QXLink.h"
#include "framework/store/QXLocation.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SharedInstance.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/ScopedClassRegistration.h"

namespace {

using platform::Value;
using sandbox::SandboxReply;

// The standard menu, counting the reloads the core asks for.
class CountingMenu : public QXMenuViewController {
public:
    static std::shared_ptr<CountingMenu> create() { return std::make_shared<CountingMenu>(); }
    // Answers with the standard menu's name, the same name CountingMenuRegistration registers it
    // under, so code that goes by class name sees no difference.
    std::string className() const override { return QXMenuViewController::kClassName; }
    // Counts first and then forwards to the standard menu, so the real reload still happens and
    // the tests exercise normal menu behaviour.
    void updateMenuAnimated(bool animated) override {
        ++reloadCount;
        lastReloadAnimated = animated;
        QXMenuViewController::updateMenuAnimated(animated);
    }
    int reloadCount = 0;
    // Holds the flag of the latest reload only; an earlier animated reload is overwritten by a
    // later plain one.
    bool lastReloadAnimated = false;
};

// Makes the core create a CountingMenu for the length of a test.
struct CountingMenuRegistration : testsupport::ScopedClassRegistration<CountingMenu> {
    // Must be constructed before the first QuarvoCore::instance() of a test, because the core's
    // menu is looked up by class name when it is made. The tests confirm the swap with a
    // dynamic_cast of core->menu().
    CountingMenuRegistration() : ScopedClassRegistration(QXMenuViewController::kClassName) {}
};

// Shared set-up for the core tests: the bundle is in place before any test body runs, but the core
// is not created here, so a test can still change the bundle or register classes first.
class QuarvoCoreTest : public testsupport::SandboxTest {
protected:
    // The sandbox set-up has to come first, since the bundle is written under home() and its two
    // content addresses are built with url().
    void SetUp() override {
        SandboxTest::SetUp();
        frameworktest::makeMainBundle(sourceDir() / "resources", home(),
                                      {{"MIXPANEL_TOKEN", "framework-token"},
                                       {"CONTENT_URL", url("/quarvo/content.xml")},
                                       {"CONFIG_URL", url("/quarvo/configuration.xml")},
                                       {"QUARVO_VERSION", "2.4.1"}});
    }
    // The host front screen and the container, in the order the host application makes them.
    std::shared_ptr<QXPrimeViewController> makePrime() {
        host = platform::NavigationController::create(platform::ViewController::create());
        auto core = QuarvoCore::instance();
        // The host is set before the container is requested, so the container starts with it as
        // its front screen. Set afterwards, it would appear only after a move to the host.
        core->setHostAppViewController(host);
        auto prime = core->primeViewController();
        // Asking for the view loads it now, so the tests can toggle and rotate the container
        // straight away.
        prime->view();
        return prime;
    }
    // Lists the page of every stored location in orderID order, which lets a test check count,
    // content and order in one comparison. The null predicate selects all, and a location without
    // a page shows up as an empty string instead of being dropped.
    static std::vector<std::string> locationPages() {
        std::vector<std::string> pages;
        for (auto& location : QXLocation::objectsForPredicate(nullptr, {platform::SortDescriptor("orderID")}))
            pages.push_back(location->page().value_or(""));
        return pages;
    }
    // Runs one content update to its end. Call it through a core that may already exist; it
    // measures network activity relative to the count at entry, so earlier activity does not upset
    // it.
    void refresh() {
        int before = QXAppState::instance()->networkActivityCount();
        QuarvoCore::instance()->updateContent();
        // Both requests, content and configuration, are counted as soon as updateContent()
        // returns: from 0 the count must read 2.
        EXPECT_EQ(QXAppState::instance()->networkActivityCount(), before + 2);
        // A timeout here leaves only this helper, not the calling test, so the caller's own
        // expectations still run and may fail as well.
        ASSERT_TRUE(runUntil([&] { return QXAppState::instance()->networkActivityCount() == before; }));
        // The count can drop back before queued follow-up work has run, so the loop is drained
        // before the caller looks at the store or the menu.
        runUntilIdle();
    }
    // Null until makePrime() runs; tests that read it call makePrime() first.
    std::shared_ptr<platform::NavigationController> host;
};

TEST_F(QuarvoCoreTest, MissingSettingsRaiseBeforeTheCoreOrTheStoreExist) {
    // Replaces the bundle from SetUp with one in its own directory that has no settings. This must
    // happen before the first instance() call, which is where the settings are read.
    frameworktest::makeMainBundle(sourceDir() / "resources", home() / "bare", nullptr);
    try {
        QuarvoCore::instance();
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.reason(), "QuarvoSettings.plist is not found in main bundle!");
    }
    // The settings check comes ahead of opening the store, so a failed creation leaves no database
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(platform::Paths::documents() / "QuarvoDB.sqlite"));
}

TEST_F(QuarvoCoreTest, CreationInsertsEmbeddedContentOnceAndRecordsAppStart) {
    auto core = QuarvoCore::instance();
    EXPECT_EQ(QuarvoCore::instance(), core);
    EXPECT_TRUE(core->allowRotation());
    EXPECT_TRUE(core->markTheSpotAvailable());
    EXPECT_TRUE(core->supportAvailable());
    // The first menu section (its return row), the module rows, the support hub's phone row.
    EXPECT_EQ(locationPages(), (std::vector<std::string>{"Start", "Start", "Support"}));
    // Six links are spread over the three embedded locations. The refresh tests build on these
    // numbers, so a change to the embedded content changes their totals too.
    EXPECT_EQ(QXLink::countOfObjects(), 6u);

    // A later launch finds the store filled and inserts nothing.
    core->insertEmbeddedContentIntoDB();
    EXPECT_EQ(QXLocation::countOfObjects(), 3u);

    ASSERT_EQ(core->mixpanel()->events().size(), 1u);
    auto& start = core->mixpanel()->events()[0];
    EXPECT_EQ(start.name, "App Start");
    EXPECT_EQ(start.properties["App Name"], "My Account");
    EXPECT_EQ(start.properties["Quarvo Version"], "2.4.1");
    EXPECT_EQ(start.properties["token"], "framework-token");
    // Only the presence of a space is checked, which keeps the test independent of the exact
    // platform text.
    EXPECT_TRUE(start.properties["Platform"].get<std::string>().find(' ') != std::string::npos);
}

// Sets the device version and applies the look again for each case: at 1200 the palette tint is
// used and there are no back button images, at 993.5 the tint is white and both button states have
// an image.
TEST_F(QuarvoCoreTest, BarLookPerLookWithPaletteColoursAndStretchableBackButtons) {
    auto core = QuarvoCore::instance();
    auto appearance = platform::Appearance::shared();
    struct Case {
        double version;
        platform::Color tint;
        bool backImages;
    } cases[] = {{1200, QuarvoColors::varkoBarTintColor(), false}, {993.5, platform::Color::whiteColor(), true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.version);
        platform::Device::currentDevice()->setPlatformVersionNumber(c.version);
        // The appearance object is shared and already holds what creating the core put there.
        // Without clearing it, a value left from an earlier look could satisfy or spoil the checks
        // below.
        appearance->clear();
        core->customizeAppUIAppearance();
        auto bar = platform::NavigationBar::create();
        appearance->applyTo(*bar);
        EXPECT_EQ(bar->tintColor(), c.tint);
        auto item = platform::BarButtonItem::create("Back");
        EXPECT_EQ(bar->titleTextAttributes().foregroundColor, c.tint);
        auto itemText = item->titleTextAttributesForState(platform::ControlStateNormal);
        ASSERT_TRUE(itemText);
        EXPECT_EQ(itemText->foregroundColor, c.tint);
        for (auto state : {platform::ControlStateNormal, platform::ControlStateHighlighted}) {
            auto image = item->backButtonBackgroundImage(state, platform::BarMetrics::Default);
            // Compares presence with the expected flag, so it fails both for a missing image in
            // the older look and for an unwanted one in the newer look.
            ASSERT_EQ(image != nullptr, c.backImages);
            if (image) {
                // Equal caps of 12 on each edge keep the corners unscaled while the middle
                // stretches to the button's width.
                EXPECT_EQ(image->capInsets(), (platform::EdgeInsets{12, 12, 12, 12}));
            }
        }
    }
}

TEST_F(QuarvoCoreTest, ClientsPerTokenShareTheSuperPropertiesAndTakePushTokens) {
    auto core = QuarvoCore::instance();
    // No client is set up beforehand: the first event sent with a token creates the client that
    // userMixpanel() later returns for it. Null properties are accepted, as the next two calls
    // show.
    core->trackEventToken("Client started.", {{"Version", "4.2.0"}}, "app-token");
    core->trackEventToken("Log in", nullptr, "app-token");
    core->trackEventToken("Other", nullptr, "second-token");
    auto app = core->userMixpanel("app-token");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->events().size(), 2u);
    EXPECT_EQ(core->userMixpanel("second-token")->events().size(), 1u);
    EXPECT_EQ(app->superProperties(), core->userMixpanel("second-token")->superProperties());
    EXPECT_EQ(app->superProperties(), core->mixpanel()->superProperties());
    // The length is given explicitly so the token is exactly two raw bytes, 0xde and 0xad; the
    // client stores them as lowercase hex, giving "dead".
    core->didRegisterForRemoteNotificationsWithDeviceToken(std::string("\xde\xad", 2), "app-token");
    EXPECT_EQ(app->pushDeviceTokens(), std::vector<std::string>{"dead"});
    EXPECT_EQ(core->mixpanel()->events().size(), 1u);  // only "App Start"
}

TEST_F(QuarvoCoreTest, PrimeShowsTheHostFrontAndMoveToHostRepeatsAfterAPause) {
    auto prime = makePrime();
    auto core = QuarvoCore::instance();
    EXPECT_EQ(prime->frontViewController(), host);
    EXPECT_EQ(prime->rearViewController(), core->menuNavController());
    EXPECT_TRUE(core->menuNavController()->isNavigationBarHidden());
    EXPECT_EQ(core->primeViewController(), prime);

    // A host front set after the container exists reaches the front only when moved there.
    auto other = platform::ViewController::create();
    // Puts another screen in front first, since the move back to the host can only be observed
    // when the host is not already showing.
    prime->setFrontViewControllerAsNavigationWithRoot(other, false);
    auto secondHost = platform::NavigationController::create(platform::ViewController::create());
    core->setHostAppViewController(secondHost);
    EXPECT_NE(prime->frontViewController(), secondHost);

    core->moveToHostAppController();
    advance(0.2);  // the old front slides out and the host slides in
    EXPECT_EQ(prime->frontViewController(), secondHost);
    auto thirdHost = platform::NavigationController::create(platform::ViewController::create());
    core->setHostAppViewController(thirdHost);
    // 0.2 plus 0.09 is 0.29 s after the move, just short of the repeat at 0.3 s. The front is
    // still the second host, so setting a third one changes nothing by itself.
    advance(0.09);
    EXPECT_EQ(prime->frontViewController(), secondHost);
    advance(0.25);  // the repeat at 0.3 s slides in the host in force at that moment
    EXPECT_EQ(prime->frontViewController(), thirdHost);
}

TEST_F(QuarvoCoreTest, CloseTapIsOnTheFrontOnlyWhileTheMenuIsOpenAndEnabledGatesTheToggles) {
    auto prime = makePrime();
    prime->revealToggle();
    // This is a reference to the view's live list, so the later search at the end of the tap sees
    // the recognizer gone without fetching the list again.
    auto& recognizers = host->view()->gestureRecognizers();
    EXPECT_NE(std::find(recognizers.begin(), recognizers.end(), prime->closeTapGestureRecognizer()), recognizers.end());
    advance(0.25);
    // Position 1 is the open menu and 0 the closed one; 2, used in the menu navigation test, is
    // the front moved away entirely.
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 1);

    // A tap on the front's strip closes the menu.
    auto tap = prime->closeTapGestureRecognizer();
    tap->handleTouchBegan({300, 100});
    tap->handleTouchEnded({300, 100});
    advance(0.25);
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 0);
    EXPECT_EQ(std::find(recognizers.begin(), recognizers.end(), tap), recognizers.end());

    prime->setEnabled(false);
    prime->revealToggle();
    advance(0.25);
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 0);
    // The core's own closing in landscape goes through the same gate.
    prime->setEnabled(true);
    prime->revealToggle();
    advance(0.25);
    // Disabled while the menu is open, so the landscape rotation that would otherwise close it has
    // to leave the position at 1.
    prime->setEnabled(false);
    prime->willRotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft, 0.3);
    advance(0.25);
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 1);
}

// With the menu open, a drag on the front's strip closes it even where the front's content would move that way
// (pages side by side); closed, the same drag turns the page.
TEST_F(QuarvoCoreTest, ADragOnTheOpenFrontClosesTheMenuInsteadOfMovingItsContent) {
    auto prime = makePrime();
    auto root = host->viewControllers().front();
    // The root view is sized by hand to fill the host, because the scroll view below takes its
    // area from these bounds.
    root->view()->setFrame(host->view()->bounds());
    const platform::Rect area = root->view()->bounds();
    auto pages = platform::ScrollView::create(area);
    pages->setPagingEnabled(true);
    // Three pages of width leave room to scroll sideways, so the leftward drag is one the scroll
    // view could really take for itself.
    pages->setContentSize(platform::Size{area.width() * 3, area.height()});
    root->view()->addSubview(pages);
    auto window = showInKeyWindow(prime);
    prime->revealToggle();
    advance(0.5);
    ASSERT_EQ(prime->currentFrontViewPositionValue(), 1);

    platform::TestDriver driver;
    // Converts a point 20 in from the front's left edge to window coordinates. The open menu has
    // shifted the front to the right, so the next check makes sure the point is still on screen.
    const platform::Point strip = host->view()->convertPointToView(platform::Point{20, 300}, nullptr);
    ASSERT_LT(strip.x, window->bounds().width());
    ASSERT_TRUE(driver.pressAt(strip));
    // Moves left in four steps, with offsets of 40, 80, 120 and 160, so the gesture is recognised
    // as a drag and not as a tap, which would also close the menu.
    for (int step = 1; step <= 4; ++step) driver.moveTouch(platform::Point{-40.0 * step, 0});
    driver.release();
    advance(0.5);
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 0);
    // The closing drag must belong to the menu alone; any offset here would mean the page moved
    // along with it.
    EXPECT_EQ(pages->contentOffset().x, 0);

    // With the menu closed, 200 to the left goes to the scroll view, and paging settles it on
    // exactly one page width.
    ASSERT_TRUE(driver.drag(pages, platform::Point{-200, 0}));
    advance(0.5);
    EXPECT_EQ(pages->contentOffset().x, area.width());
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 0);
}

// Follows the front through a stack that grows from the menu alone to three screens and back. The
// front hides on leaving the menu and returns only when the menu is on top again, not on each pop.
TEST_F(QuarvoCoreTest, MenuNavigationHidesTheFrontForTheFirstPushAndShowsItWhenBackAtTheMenu) {
    auto prime = makePrime();
    auto core = QuarvoCore::instance();
    prime->revealToggle();
    advance(0.25);
    auto nav = core->menuNavController();
    nav->popToRootViewControllerAnimated(false);  // front not hidden: nothing changes
    advance(0.25);
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 1);

    core->pushOverlayViewControllerOnPrime(platform::ViewController::create());
    advance(0.5);
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 2);
    nav->pushViewController(platform::ViewController::create(), false);
    advance(0.5);
    // The menu, the overlay and this screen: the overlay was pushed on the same menu stack, so the
    // depth is three.
    EXPECT_EQ(nav->viewControllers().size(), 3u);
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 2);
    nav->popViewControllerAnimated(false);
    advance(0.5);
    // One pop leaves the overlay above the menu, so the front must stay hidden.
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 2);
    nav->popViewControllerAnimated(false);
    advance(0.5);
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 1);
}

TEST_F(QuarvoCoreTest, RotationTurnsPansAndMenuButtonOffInLandscapeAndPutsTheHostBack) {
    auto prime = makePrime();
    auto core = QuarvoCore::instance();
    core->setAllowRotation(false);
    EXPECT_FALSE(prime->shouldAutorotate());
    EXPECT_FALSE(prime->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::Portrait));
    // The mask is unchanged even though rotation is refused; the refusal is given through the two
    // shouldAutorotate answers above.
    EXPECT_EQ(prime->supportedInterfaceOrientations(), 30u);
    core->setAllowRotation(true);
    EXPECT_TRUE(prime->shouldAutorotate());

    auto root = host->viewControllers().front();
    QXFrontInstrumentation::qxCreateAllDefaultBehaviour(*root);
    auto other = platform::ViewController::create();
    QXFrontInstrumentation::qxCreateAllDefaultBehaviour(*other);
    // Switched off on its own, so that turning back to portrait can be shown not to enable it
    // along with the others.
    QXFrontInstrumentation::setQxQuarvoEnabled(*other, false);

    // A framework screen in front with the menu open.
    prime->setFrontViewControllerAsNavigationWithRoot(platform::ViewController::create(), false);
    prime->revealToggle();
    advance(0.25);
    prime->willRotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeRight, 0.3);
    // The host is back in front as soon as the call returns, whereas closing the menu is animated
    // and is checked only after the time step below.
    EXPECT_EQ(prime->frontViewController(), host);
    advance(0.25);
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 0);
    EXPECT_FALSE(QXFrontInstrumentation::qxViewPanGestureRecognizer(*root)->isEnabled());
    EXPECT_FALSE(QXFrontInstrumentation::qxNavBarPanGestureRecognizer(*root)->isEnabled());
    EXPECT_TRUE(QXFrontInstrumentation::qxMenuBarButton(*root)->customView()->isHidden());

    prime->willRotateToInterfaceOrientation(platform::InterfaceOrientation::Portrait, 0.3);
    EXPECT_TRUE(QXFrontInstrumentation::qxViewPanGestureRecognizer(*root)->isEnabled());
    EXPECT_FALSE(QXFrontInstrumentation::qxMenuBarButton(*root)->customView()->isHidden());
    EXPECT_FALSE(QXFrontInstrumentation::qxViewPanGestureRecognizer(*other)->isEnabled());  // its own switch

    // Portrait with the menu open only puts the host back.
    prime->setFrontViewControllerAsNavigationWithRoot(platform::ViewController::create(), false);
    prime->revealToggle();
    advance(0.25);
    prime->willRotateToInterfaceOrientation(platform::InterfaceOrientation::Portrait, 0.3);
    advance(0.25);
    EXPECT_EQ(prime->frontViewController(), host);
    // Unlike landscape, portrait leaves the menu open, so the position is still 1 after the time
    // step.
    EXPECT_EQ(prime->currentFrontViewPositionValue(), 1);

    // Without its handler a screen is left alone.
    QXFrontInstrumentation::qxRemoveDefaultRotationHandler(*root);
    prime->willRotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft, 0.3);
    // The pan was left enabled by the portrait turns above. A landscape turn would have disabled
    // it had the handler still been attached.
    EXPECT_TRUE(QXFrontInstrumentation::qxViewPanGestureRecognizer(*root)->isEnabled());
}

TEST_F(QuarvoCoreTest, InstrumentationOfRootAndPushedScreens) {
    makePrime();
    auto pushed = platform::ViewController::create();
    // The screen is pushed before it is instrumented, because what it receives depends on its
    // place in the stack: a pushed screen gets the bar pan and the rotation responder, but no menu
    // button or view pan.
    host->pushViewController(pushed, false);
    QXFrontInstrumentation::qxCreateAllDefaultBehaviour(*pushed);
    EXPECT_FALSE(QXFrontInstrumentation::qxMenuBarButton(*pushed));
    EXPECT_FALSE(QXFrontInstrumentation::qxViewPanGestureRecognizer(*pushed));
    EXPECT_TRUE(QXFrontInstrumentation::qxNavBarPanGestureRecognizer(*pushed));
    // The recognizer sits on the navigation bar, which the whole stack shares, and not on a view
    // of the pushed screen.
    EXPECT_EQ(QXFrontInstrumentation::qxNavBarPanGestureRecognizer(*pushed)->view(), host->navigationBar());
    EXPECT_TRUE(QXFrontInstrumentation::qxRotationResponder(*pushed));

    auto root = host->viewControllers().front();
    QXFrontInstrumentation::qxCreateAllDefaultBehaviour(*root);
    auto item = QXFrontInstrumentation::qxMenuBarButton(*root);
    ASSERT_TRUE(item);
    EXPECT_EQ(root->navigationItem()->leftBarButtonItem(), item);
    EXPECT_EQ(item->customView()->frame().size.width, 22);  // the newer look's menu image
    EXPECT_EQ(QXFrontInstrumentation::qxViewPanGestureRecognizer(*root)->view(), root->view());
    EXPECT_TRUE(QXFrontInstrumentation::qxQuarvoEnabled(*root));  // never set: YES
    // One switch covers the button and the gestures: the button is hidden and the bar pan
    // disabled, while both objects stay attached.
    QXFrontInstrumentation::setQxQuarvoEnabled(*root, false);
    EXPECT_TRUE(item->customView()->isHidden());
    EXPECT_FALSE(QXFrontInstrumentation::qxNavBarPanGestureRecognizer(*root)->isEnabled());
}

TEST_F(QuarvoCoreTest, BaseScreensSetBackTitleAndDisplayNameTitle) {
    makePrime();
    auto front = QXBaseFrontViewController::create();
    // The screen becomes a navigation root before its view loads, as the menu button is given to
    // root screens. The local also keeps the navigation controller alive for the checks below.
    auto navigation = platform::NavigationController::create(front);
    front->view();
    EXPECT_EQ(front->title(), "My Account");
    EXPECT_TRUE(QXFrontInstrumentation::qxMenuBarButton(*front));
    // Called directly in place of a real push; this is the step after which the back item is
    // expected to exist.
    front->viewWillDisappear(false);
    ASSERT_TRUE(front->navigationItem()->backBarButtonItem());
    EXPECT_EQ(front->navigationItem()->backBarButtonItem()->title(), "Back");
    EXPECT_TRUE(front->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft));

    auto missing = QXBaseViewController::createWithDefaultNib<QXBaseViewController>();
    // Creating the screen from its default nib succeeds; the exception comes only when the view is
    // loaded.
    EXPECT_THROW(missing->view(), platform::Exception);
}

TEST_F(QuarvoCoreTest, MenuEntriesAreAddedInsertedAndRemoved) {
    CountingMenuRegistration counting;
    auto core = QuarvoCore::instance();
    auto* menu = dynamic_cast<CountingMenu*>(core->menu());
    ASSERT_TRUE(menu);
    core->addMenuItem("SubscriptionsViewController", "Subscriptions", "Subscription");
    core->addMenuItem("NewsViewController", "News", "news");
    // Index 1 places the entry between the two existing ones. It shares the title "News" with the
    // entry after it, which matters for the removal by title below.
    core->addMenuItemAtIndex("SupportViewController", "News", "support", 1);
    auto titles = [&] {
        std::vector<std::string> t;
        for (auto& item : menu->customMenuItems()) t.push_back(item->controllerClassName());
        return t;
    };
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"SubscriptionsViewController", "SupportViewController", "NewsViewController"}));
    // Adding entries may have reloaded the menu already, so later counts are compared with this
    // value and not with zero.
    int reloads = menu->reloadCount;
    // Three entries have indexes 0 to 2, so 3 and -1 fall just outside at either end and must be
    // ignored without an error.
    core->removeMenuItemWithIndex(3);
    core->removeMenuItemWithIndex(-1);
    EXPECT_EQ(titles().size(), 3u);
    EXPECT_EQ(menu->reloadCount, reloads);  // removal by index does not reload
    core->removeMenuItemWithTitle("News");
    // Removal by title takes every match: both "News" entries go, with a single reload for the
    // two.
    EXPECT_EQ(titles(), std::vector<std::string>{"SubscriptionsViewController"});
    EXPECT_EQ(menu->reloadCount, reloads + 1);
}

// One location with one link, so a successful refresh takes the store from three locations to four
// and from six links to seven.
const char* kDownloadedContent =
    "<content><locations><location><page>Start</page><position>Menu</position><title>quarvo_news</title>"
    "<link><type>inAppHtml</type><title>quarvo_offers</title><pageUrl>http://example.net/offers</pageUrl></link>"
    "</location></locations></content>";
const char* kDownloadedConfiguration =
    "<configuration><application><feedbackOptions>App;Network</feedbackOptions>"
    "<supportTitle1>Hotline</supportTitle1></application></configuration>";

TEST_F(QuarvoCoreTest, RefreshPutsDownloadedContentAfterTheEmbeddedAndStoresTheConfiguration) {
    server().script("GET", "/quarvo/content.xml", SandboxReply::text(kDownloadedContent));
    server().script("GET", "/quarvo/configuration.xml", SandboxReply::text(kDownloadedConfiguration));
    CountingMenuRegistration counting;
    auto core = QuarvoCore::instance();
    int updates = 0;
    auto observer = std::make_shared<int>();
    // The shared pointer serves only as the observer's identity; the counting is done by the
    // lambda, which writes to the local above.
    platform::NotificationCenter::defaultCenter().addObserver(observer, QuarvoCore::kContentWasUpdatedNotification,
                                                              [&](const platform::Notification&) { ++updates; });
    refresh();
    EXPECT_EQ(locationPages(), (std::vector<std::string>{"Start", "Start", "Support", "Start"}));
    EXPECT_EQ(QXLink::countOfObjects(), 7u);
    auto configurations = QXConfiguration::allObjects();
    ASSERT_EQ(configurations.size(), 1u);
    EXPECT_EQ(configurations.back()->feedbackOptions(), "App;Network");
    EXPECT_EQ(configurations.back()->supportTitle(1), "Hotline");
    // Two requests make up a refresh, yet observers are told just once.
    EXPECT_EQ(updates, 1);
    auto* menu = dynamic_cast<CountingMenu*>(core->menu());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->lastReloadAnimated);

    // A second refresh replaces rather than adds.
    refresh();
    // Still three embedded locations plus one downloaded: the second download took the place of
    // the first, and the configuration likewise stays a single record.
    EXPECT_EQ(QXLocation::countOfObjects(), 4u);
    EXPECT_EQ(QXConfiguration::countOfObjects(), 1u);
}

// Fills the store with a good refresh, then repeats the refresh with replies that carry nothing
// usable. Each one must leave the earlier download in place, which covers failing statuses, empty
// bodies, broken XML, a foreign root and well-formed documents without content.
TEST_F(QuarvoCoreTest, FailedOrEmptyRepliesKeepTheStoredContentAndConfiguration) {
    server().script("GET", "/quarvo/content.xml", SandboxReply::text(kDownloadedContent));
    server().script("GET", "/quarvo/configuration.xml", SandboxReply::text(kDownloadedConfiguration));
    QuarvoCore::instance();
    refresh();
    auto pages = locationPages();
    ASSERT_EQ(pages.size(), 4u);

    struct Case {
        const char* name;
        SandboxReply content;
        SandboxReply configuration;
    };
    // Gives the same reply to both requests, for the cases that do not depend on the root element
    // expected by each.
    auto both = [](const char* name, SandboxReply reply) { return Case{name, reply, reply}; };
    std::vector<Case> cases = {
        both("404", SandboxReply::text("<content/>", 404)),
        both("empty 200", SandboxReply::ofStatus(200)),
        both("204", SandboxReply::ofStatus(204)),
        both("not XML", SandboxReply::text("<html")),
        both("another root", SandboxReply::text("<html><body>maintenance</body></html>")),
        {"the root alone", SandboxReply::text("<content/>"), SandboxReply::text("<configuration/>")},
        {"no locations", SandboxReply::text("<content><locations/></content>"),
         SandboxReply::text("<configuration><other>x</other></configuration>")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the replies of the previous round, so that this case is answered only by the two
        // scripts added next.
        server().clearScripts();
        server().script("GET", "/quarvo/content.xml", c.content);
        server().script("GET", "/quarvo/configuration.xml", c.configuration);
        refresh();
        EXPECT_EQ(locationPages(), pages);
        EXPECT_EQ(QXLink::countOfObjects(), 7u);
        // Stops the test if the record is gone, since back() on an empty list in the next line
        // would be undefined.
        ASSERT_EQ(QXConfiguration::countOfObjects(), 1u);
        EXPECT_EQ(QXConfiguration::allObjects().back()->feedbackOptions(), "App;Network");
    }
    // A port that refuses changes nothing either.
    server().stop();
    // The helper's own checks apply here too: even with no server the two requests are counted,
    // and the count must return to its starting value once they fail.
    refresh();
    EXPECT_EQ(locationPages(), pages);
}

}  // namespace

namespace {

TEST_F(QuarvoCoreTest, SandboxFilesRefreshTheShippedContentAndConfiguration) {
    // Answers from the files in the source tree instead of scripts, so the expectations below
    // depend on those files and must be changed together with them.
    server().serveFiles(sourceDir() / "sandbox" / "demo" / "files");
    QuarvoCore::instance();
    refresh();
    // The embedded first menu section, module rows and hub rows, then the downloaded banner, news and hub rows.
    EXPECT_EQ(locationPages(), (std::vector<std::string>{"Start", "Start", "Support", "Start", "Start", "Support"}));
    auto configuration = QXConfiguration::allObjects().back();
    EXPECT_EQ(configuration->supportTitle(2), "Technical support");
    // A title the configuration leaves out reads as no value, not as an empty string.
    EXPECT_EQ(configuration->supportTitle(3), std::nullopt);
}

}  // namespace
