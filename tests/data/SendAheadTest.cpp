// A number's next step may go out from the network thread as soon as the step before has its reply, but only the
// step the chain would take after that reply, and never under a session that has ended: the sandbox holds the
// replies, so that what happens before they come is arranged, and its request log shows what reached the back end.
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <thread>

#include "data/Subscription.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/net/Reachability.h"
#include "tests/data/LoginChainTest.h"

namespace {

using platform::Value;

class SendAheadTest : public LoginChainTest {
protected:
    static constexpr const char* kSubscriptionPath = "/b2css/dk/subscription";
};

// The last person logs out, or the network goes, while the subscription replies are on their way: none of the
// requests that would follow them (the owner's usage, under the ended session's ticket) reaches the back end.
TEST_F(SendAheadTest, NothingReachesTheBackEndOnceTheSessionHasEnded) {
    allowLogon();
    for (const bool logOut : {true, false}) {
        for (int round = 0; round < 3; ++round) {
            const std::string name = std::string(logOut ? "log-out" : "offline") + " round " + std::to_string(round);
            platform::Reachability::shared()->setOnline(true);
            server.holdReplies(kSubscriptionPath);
            const size_t accountsAsked = requestsTo("/b2css/dk/account");
            logIn(kOwner, kOwnerPassword);
            // The subscriptions' replies wait; the owner's account record, asked for beside them, has gone out.
            ASSERT_TRUE(runUntil([&] {
                return server.heldCount() == 3 && requestsTo("/b2css/dk/account") > accountsAsked;
            })) << name;
            auto owner = query()->userWithUserName(kOwner);
            ASSERT_TRUE(owner) << name;
            const std::string ticket = owner->token().value_or("");
            ASSERT_FALSE(ticket.empty());
            if (logOut) query()->deleteUserWithSubscriptions(owner);
            else
                platform::Reachability::shared()->setOnline(false);
            const size_t before = server.requestCount();
            server.releaseReplies(kSubscriptionPath);
            settle([&] { return server.heldCount() == 0; });
            auto requests = server.requests();
            EXPECT_EQ(requests.size(), before) << name;
            for (size_t i = before; i < requests.size(); ++i) {
                EXPECT_EQ(requests[i].header("Cookie").value_or("").find(ticket), std::string::npos)
                    << name << ": the ended session's ticket went with " << requests[i].target;
            }
            if (logOut) {
                EXPECT_TRUE(query()->users().empty()) << name;
                EXPECT_FALSE(storage()->auth()) << name;
            }
        }
    }
}

// A usage reply that does not read as a record ends the usage step as a failure, after which the chain goes on
// with the products: no invoices request goes out ahead of it, whatever the reply held.
TEST_F(SendAheadTest, NoInvoicesRequestFollowsAUsageReplyThatDoesNotRead) {
    allowLogon();
    struct Case {
        const char* name;
        sandbox::SandboxReply reply;
    };
    const Case cases[] = {
        {"not JSON", sandbox::SandboxReply::text("{\"Balance\": [", 200)},
        {"a list", sandbox::SandboxReply::json(Value::array({Value::object()}))},
        {"nothing", sandbox::SandboxReply::ofStatus(200)},
    };
    for (const auto& c : cases) {
        server.clearRequests();
        received.clear();
        auto reply = c.reply;
        if (reply.contentType.empty() || reply.contentType == "text/plain") reply.contentType = "application/json";
        server.script("GET", "/b2css/dk/usageinfo", reply);
        logIn(kOwner, kOwnerPassword);
        ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 3; })) << c.name;
        for (auto number : kNumbers)
            EXPECT_EQ(stepsFor(number),
                      (std::vector<std::string>{"subscription", "usageinfo?nocache=false", "products/cms"}))
                << c.name << " " << number;
        server.clearScripts();
    }
}

}  // namespace

namespace {

// A step whose commit fails once (the store file full for a moment) ends its number's chain there: the step after it
// may be on its way already, but nothing of it is applied, nothing is sent after it and the chain never reports its
// end; the person is told once, and nothing says the number was stored.
TEST_F(SendAheadTest, ATransientFailedCommitEndsItsChain) {
    allowLogon();
    auto coordinator = storage()->persistentStoreCoordinator();
    int loaded = 0;
    platform::NotificationCenter::defaultCenter().addObserver(observer, DataStorage::kSubscriptionLoadedNotification,
                                                              [&](const platform::Notification&) { ++loaded; });
    // The commit of the turn that applies the member's one subscription fails; the next turn's commits succeed.
    onSubscriptionReceived = [coordinator](const Value&) {
        coordinator->failSavesWith(SQLITE_FULL);
        platform::dispatchMain([coordinator] { coordinator->failSavesWith(0); });
    };
    // The usage reply waits until the failure is told, so that all that follows it is seen.
    server.holdReplies("/b2css/dk/usageinfo");
    logIn(kMember, kMemberPassword);
    ASSERT_TRUE(runUntil([&] { return !errorsReceived().empty() && server.heldCount() == 1; }));
    server.releaseReplies("/b2css/dk/usageinfo");
    settle([] { return true; });
    EXPECT_EQ(errorsReceived(), std::vector<std::string>{localized(DataStorage::kSaveFailedKey)});
    EXPECT_EQ(receivedCount(Call::ChainEnded), 0);
    EXPECT_EQ(receivedCount(Call::SaveFailed), 1);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(stepsFor(kMember), (std::vector<std::string>{"subscription", "usageinfo?nocache=false"}));
    EXPECT_TRUE(storage()->chainEnded(kMember));

    // The number's next load is a chain of its own, and completes.
    onSubscriptionReceived = nullptr;
    storage()->loadSubscriptionWithMSISDN(kMember, query()->userWithUserName(kMember), false, false);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 1; }));
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(storage()->chainEnded(kMember));
}

}  // namespace

namespace {

// The store file full from one step of a log-in on: the log-in leaves what was there before it (nothing: no user, no
// ticket), or a session with its user that the next start completes by loading the numbers again. Never a ticket
// without its user.
TEST_F(SendAheadTest, AFullDiskAtAnyStepOfALogInLeavesWhatWasThereOrWhatTheNextStartCompletes) {
    const char* steps[] = {
        "/sts/dk/msisdn/authenticate", "/b2css/dk/account/subscriptions", kSubscriptionPath, "/b2css/dk/usageinfo",
        "/b2css/dk/invoices",          "/b2css/dk/products/cms"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        allowLogon();
        ASSERT_TRUE(storage()->saveContext());
        server.holdReplies(step);
        logIn(kOwner, kOwnerPassword);
        ASSERT_TRUE(runUntil([&] { return server.heldCount() > 0; }));
        storage()->persistentStoreCoordinator()->failSavesWith(SQLITE_FULL);
        server.releaseReplies(step);
        settle([] { return true; });
        EXPECT_EQ(receivedCount(Call::ChainEnded), 0);

        // The next start, with room again.
        platform::SharedInstances::resetAll();
        platform::UserDefaults::standard()->registerDefaults(
            Value{{"MAIN_URL", server.baseURL() + "/"}, {"COUNTRY_CODE", "dk"}});
        platform::Reachability::shared()->setOnline(true);
        const bool session = storage()->auth();
        settle([] { return true; });
        const size_t users = query()->users().size();
        EXPECT_EQ(users, session ? 1u : 0u) << "a session with its user, or neither";
        EXPECT_EQ(!DataStorage::storedTicket().empty(), session);
        EXPECT_EQ(query()->subscriptions().size(), session ? 3u : 0u);
        if (session) {
            for (auto number : kNumbers) {
                auto subscription = query()->subscriptionWithMSISDN(number);
                ASSERT_TRUE(subscription) << number;
                EXPECT_EQ(subscription->productsLoaded(), std::optional<bool>(true)) << number;
            }
            query()->deleteUserWithSubscriptions(query()->userWithUserName(kOwner));
        }
        received.clear();
        server.clearRequests();
    }
}

}  // namespace

namespace {

// Waits without turning the main loop: what happens meanwhile happens on the network threads.
bool waitWithoutLoop(const std::function<bool()>& condition) {
    for (int i = 0; i < 600 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

// Once the owner's subscriptions have come, the rest of each number's chain (usage, invoices, products) reaches the
// back end while the main thread stands still, every step under the owner's ticket and once; the main thread then
// applies them all in their order and each chain ends.
TEST_F(SendAheadTest, AnOwnersWholeChainGoesAheadOfTheMainThread) {
    allowLogon();
    server.holdReplies(kSubscriptionPath);
    logIn(kOwner, kOwnerPassword);
    ASSERT_TRUE(runUntil([&] { return server.heldCount() == 3; }));
    auto owner = query()->userWithUserName(kOwner);
    ASSERT_TRUE(owner);
    const std::string ticket = owner->token().value_or("");
    ASSERT_FALSE(ticket.empty());
    const size_t before = server.requestCount();
    server.releaseReplies(kSubscriptionPath);
    EXPECT_TRUE(waitWithoutLoop([&] { return requestsTo("/b2css/dk/products/cms") == 3; }));
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 3; }));
    for (auto number : kNumbers) {
        EXPECT_EQ(stepsFor(number),
                  (std::vector<std::string>{"subscription", "usageinfo?nocache=false", "invoices", "products/cms"}))
            << number;
        auto subscription = query()->subscriptionWithMSISDN(number);
        ASSERT_TRUE(subscription) << number;
        EXPECT_EQ(subscription->productsLoaded(), std::optional<bool>(true)) << number;
    }
    auto requests = server.requests();
    for (size_t i = before; i < requests.size(); ++i)
        EXPECT_NE(requests[i].header("Cookie").value_or("").find(ticket), std::string::npos) << requests[i].target;
}

// The last person logs out while a step sent ahead waits for its reply: nothing after it reaches the back end.
TEST_F(SendAheadTest, ALogOutBetweenTwoStepsSentAheadLeavesNothingAfterIt) {
    allowLogon();
    for (const char* held : {"/b2css/dk/usageinfo", "/b2css/dk/invoices"}) {
        SCOPED_TRACE(held);
        platform::Reachability::shared()->setOnline(true);
        server.clearRequests();
        server.holdReplies(held);
        logIn(kOwner, kOwnerPassword);
        ASSERT_TRUE(runUntil([&] { return server.heldCount() == 3; }));
        auto owner = query()->userWithUserName(kOwner);
        ASSERT_TRUE(owner);
        const std::string ticket = owner->token().value_or("");
        query()->deleteUserWithSubscriptions(owner);
        const size_t before = server.requestCount();
        server.releaseReplies(held);
        settle([&] { return server.heldCount() == 0; });
        auto requests = server.requests();
        EXPECT_EQ(requests.size(), before);
        for (size_t i = before; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].header("Cookie").value_or("").find(ticket), std::string::npos) << requests[i].target;
        EXPECT_TRUE(query()->users().empty());
    }
}

}  // namespace
