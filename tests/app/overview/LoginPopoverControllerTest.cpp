/*
 * Exercises logging accounts out from the popover of the subscription list, from the tap on the
 * header to what is left in the store, on the screens, in the session and in the statistics
 * events. The fixture sets up a local server, the defaults, a recording host and a configuration.
 * A test then fills the store, by log-ins or by inserting users directly, before it calls
 * showOverviewAndList, tapHeader and logOut in that order. The list is what the window shows; the
 * overview sits in a second navigation controller and is checked through the subscriptions it
 * holds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/look/SSAlertView.h"
#include "app/look/TTAlertView.h"
#include "app/overview/LoginPopoverCell.h"
#include "app/overview/LoginPopoverController.h"
#include "app/overview/OverviewViewController.h"
#include "app/overview/SubscriptionHeaderView.h"
#include "app/overview/SubscriptionsViewController.h"
#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/Reachability.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TestDriver.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/WholeText.h"

using namespace platform;

namespace {

// Keeps the reported events in the order they arrive, as pairs of name and properties, so that a
// test can clear them and later check just what one log-out added.
class EventRecorder : public DataLayerHost {
public:
    void addStatisticEvent(const std::string& event, const Value& properties) override {
        events.push_back({event, properties});
    }
    std::vector<std::pair<std::string, Value>> events;
};

// The subscription list over accounts logged in at the sandbox, whose demo accounts are copied so that the
// account of "4520000004" (numbers ...04 and ...05) is a second owner account; the overview sits in the
// host navigation controller.
class LoginPopoverControllerTest : public testsupport::PlatformTest {
protected:
    // A fatal failure in here skips the test body, but TearDown still runs.
    void SetUp() override {
        PlatformTest::SetUp();
        const auto demo = home() / "demo";
        // The demo data is copied because accounts.json is rewritten below; the copy in the source
        // tree stays as other tests expect it.
        std::filesystem::copy(sourceDir() / "sandbox" / "demo", demo, std::filesystem::copy_options::recursive);
        std::ifstream in(demo / "accounts.json");
        auto accounts = Value::parse(in);
        // The same path is opened for writing a few lines down, so the reading stream is closed
        // first.
        in.close();
        // The role stands in two places, at the account and in the login's own account list. Both
        // are set to OWNER so that the two agree.
        accounts["accounts"]["A-3003"]["Role"] = "OWNER";
        for (auto& login : accounts["logins"])
            if (login["userName"] == "4520000004") login["accounts"][0]["Role"] = "OWNER";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the back end is created from the folder.
        std::ofstream(demo / "accounts.json") << accounts.dump();
        backEnd = sandbox::OperatorBackEnd::create(demo);
        ASSERT_TRUE(backEnd);
        backEnd->installOn(server);
        ASSERT_TRUE(server.start());
        // MAIN_URL is built from the running server's address, so this comes after the start; the
        // requests of the log-ins then go to the sandbox.
        UserDefaults::standard()->registerDefaults(
            Value{{"MAIN_URL", server.baseURL() + "/"}, {"COUNTRY_CODE", "dk"}, {"CURRENCY", "kr."}});
        Reachability::shared()->setOnline(true);
        recorder = std::make_shared<EventRecorder>();
        DataLayerHost::setCurrent(recorder);
        auto storage = DataStorage::sharedInstance();
        auto configuration =
            storage->managedObjectContext()->insertNewObject<Configuration>(Configuration::kEntityName);
        configuration->setConfigurations(Value{{"allowLogon_iOS", true}});
        storage->cachedData()->setConfiguration(configuration);
    }
    void TearDown() override {
        server.stop();
        DataLayerHost::setCurrent(nullptr);
        PlatformTest::TearDown();
    }
    // Both counts have to be zero: a transfer that has ended can still leave work queued on the
    // main loop, and that work can start the next transfer.
    bool idle() {
        return NetworkSession::shared()->activeTransferCount() == 0 && RunLoop::main().pendingTaskCount() == 0;
    }
    // Call this after the store has been filled. The assertion on the list leaves this helper
    // only, not the test that called it.
    void showOverviewAndList() {
        overview = OverviewViewController::create();
        host = NavigationController::create(overview);
        QuarvoCore::instance()->setHostAppViewController(host);
        // The overview is not in the window, so its view is loaded by hand.
        overview->loadViewIfNeeded();
        list = std::dynamic_pointer_cast<SubscriptionsViewController>(
            ClassRegistry::shared().create("SubscriptionsViewController"));
        ASSERT_TRUE(list);
        navigation = NavigationController::create(list);
        window = showInKeyWindow(navigation);
        runUntilIdle();
    }
    // The numbers, sorted: the stored order follows the order in which the replies arrived.
    std::vector<std::string> numbers(const std::vector<std::shared_ptr<Subscription>>& subscriptions) {
        std::vector<std::string> result;
        // A subscription without a number counts as an empty string, so it shows up as a
        // difference instead of being dropped.
        for (auto& s : subscriptions) result.push_back(s->msisdn().value_or(""));
        std::sort(result.begin(), result.end());
        return result;
    }
    // Inserts an owner without any subscription and without a log-in at the server. The context is
    // not saved here; that is left to the caller.
    std::shared_ptr<User> owner(const std::string& userName, const std::string& ownerName) {
        auto u = DataStorage::sharedInstance()->managedObjectContext()->insertNewObject<User>(User::kEntityName);
        u->setUserName(userName);
        u->setRole("OWNER");
        u->setOwnerName(ownerName);
        u->setLoginType(std::string("LOGIN_TYPE_MOBILE"));
        return u;
    }
    void tapHeader() {
        TestDriver driver(window);
        auto header = driver.find<SubscriptionHeaderView>();
        ASSERT_TRUE(header);
        ASSERT_TRUE(driver.tap(header));
        runUntilIdle();
    }
    std::shared_ptr<LoginPopoverCell> row(const std::string& userName) {
        // The rows are laid out first, so that the search finds cells for the current users. The
        // result is null when no row belongs to the user name.
        window->layoutIfNeeded();
        TestDriver driver(window);
        return driver.find<LoginPopoverCell>(
            [&](LoginPopoverCell& cell) { return cell.userAccount() && cell.userAccount()->userName() == userName; });
    }
    // Taps the log-out button of a row and answers the confirmation with its action or cancel button.
    void logOut(const std::string& userName, bool confirm) {
        auto cell = row(userName);
        ASSERT_TRUE(cell);
        TestDriver driver(window);
        ASSERT_TRUE(driver.tap(cell->logoutButton()));
        runUntilIdle();
        auto alert = driver.find<TTAlertView>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), localizedString("ACCOUNT_LOG_OUT", ""));
        // The expected message has three lines. For the owner "Bo" the middle one is the localized
        // "logged in as" text followed by " Bo.".
        EXPECT_EQ(alert->message(), localizedString("ACCOUNT_CURRENTLY_LOG_IN", "") + "\n" +
                                        localizedString("ACCOUNT_CURRENTLY_LOG_IN_AS", "") + " " +
                                        cell->userAccount()->ownerName().value_or("") + ".\n" +
                                        localizedString("ACCOUNT_LOG_OUT_SUBSCRIPTIONS", ""));
        ASSERT_TRUE(
            driver.tap(alert->buttonAtIndex(confirm ? SSAlertView::kActionButtonIndex : alert->cancelButtonIndex())));
        // Time moves on before the loop is drained, so that work timed within that step is done
        // too when the caller makes its checks.
        advance(1);
        runUntilIdle();
    }

    sandbox::SandboxServer server;
    std::shared_ptr<sandbox::OperatorBackEnd> backEnd;
    std::shared_ptr<EventRecorder> recorder;
    std::shared_ptr<OverviewViewController> overview;
    std::shared_ptr<NavigationController> host;
    std::shared_ptr<SubscriptionsViewController> list;
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<Window> window;
};

TEST_F(LoginPopoverControllerTest, LoggingTheSecondOwnerOutRemovesItsNumbersForGoodAndReportsIt) {
    auto storage = DataStorage::sharedInstance();
    auto aggregator = EntitiesAggregator::shared();
    storage->authenticateUser("4520000001", "demo-owner-1", true, true);
    // The first owner's chain has to be finished before the fault is injected: the fault applies
    // once, and a request still open here could use it up.
    ASSERT_TRUE(runUntil([&] { return aggregator->subscriptions().size() == 3 && idle(); }, 30));
    // The second owner's chain: one of its numbers answers late, so the chain still runs at the log-out.
    sandbox::OperatorFault slow;
    slow.delaySeconds = 5;
    slow.once = true;
    backEnd->injectFault("/b2css/dk/subscription", slow);
    storage->authenticateUser("4520000004", "demo-user-3", true, true);
    ASSERT_TRUE(runUntil(
        [&] {
            // Four numbers are the first owner's three plus one of the second's two. The owner
            // name is waited for as well, because the row's label and the alert show it. Idleness
            // is left out on purpose, as the delayed reply is still to come.
            auto second = aggregator->userWithUserName("4520000004");
            return aggregator->subscriptions().size() == 4 && second && second->ownerName();
        },
        30));
    // Without a transfer still running, the checks on the late reply at the end would prove
    // nothing.
    ASSERT_GT(NetworkSession::shared()->activeTransferCount(), 0u);

    showOverviewAndList();
    ASSERT_EQ(list->subscriptions().size(), 4u);
    ASSERT_EQ(overview->allSubscriptions().size(), 4u);
    tapHeader();
    auto popover = list->popoverViewController();
    ASSERT_TRUE(popover->isPopoverVisible());
    // Two owners at 60 points a row give a height of 120.
    EXPECT_EQ(popover->popoverContentSize(), (Size{300, 120}));
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirectionUp);
    // The arrow points at the middle of the header's right quarter.
    EXPECT_NEAR(popover->arrowPoint().x, 0.875 * list->tableView()->frame().width(), 0.5);
    auto second = row("4520000004");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->accountLabel()->text(), "Cai Lindqvist");
    EXPECT_EQ(second->loggedInLabel()->text(),
              localizedString("LOGGED_IN", "") + " " + localizedString("LOGIN_TYPE_MOBILE", ""));
    EXPECT_EQ(second->logoutButton()->currentTitle(), localizedString("LOGOUT", ""));

    recorder->events.clear();  // the log-ins' own events
    logOut("4520000004", true);
    EXPECT_FALSE(popover->isPopoverVisible());
    const std::vector<std::string> first = {"4520000001", "4520000002", "4520000003"};
    EXPECT_EQ(numbers(list->subscriptions()), first);
    EXPECT_EQ(numbers(overview->allSubscriptions()), first);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(1), 3);
    // The order numbers follow the position in the list, here 0, 1 and 2, with no gap left by the
    // removed number.
    for (size_t i = 0; i < list->subscriptions().size(); ++i)
        EXPECT_EQ(list->subscriptions()[i]->orderNumber(), std::optional<std::int64_t>(static_cast<std::int64_t>(i)));
    // Other events may be recorded during the log-out, so the check picks out the ones named
    // "Logout" and expects exactly one.
    std::vector<Value> logouts;
    for (auto& [event, properties] : recorder->events)
        if (event == "Logout") logouts.push_back(properties);
    ASSERT_EQ(logouts.size(), 1u);
    EXPECT_EQ(logouts[0], (Value{{"Account", "A-3003"}, {"User role", "OWNER"}}));

    // The late reply of the logged-out account's chain stores nothing again.
    ASSERT_TRUE(runUntil([&] { return idle(); }, 30));
    runUntilIdle();
    // Three requests for the first owner and two for the second make five, so the delayed number
    // really was requested.
    EXPECT_EQ(server.requestsTo("GET", "/b2css/dk/subscription").size(), 5u);  // both of its numbers were asked for
    EXPECT_EQ(numbers(aggregator->subscriptions()), first);
    EXPECT_FALSE(aggregator->subscriptionWithMSISDN("4520000004"));
    EXPECT_FALSE(aggregator->subscriptionWithMSISDN("4520000005"));
    EXPECT_FALSE(aggregator->userWithUserName("4520000004"));
    EXPECT_EQ(numbers(overview->allSubscriptions()), first);
}

TEST_F(LoginPopoverControllerTest, TheOnlyOwnersLogOutEndsTheSessionAndLeavesNothingOfTheAccount) {
    auto storage = DataStorage::sharedInstance();
    auto aggregator = EntitiesAggregator::shared();
    storage->authenticateUser("4520000001", "demo-owner-1", true, true);
    ASSERT_TRUE(runUntil([&] { return aggregator->subscriptions().size() == 3 && idle(); }, 30));
    runUntilIdle();
    // The ticket and the Info records are shown to exist first; otherwise finding them gone after
    // the log-out would say nothing.
    ASSERT_FALSE(DataStorage::storedTicket().empty());
    auto context = storage->managedObjectContext();
    ASSERT_GT(context->countForFetchRequest(FetchRequest("Info")), 0u);

    showOverviewAndList();
    tapHeader();
    logOut("4520000001", true);
    EXPECT_TRUE(list->subscriptions().empty());
    EXPECT_TRUE(overview->allSubscriptions().empty());
    // The session is over: no ticket for the screens that show more to a logged-in person, `auth` off.
    EXPECT_EQ(DataStorage::storedTicket(), "");
    EXPECT_FALSE(storage->auth());
    for (auto entity : {"User", "Subscription", "Info", "Balance", "Quota", "Product", "Invoice", "Payment"})
        EXPECT_EQ(context->countForFetchRequest(FetchRequest(entity)), 0u) << entity;
}

TEST_F(LoginPopoverControllerTest, RowsPerOwnerSizeTheContentAndACancelKeepsTheAccount) {
    // These owners exist in the store alone, so the test needs no log-in and no event is recorded
    // before the log-outs.
    owner("4520000011", "Ada");
    owner("4520000012", "Bo");
    owner("4520000013", "Cai");
    DataStorage::sharedInstance()->saveContext();
    auto controller = LoginPopoverController::create();
    controller->loadViewIfNeeded();
    controller->updatePopoverHeight();
    // Three owners at 60 points a row give 180.
    EXPECT_EQ(controller->preferredContentSize(), (Size{300, 180}));
    auto& table = *controller->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);
    // The cell is requested from the controller directly, since this controller's table is in no
    // window. The path means row 1 of section 0, hence the second user.
    auto cell =
        std::dynamic_pointer_cast<LoginPopoverCell>(controller->cellForRowAtIndexPath(table, IndexPath::make(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->userAccount(), controller->users()[1]);
    EXPECT_EQ(cell->accountLabel()->text(), controller->users()[1]->ownerName().value_or("-"));
    EXPECT_EQ(cell->loggedInLabel()->text(),
              localizedString("LOGGED_IN", "") + " " + localizedString("LOGIN_TYPE_MOBILE", ""));
    // Both texts are shown whole beside the log-out button, within the row.
    cell->layoutIfNeeded();
    const Rect button = cell->logoutButton()->frame();
    for (auto label : {cell->accountLabel(), cell->loggedInLabel(), cell->logoutButton()->titleLabel()}) {
        EXPECT_TRUE(testsupport::showsWholeText(*label));
        // The title label lies inside the button, so the rule that a text ends left of the button
        // cannot apply to it.
        if (label != cell->logoutButton()->titleLabel()) {
            EXPECT_LE(label->frame().maxX(), button.minX()) << label->text();
        }
        // The title label's frame is relative to the button, so the bounds are converted to the
        // cell before they are compared with the row height of 60.
        EXPECT_LE(label->convertRectToView(label->bounds(), cell.get()).maxY(), 60) << label->text();
    }
    EXPECT_LE(button.maxX(), 300);

    showOverviewAndList();
    tapHeader();
    ASSERT_TRUE(list->popoverViewController()->isPopoverVisible());
    EXPECT_EQ(list->popoverViewController()->popoverContentSize(), (Size{300, 180}));
    logOut("4520000012", false);
    // A cancel changes nothing: the three owners remain, the popover stays open and no event is
    // reported.
    EXPECT_EQ(EntitiesAggregator::shared()->ownerUsers().size(), 3u);
    EXPECT_TRUE(list->popoverViewController()->isPopoverVisible());
    EXPECT_TRUE(recorder->events.empty());

    // The same row is used again, which works because the cancel left the popover open.
    logOut("4520000012", true);
    std::vector<std::string> left;
    for (auto& u : EntitiesAggregator::shared()->ownerUsers()) left.push_back(u->ownerName().value_or(""));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Ada", "Cai"}));
    EXPECT_FALSE(list->popoverViewController()->isPopoverVisible());
    // The popover's controller has to drop the user as well, or its next opening would offer a row
    // for a deleted account.
    EXPECT_EQ(list->loginPopoverController()->users().size(), 2u);
    EXPECT_EQ(list->navigationItem()->rightBarButtonItem(), nullptr);  // no subscription is stored
}

}  // namespace
