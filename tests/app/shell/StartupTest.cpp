/*
 * Starts the whole application inside the test process against a local server and checks what a
 * start leaves behind: settings, side menu, window contents, notifications and alerts. A test
 * picks a brand list, redirects the addresses of the launch files to the server and then launches,
 * in that order, because the launch reads both. The launch download ends with a notification that
 * the fixture records, and most tests wait for it before they look at anything. Later tests go on
 * from a finished start to termination, push messages and an expired session. Defaults,
 * reachability, core and storage are shared objects, reached here through their accessors.
 */
#include <map>
#include <algorithm>
#include <gtest/gtest.h>

#include <fstream>

#include "app/shell/CustomNavigationViewController.h"
#include "app/shell/LoginViewController.h"
#include "app/overview/OverviewViewController.h"
#include "app/screenbase/RowHeights.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "data/DataStorage.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "framework/navigation/QXMenuViewController.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/core/QXLook.h"
#include "platform/ui/NavigationBar.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/services/AddressBook.h"
#include "platform/services/CrashReporter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/SandboxTest.h"

using namespace platform;

namespace {

// Launches the application delegate the way the executable does, with a brand's list laid in as the
// bundle's "brand" resource. Events are captured instead of sent.
class StartupTest : public testsupport::SandboxTest {
protected:
    // Sets the network state afresh because the reachability object is shared and one test
    // switches it off. The observers are added before any launch, so no announcement of the start
    // is missed.
    void SetUp() override {
        SandboxTest::SetUp();
        Reachability::shared()->setOnline(true);
        server().serveFiles(sourceDir() / "sandbox/demo/files");
        for (const char* name : {"CONTENT_UPDATED", "CONTENT_RECEIVED"})
            NotificationCenter::defaultCenter().addObserver(observerToken, name, [this, name](const Notification&) {
                // Both names go into one list, which keeps the order in which they were posted;
                // the download test relies on that order.
                posted.push_back(name);
            });
    }
    // The launched delegate is the data layer's current host, a static that has to be cleared
    // before the base fixture takes down what the delegate works with.
    void TearDown() override {
        DataLayerHost::setCurrent(nullptr);
        SandboxTest::TearDown();
    }

    // Replaces the path of one bundle resource and reads nothing yet, so it has an effect on the
    // start only when called before launch().
    void useBrand(const std::string& folder) {
        Bundle::mainBundle()->setResourcePath("brand", "plist",
                                              sourceDir() / "resources/brands" / folder / "brand.plist");
    }
    // The launch files from the test's server rather than the brand's fixed port.
    void pointFilesAtServer(const std::string& folder) {
        // The addresses are stored, while the brand's own are merely registered, and stored values
        // outrank registered ones. So these win even though the launch loads the brand list
        // afterwards. "Varko" gives /brands/Varko/configuration.xml on the test's server.
        auto defaults = UserDefaults::standard();
        defaults->setString("CONFIG_URL", url("/brands/" + folder + "/configuration.xml"));
        defaults->setString("CONTENT_URL", url("/brands/" + folder + "/content.xml"));
    }
    // Launches and waits for the launch load to report (a load still under way when the test ends would
    // outlive it).
    void launchAndSettle(const std::string& folder) {
        useBrand(folder);
        pointFilesAtServer(folder);
        launch();
        // Needs a reachable server and a network state of online: offline the launch announces
        // nothing and this wait would run out, which is why the offline test calls launch()
        // itself.
        EXPECT_TRUE(runUntil([&] { return received() == 1; }));
    }
    // The log-in screen that the overview pushes posts content updates of its own when it lays out; what the
    // launch download announces is told by "CONTENT_RECEIVED" and the update just before it.
    long received() const { return std::count(posted.begin(), posted.end(), "CONTENT_RECEIVED"); }
    // The language is set up before the delegate exists, and the tracker is in place before the
    // application launches; set later, it would miss "Client started.", the first event.
    void launch() {
        SelfServiceAppDelegate::setupLanguage();
        delegate = SelfServiceAppDelegate::create();
        delegate->setEventTracker([this](const std::string& event, const Value& properties, const std::string&) {
            events.push_back({event, properties});
        });
        auto app = Application::shared();
        app->setDelegate(delegate);
        app->launch();
    }
    // The cast checks that the core's menu is of the expected class. The reference is good for as
    // long as the core keeps the controller, since the local pointer ends with the call.
    QXMenuViewController& menu() {
        auto sideMenu = std::dynamic_pointer_cast<QXMenuViewController>(QuarvoCore::instance()->menuViewController());
        EXPECT_TRUE(sideMenu);
        return *sideMenu;
    }
    // Keeps the order of the menu, so comparing the result checks the order of the entries as well
    // as their presence.
    std::vector<std::string> menuClasses() {
        std::vector<std::string> names;
        for (auto& item : menu().customMenuItems()) names.push_back(item->controllerClassName());
        return names;
    }

    // Passed as the observer for both registrations and held by the fixture.
    std::shared_ptr<int> observerToken = std::make_shared<int>(0);
    std::shared_ptr<SelfServiceAppDelegate> delegate;
    // Event name and properties in the order sent; the token is left out.
    std::vector<std::pair<std::string, Value>> events;
    // Names of the observed notifications since the start of the test, or since a test last
    // cleared it.
    std::vector<std::string> posted;
};

TEST_F(StartupTest, FirstStartSetsLanguageSettingsDefaultsAndBrandDefaults) {
    launchAndSettle("Varko");
    auto defaults = UserDefaults::standard();
    EXPECT_EQ(defaults->stringArrayForKey("AppleLanguages"), (std::vector<std::string>{"en"}));
    // The persistent domain holds stored values alone, while the plain getters also see registered
    // ones. Looking at both tells the stored version from the registered brand name.
    EXPECT_EQ(defaults->persistentDomain()["APP_VERSION"], "4.2.0") << "the settings bundle's default, stored";
    EXPECT_EQ(defaults->stringForKey("BRAND_NAME"), "Varko") << "the brand, registered";
    EXPECT_FALSE(defaults->persistentDomain().contains("BRAND_NAME")) << "registered, not stored";
    EXPECT_EQ(billCellHeight, 60.0f);
    EXPECT_EQ(quotaCellHeight, 139.0f);
    EXPECT_EQ(overviewRowHeight, 49.0f);
    EXPECT_TRUE(CrashReporter::shared()->isStarted());
    EXPECT_EQ(CrashReporter::shared()->identifier(), "selfservice-sandbox-crash-reports");
}

TEST_F(StartupTest, SettingsDefaultsOnlyWhereAbsentAndTheyOutrankTheBrand) {
    // A bundle of its own: a settings list with entries with and without key or default, and a brand list.
    auto folder = home() / "Main.app";
    std::filesystem::create_directories(folder / "Settings.bundle");
    Value root = {{"PreferenceSpecifiers", Value::array({{{"Type", "PSGroupSpecifier"}, {"Title", "About"}},
                                                         {{"Key", "CURRENCY"}, {"DefaultValue", "EUR"}},
                                                         {{"Key", "kept"}, {"DefaultValue", "settings"}},
                                                         {{"Key", "noDefault"}},
                                                         {{"DefaultValue", "no key"}}})}};
    ASSERT_TRUE(PropertyList::writeFile(folder / "Settings.bundle/Root.plist", root));
    ASSERT_TRUE(PropertyList::writeFile(folder / "brand.plist", Value{{"CURRENCY", "kr"}, {"BRAND_NAME", "Varko"}}));
    Bundle::setMainBundlePath(folder);
    auto defaults = UserDefaults::standard();
    // Stored before the settings list is read, so the entry of the same key finds a value in place
    // and must leave it.
    defaults->setString("kept", "user's own");

    // A delegate that is not launched, so the two calls below are the delegate's whole effect on
    // the defaults.
    auto delegate = SelfServiceAppDelegate::create();
    // Stores "EUR" for CURRENCY; the brand list loaded next registers "kr" for the same key, which
    // stays hidden behind the stored value.
    delegate->setupDefaults("Root.plist");
    delegate->loadBrandSettings();
    EXPECT_EQ(defaults->stringForKey("CURRENCY"), "EUR") << "a settings value outranks the brand's";
    EXPECT_EQ(defaults->stringForKey("kept"), "user's own") << "an existing value is never overwritten";
    EXPECT_FALSE(defaults->objectForKey("noDefault"));
    EXPECT_EQ(defaults->stringForKey("BRAND_NAME"), "Varko");
    // The two stored keys are CURRENCY and kept. The group entry, the entry without a default and
    // the one without a key store nothing, and BRAND_NAME is registered.
    EXPECT_EQ(defaults->persistentDomain().size(), 2u);

    // A missing settings list or brand list changes nothing.
    Bundle::setMainBundlePath(home() / "missing");
    // Both lists are now looked up in a folder that was not made; the calls have to return quietly
    // and leave the count at two.
    delegate->setupDefaults("Root.plist");
    delegate->loadBrandSettings();
    EXPECT_EQ(defaults->persistentDomain().size(), 2u);
}

// One brand row: its side-menu entries, module rows and menu title.
struct BrandCase {
    const char* folder;
    // Controller class names, in the order of the menu.
    std::vector<std::string> items;
    // Whether the core offers the module of this name; the next flag is the same for support. Both
    // are independent of the menu's entries.
    bool markTheSpot;
    bool support;
    const char* title;
};

// Found by GoogleTest through the parameter's type, so that a failure names the brand folder in
// place of the bytes of the struct.
void PrintTo(const BrandCase& c, std::ostream* os) { *os << c.folder; }

// Joins the launch helpers with the parameter, which TEST_P needs in one class.
class StartupBrandTest : public StartupTest, public ::testing::WithParamInterface<BrandCase> {};

// The entries of the brands without a special menu; Varko_DK has a support entry between these
// two.
const std::vector<std::string> kAllItems = {"SubscriptionsViewController", "NewsViewController"};

// Varko_DK puts support into the menu and has the support module off; the other rows have it the
// other way round. The folder becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Brands, StartupBrandTest,
    ::testing::Values(BrandCase{"Varko", kAllItems, false, true, "My Account"},
                      BrandCase{"Varko_DK",
                                {"SubscriptionsViewController", "SupportViewController", "NewsViewController"},
                                false,
                                false,
                                "My Account"},
                      BrandCase{"Quellin", {"NewsViewController"}, false, true, "My Account"},
                      BrandCase{"Dalmor", kAllItems, false, true, "Dazu Dalmor"},
                      BrandCase{"Ruvesa", {"SubscriptionsViewController"}, true, true, "My Account"},
                      BrandCase{"PLX", kAllItems, false, true, "My Account"},
                      BrandCase{"ZINTARO", kAllItems, false, true, "My Account"}),
    [](const auto& info) { return std::string(info.param.folder); });

TEST_P(StartupBrandTest, ShapesTheSideMenuAndModuleRows) {
    const BrandCase& c = GetParam();
    launchAndSettle(c.folder);
    auto core = QuarvoCore::instance();
    EXPECT_EQ(menuClasses(), c.items);
    EXPECT_EQ(core->markTheSpotAvailable(), c.markTheSpot);
    EXPECT_EQ(core->supportAvailable(), c.support);
    EXPECT_EQ(menu().title(), c.title);
    EXPECT_EQ(menu().subtitle(), "v 4.2.0");
    EXPECT_EQ(menu().returnTitle(), "Overview");
    EXPECT_FALSE(core->allowRotation());
    // Titles and images of the entries.
    for (auto& item : menu().customMenuItems()) {
        const std::string name = item->controllerClassName();
        // Title and image name joined by a slash, so one comparison covers both.
        const std::map<std::string, std::string> expected = {{"SubscriptionsViewController",
                                                              "Subscriptions/Subscription"},
                                                             {"SupportViewController", "Support/support"},
                                                             {"NewsViewController", "News/news"}};
        // Stops at an unknown entry with its name in the message; at() below would throw instead.
        ASSERT_TRUE(expected.count(name)) << name;
        EXPECT_EQ(item->title() + "/" + item->imageName(), expected.at(name));
    }
}

TEST_F(StartupTest, WindowShowsTheRevealContainerWithTheHostNavigationInFront) {
    launchAndSettle("Varko");
    auto core = QuarvoCore::instance();
    auto window = Application::shared()->keyWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window, delegate->window());
    EXPECT_EQ(window->rootViewController(), core->primeViewController());
    EXPECT_EQ(core->hostAppViewController(), delegate->mySubsNC());
    EXPECT_EQ(core->primeViewController()->frontViewController(), delegate->mySubsNC());
    auto stack = delegate->mySubsNC()->viewControllers();
    // Guards the access to the first element; the exact depth is checked after the root.
    ASSERT_GE(stack.size(), 1u);
    EXPECT_EQ(stack[0], delegate->overviewController());
    EXPECT_EQ(delegate->overviewController()->title(), "My Account");
    // No subscription stored: the overview has pushed a log-in screen, without animation.
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_TRUE(stack[1]->className().find("Login") != std::string::npos) << stack[1]->className();
    EXPECT_FALSE(delegate->mySubsNC()->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
    // The host bar keeps the look the application gave it, not the framework's application-wide one.
    ASSERT_TRUE(QXLook::usesNewerLook());
    auto bar = delegate->mySubsNC()->navigationBar();
    // Makes sure that the bar is on screen, so that the colours read next are the ones in use
    // there.
    ASSERT_TRUE(bar->window());
    EXPECT_EQ(bar->barTintColor(), Color::whiteColor());
    EXPECT_EQ(bar->tintColor(), Color::whiteColor());
    EXPECT_EQ(bar->titleTextAttributes().foregroundColor, Color::whiteColor());

    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].first, "Client started.") << "the first event of the application";
    EXPECT_EQ(events[0].second["Version"], "4.2.0");
    EXPECT_EQ(AddressBook::shared()->accessRequestCount(), 1) << "address-book access asked once";
}

// Takes the steps of launchAndSettle() one by one and looks at the end of the record alone,
// because the log-in screen may have posted updates of its own before.
TEST_F(StartupTest, LaunchDownloadOnlinePostsUpdatedThenReceivedOnce) {
    useBrand("Varko");
    pointFilesAtServer("Varko");
    launch();
    ASSERT_TRUE(runUntil([&] { return received() == 1; }));
    // The index below is size minus two and unsigned, so with fewer entries it would wrap round to
    // a huge number.
    ASSERT_GE(posted.size(), 2u);
    EXPECT_EQ(posted.back(), "CONTENT_RECEIVED");
    EXPECT_EQ(posted[posted.size() - 2], "CONTENT_UPDATED");
    EXPECT_TRUE(DataStorage::sharedInstance()->configurationForKey("allowLogon_iOS")) << "configuration applied";

    // The delegate stays the receiver: a later call updates the content but announces nothing again.
    posted.clear();
    // Calls the delegate by way of the storage, as a finished load does. The list was cleared just
    // before, so a single entry proves that "CONTENT_RECEIVED" is tied to the launch and not to
    // the call.
    DataStorage::sharedInstance()->callReceiver(nullptr, DataStorage::ReceiverCall::FilesLoaded);
    EXPECT_EQ(posted, std::vector<std::string>{"CONTENT_UPDATED"});

    // A subscription reply on its way is re-posted as a content update.
    NotificationCenter::defaultCenter().post("SUBSCRIPTION_RECEIVED");
    EXPECT_EQ(posted.back(), "CONTENT_UPDATED");
    EXPECT_TRUE(TestDriver().alerts().empty());
}

TEST_F(StartupTest, LaunchDownloadOfflineShowsTheNoticeOutsideTheErrorQueue) {
    useBrand("Varko");
    // Switched off before the launch, which decides by it whether to download or to show the
    // notice.
    Reachability::shared()->setOnline(false);
    launch();
    // There is no announcement to wait for here, so the test lets the run loop come to rest
    // instead.
    runUntilIdle();
    EXPECT_EQ(received(), 0);
    TestDriver driver;
    auto notice = driver.topAlert();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title(), "");
    EXPECT_EQ(notice->message(), platform::localizedString("CONNECTION_CHECK"));

    delegate->showErrorMessage("queued failure");
    // The notice does not count as a shown error: the queue puts up its own alert at once beside
    // it and does not wait for the notice to go.
    EXPECT_EQ(driver.alerts().size(), 2u);
    ASSERT_TRUE(driver.alertWithTitle(""));
    // Dismiss the notice (not the queue's alert): the queue keeps its entry and its alert.
    for (auto& alert : driver.alerts())
        if (alert->title().empty()) alert->dismissWithClickedButtonIndex(0, false);
    runUntilIdle();
    // Had the notice's dismissal been taken for the queue's, the entry would be gone and the flag
    // down while the error alert is still up.
    EXPECT_EQ(delegate->messages(), (std::vector<std::string>{"queued failure"}));
    EXPECT_TRUE(delegate->msgShowingFlag());
    ASSERT_TRUE(driver.alertWithTitle("Error"));
}

TEST_F(StartupTest, TerminationStoresTheSessionTimeAndSavesTheStore) {
    launchAndSettle("Varko");
    auto storage = DataStorage::sharedInstance();
    auto defaults = UserDefaults::standard();

    // An unsaved object gives the termination something to save, so hasChanges() turning false
    // means something.
    storage->managedObjectContext()->insertNewObject("News");
    storage->setAuth(false);
    Application::shared()->terminate();
    // A key without a value reads as zero, so this shows that nothing was stored for a start
    // without a session.
    EXPECT_EQ(defaults->doubleForKey("lastSessionTime"), 0.0) << "no session open";
    EXPECT_FALSE(storage->managedObjectContext()->hasChanges()) << "saved";

    // The same application object is terminated a second time, now with a session open, so the two
    // outcomes differ by this flag.
    storage->setAuth(true);
    Application::shared()->terminate();
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("lastSessionTime"), clock().now());
    // A second object made from the same file sees what was written, not what the shared one still
    // has in memory.
    auto reread = UserDefaults::create(defaults->file());
    EXPECT_DOUBLE_EQ(reread->doubleForKey("lastSessionTime"), clock().now()) << "written to disk";
}

TEST_F(StartupTest, PushMessagesShowTheirAlertTextOnly) {
    launchAndSettle("Varko");
    TestDriver driver;
    // Counted after the start, so the checks are about what the messages add, whatever the start
    // has left on screen.
    const size_t before = driver.alerts().size();
    auto app = Application::shared();
    app->receiveRemoteNotification(Value::parse(R"({"aps": {"alert": "Your invoice is ready"}})"));
    ASSERT_EQ(driver.alerts().size(), before + 1);
    EXPECT_EQ(driver.topAlert()->title(), "");
    EXPECT_EQ(driver.topAlert()->message(), "Your invoice is ready");
    EXPECT_EQ(driver.topAlert()->buttonTitleAtIndex(0), "OK");

    // Alerts that are not a text show nothing.
    const std::vector<Value> payloads = {
        Value::parse(R"({"aps": {"alert": {"body": "text", "loc-key": "X"}}})"),
        Value::parse(R"({"aps": {"alert": 5}})"),
        Value::parse(R"({"aps": "alert"})"),
        Value::object(),
    };
    // The payloads miss the expected form at different depths: the alert is an object, the alert
    // is a number, "aps" is itself a text, and "aps" is absent. The count stays where the first
    // message left it.
    for (const Value& payload : payloads) {
        app->receiveRemoteNotification(payload);
        EXPECT_EQ(driver.alerts().size(), before + 1) << payload.dump();
    }
    // Any address is accepted, whatever follows the scheme.
    EXPECT_TRUE(app->handleOpenURL("selfservice://anything"));
    EXPECT_EQ(app->registeredNotificationTypes(), 0u) << "not the enterprise build";
}

// Follows the two answers to an expired session and then the return from the log-in screen, all on
// one navigation stack, so each part starts from the stack the part before it left.
TEST_F(StartupTest, SessionExpiryLeadsBackToTheOverviewAtTheRoot) {
    launchAndSettle("Varko");
    auto navigation = delegate->mySubsNC();
    auto overview = delegate->overviewController();
    // A stored subscription: the overview stays on top when it appears again.
    auto context = DataStorage::sharedInstance()->managedObjectContext();
    auto subscription = std::dynamic_pointer_cast<Subscription>(context->insertNewObject("Subscription"));
    ASSERT_TRUE(subscription);
    subscription->setMsisdn(std::string("4520000001"));
    // The stack is now three deep: the overview, the log-in screen pushed at the start and this
    // plain screen. Returning to the overview therefore has to clear more than the top one.
    navigation->pushViewController(ViewController::create(), false);
    runUntilIdle();

    // "CANCEL": back at the root, the overview rebuilds its pages.
    DataLayerHost::current()->updateOverview();
    runUntilIdle();
    EXPECT_EQ(overview->allSubscriptions().size(), 1u) << "the pages are rebuilt from the store";
    EXPECT_EQ(navigation->topViewController(), overview);

    // "LOGIN_AGAIN": a log-in screen for the user over the overview, the host front screen in front.
    auto user = std::dynamic_pointer_cast<User>(context->insertNewObject("User"));
    ASSERT_TRUE(user);
    user->setUserName(std::string("4520000001"));
    // The user's name is handed over and comes back as the account of the log-in screen.
    DataLayerHost::current()->showLoginControllerWithUser(user);
    // Gives the transition a second to finish before the stack is read.
    advance(1);
    auto stack = navigation->viewControllers();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0], overview);
    auto login = std::dynamic_pointer_cast<LoginViewController>(stack[1]);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->currentAccount(), "4520000001");
    EXPECT_EQ(QuarvoCore::instance()->primeViewController()->frontViewController(), navigation);

    // The log-in screen's alert: only with the overview on top does the host front screen come back.
    auto other = CustomNavigationViewController::create(ViewController::create());
    // A different host screen is put in, so it would show if the next call changed it.
    QuarvoCore::instance()->setHostAppViewController(other);
    // The log-in screen is still on top of the overview here, so the call has to leave the host
    // screen alone.
    delegate->dismissLoginView();
    EXPECT_EQ(QuarvoCore::instance()->hostAppViewController(), other);
    // Without animation the overview is on top at once, which meets the condition that the call
    // above lacked.
    navigation->popToRootViewControllerAnimated(false);
    QuarvoCore::instance()->setHostAppViewController(navigation);
    delegate->dismissLoginView();
    advance(1);
    EXPECT_EQ(QuarvoCore::instance()->primeViewController()->frontViewController(), navigation);
}

}  // namespace
