// A log-in whose data cannot be saved (no room in the store file) is not reported done, leaves what was stored,
// and the next log-in with room completes.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "app/shell/LoginViewController.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataStorage.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"
#include "tests/support/SandboxLoginTest.h"

using namespace platform;

namespace {

// Replaces the overview's refresh with a counter, so the test can tell whether a log-in was
// reported as done: zero after the refused one, above zero after the one that completes.
class FullDiskDelegate : public SelfServiceAppDelegate {
public:
    static std::shared_ptr<FullDiskDelegate> create() { return std::make_shared<FullDiskDelegate>(); }
    void updateOverview() override { ++overviewUpdates; }
    int overviewUpdates = 0;
};

class FullDiskLoginTest : public testsupport::SandboxLoginTest<FullDiskDelegate> {
protected:
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before the delegate is used.
    void SetUp() override {
        SandboxLoginTest::SetUp();
        if (HasFatalFailure()) return;
        delegate->setEventTracker([](const std::string&, const Value&, const std::string&) {});

        // What was stored before: the configuration that allows log-ins and a number of an earlier log-in.
        allowLogon();
        auto storage = DataStorage::sharedInstance();
        storage->managedObjectContext()
            ->insertNewObject<Subscription>(Subscription::kEntityName)
            ->setMsisdn(std::string(kEarlier));
        // Saved before the test makes saves fail, so the earlier number is already in the file
        // when the log-in runs into the full store.
        ASSERT_TRUE(storage->saveContext());
    }
    void logInOwner(TestDriver& driver) { logIn(driver, *pushLogin(), "4520000001", "demo-owner-1"); }

    // The store file as a new process would read it.
    std::vector<std::string> storedNumbers(std::size_t* users = nullptr) {
        // A coordinator and context of its own read the file itself. The shared context could
        // still show objects that never reached it.
        auto coordinator = PersistentStoreCoordinator::create(DataStorage::sharedInstance()->managedObjectModel());
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(coordinator->addSQLiteStore(Paths::documents() / DataStorage::kStoreFileName));
        auto context = ManagedObjectContext::create(coordinator);
        std::vector<std::string> numbers;
        for (auto& s : context->fetch<Subscription>(FetchRequest(Subscription::kEntityName)))
            numbers.push_back(s->msisdn().value_or(""));
        if (users) *users = context->executeFetchRequest(FetchRequest(User::kEntityName)).size();
        return numbers;
    }

    static constexpr const char* kEarlier = "4599999999";
};

TEST_F(FullDiskLoginTest, ALogInThatCannotBeSavedIsNotDoneAndTheNextOneWithRoomIs) {
    auto coordinator = DataStorage::sharedInstance()->persistentStoreCoordinator();
    // The error stays set on the application's own coordinator until it is cleared with 0 below.
    coordinator->failSavesWith(SQLITE_FULL);
    TestDriver driver;
    logInOwner(driver);
    ASSERT_TRUE(runUntil([&] { return !driver.alerts().empty(); }, 30));
    EXPECT_EQ(driver.topAlert()->message(), localizedString("SAVE_FAILED"));
    // The main loop is drained first, so that a second alert or a late overview update would be
    // there to be counted.
    EXPECT_TRUE(runUntil([] { return RunLoop::main().pendingTaskCount() == 0; }, 30));
    EXPECT_EQ(driver.alerts().size(), 1u) << "said once";
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(host->topViewController())) << "not reported done";
    EXPECT_EQ(delegate->overviewUpdates, 0);
    std::size_t users = 0;
    // Comparing the whole list also catches a half-saved log-in: one extra number, or the earlier
    // one missing, fails it.
    EXPECT_EQ(storedNumbers(&users), std::vector<std::string>{kEarlier}) << "what was stored stays";
    EXPECT_EQ(users, 0u);

    // Room again: the next log-in completes and is kept.
    coordinator->failSavesWith(0);
    driver.tapAlertButton(localizedString("OK"));
    // With only the root left, the next log-in screen is the second controller, and a count of 1
    // further down means that this log-in dismissed it.
    host->popToRootViewControllerAnimated(false);
    logInOwner(driver);
    ASSERT_TRUE(runUntil([&] { return host->viewControllers().size() == 1; }, 60))
        << "alerts " << driver.alerts().size() << " " << (driver.alerts().empty() ? "" : driver.topAlert()->message())
        << " top " << host->topViewController()->className() << " vcs " << host->viewControllers().size();
    EXPECT_TRUE(driver.alerts().empty());
    EXPECT_GT(delegate->overviewUpdates, 0);
    auto numbers = storedNumbers(&users);
    // The earlier number alone would give 1, so more than 1 shows that the log-in added its own;
    // the next check finds the earlier one wherever it stands in the list.
    EXPECT_GT(numbers.size(), 1u);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), kEarlier), numbers.end());
    EXPECT_EQ(users, 1u);
}

}  // namespace
