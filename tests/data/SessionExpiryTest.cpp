#include "data/ExpirationTimer.h"
#include "data/RequestFactory.h"
#include "data/Subscription.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/store/FetchRequest.h"
#include "tests/data/LoginChainTest.h"

using platform::Value;

namespace {

// How one failure ends, after the owner's foreground log-in met it.
struct FailureCase {
    const char* name;
    const char* path;
    int status;
    const char* outcome;     // "receiver:KEY", "alert:KEY", "silent", "expired" (LOGIN_EXPIRED asked)
    int chainEnds;           // receiver calls with nil at chain ends
    const char* service;     // "Service name" of the "API error" event ("" for none)
    size_t productRequests;  // products requests sent in all
    bool userStored;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

// The member's account has one number, so that a failure's effect on the session (auth cleared) cannot
// race with other numbers' chains.
const FailureCase kFailureCases[] = {
    // The log-in itself.
    {"LogIn500", "/sts/dk/msisdn/authenticate", 500, "receiver:SERVER_ERROR", 0, "Basic authenticate", 0, false},
    {"LogIn403FirstTime", "/sts/dk/msisdn/authenticate", 403, "alert:INVALID_NAME_OR_PASSWORD", 0, "Basic authenticate",
     0, false},
    {"LogIn903", "/sts/dk/msisdn/authenticate", 903, "alert:INVALID_NAME_OR_PASSWORD", 0, "Basic authenticate", 0,
     false},
    // A refused log-in is told, not left waiting.
    {"LogIn401", "/sts/dk/msisdn/authenticate", 401, "receiver:SESSION_EXPIRED", 0, "Basic authenticate", 0, false},
    // All subscriptions: reported; nothing is loaded.
    {"AllSubscriptions500", "/b2css/dk/account/subscriptions", 500, "receiver:SERVER_ERROR", 0, "All subscriptions", 0,
     true},
    {"AllSubscriptions503", "/b2css/dk/account/subscriptions", 503, "receiver:SERVICE_UNAVALIABLE", 0,
     "All subscriptions", 0, true},
    {"AllSubscriptions401", "/b2css/dk/account/subscriptions", 401, "receiver:SESSION_EXPIRED", 0, "All subscriptions",
     0, true},
    // A step of the number's chain.
    {"Subscription500", "/b2css/dk/subscription", 500, "receiver:SERVER_ERROR", 0, "Subscription", 0, true},
    {"Subscription400", "/b2css/dk/subscription", 400, "receiver:INVALID_DATA", 0, "Subscription", 0, true},
    // Not stored yet: no session of it to renew, so the user is told.
    {"Subscription401", "/b2css/dk/subscription", 401, "receiver:SESSION_EXPIRED", 0, "Subscription", 0, true},
    // A 403 on a step refuses that request; the session and the password stand.
    {"Subscription403", "/b2css/dk/subscription", 403, "receiver:REQUEST_REFUSED", 0, "Subscription", 0, true},
    {"Invoices403", "/b2css/dk/invoices", 403, "receiver:REQUEST_REFUSED", 0, "Invoices", 0, true},
    {"Invoices500", "/b2css/dk/invoices", 500, "receiver:SERVER_ERROR", 0, "Invoices", 0, true},
    {"Invoices501", "/b2css/dk/invoices", 501, "receiver:SERVER_ERROR", 0, "Invoices", 0, true},
    {"Invoices401", "/b2css/dk/invoices", 401, "expired", 0, "Invoices", 0, true},
    {"Usage500GoesOnWithProducts", "/b2css/dk/usageinfo", 500, "silent", 1, "Usageinfo", 1, true},
    {"Usage403GoesOnWithProducts", "/b2css/dk/usageinfo", 403, "silent", 1, "Usageinfo", 1, true},
    {"Products500EndsTheChain", "/b2css/dk/products/cms", 500, "silent", 1, "Products", 1, true},
    {"Products401EndsTheChain", "/b2css/dk/products/cms", 401, "expired", 1, "Products", 1, true},
    {"Products403EndsTheChain", "/b2css/dk/products/cms", 403, "silent", 1, "Products", 1, true},
};

class FailureRoutingTest : public LoginChainTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureRoutingTest, RoutesTheFailureByItsRequestAndStatus) {
    const FailureCase& c = GetParam();
    allowLogon();
    inject(c.path, c.status);
    // No kept password: an expired session asks instead of logging in again.
    logIn(kMember, kMemberPassword, false);
    const std::string outcome = c.outcome;
    auto reached = [&] {
        const bool failed = loginHost->count("event:API error") >= 1;
        return failed && receivedCount(Call::ChainEnded) >= c.chainEnds;
    };
    ASSERT_TRUE(settle(reached));

    // Always: "API error" with the text and the request's name, and the overlay hidden.
    ASSERT_EQ(loginHost->count("event:API error"), 1);
    Value properties = Value::object();
    const std::string key = outcome.substr(outcome.find(':') + 1);
    for (auto& call : loginHost->calls)
        if (call.rfind("event:API error ", 0) == 0) properties = Value::parse(call.substr(16));
    if (*c.service) {
        EXPECT_EQ(platform::values::string(properties, "Service name"), c.service);
    }
    EXPECT_TRUE(platform::values::string(properties, "Error description"));
    EXPECT_GE(loginHost->count("hideWait"), 1);

    EXPECT_EQ(receivedCount(Call::ChainEnded), c.chainEnds);
    EXPECT_EQ(requestsTo("/b2css/dk/products/cms"), c.productRequests);
    EXPECT_EQ(query()->userWithUserName(kMember) != nullptr, c.userStored);
    EXPECT_EQ(logIns(), 1u);  // never a log-in of its own here

    const auto errors = errorsReceived();
    if (outcome.rfind("receiver:", 0) == 0) {
        EXPECT_EQ(errors, std::vector<std::string>{localized(key)});
        EXPECT_EQ(loginHost->count("error:"), 0);
    } else if (outcome.rfind("alert:", 0) == 0) {
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(loginHost->count("error:" + localized(key)), 1);
    } else {
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(loginHost->count("error:"), 0);
    }
    EXPECT_EQ(loginHost->count("alert:" + localized("LOGIN_EXPIRED")), outcome == "expired" ? 1 : 0);
    if (outcome == "expired") {
        EXPECT_FALSE(storage()->auth());
    }
    if (c.status == 403 && std::string(c.path) != "/sts/dk/msisdn/authenticate") {
        EXPECT_TRUE(storage()->auth());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FailureRoutingTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SessionTest : public LoginChainTest {
protected:
    std::shared_ptr<User> logInOwner(bool keepPassword) {
        allowLogon();
        logIn(kOwner, kOwnerPassword, keepPassword);
        EXPECT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 3; }));
        received.clear();
        return query()->userWithUserName(kOwner);
    }
};

TEST_F(SessionTest, ARefusedStepKeepsTheKeptPasswordAndAsksNothing) {
    auto user = logInOwner(true);
    ASSERT_TRUE(user);
    inject("/b2css/dk/usageinfo", 403);
    storage()->loadUsageInfoWithMSISDN(kOwner, false, true);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 1; }));
    EXPECT_EQ(user->password(), kOwnerPassword);
    EXPECT_EQ(loginHost->count("alert:"), 0);
    EXPECT_EQ(loginHost->count("error:"), 0);
    EXPECT_TRUE(errorsReceived().empty());
    EXPECT_TRUE(storage()->auth());
    EXPECT_FALSE(query()->subscriptionWithMSISDN(kOwner)->isSubscriptionExpired());
    EXPECT_EQ(logIns(), 1u);
}

TEST_F(SessionTest, TheTimerRenewsTheSessionSilentlyWithAKeptPassword) {
    auto user = logInOwner(true);
    const auto firstToken = user->token();
    advance(3599);
    runUntilIdle();
    EXPECT_EQ(logIns(), 1u);
    advance(1);
    ASSERT_TRUE(settle([&] { return subscriptionsUpdated == 3; }));
    EXPECT_EQ(logIns(), 2u);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(loginHost->count("alert:"), 0);
    EXPECT_NE(user->token(), firstToken);
    EXPECT_EQ(DataStorage::storedTicket(), user->token());
    // The renewal set the timer up again: it fires an hour later once more.
    advance(3600);
    ASSERT_TRUE(settle([&] { return subscriptionsUpdated == 6; }));
    EXPECT_EQ(logIns(), 3u);
}

TEST_F(SessionTest, WithoutAKeptPasswordTheTimerAsksAndLogInAgainOpensTheLogInScreen) {
    auto user = logInOwner(false);
    auto subscription = query()->subscriptionWithMSISDN("4520000002");
    advance(3599);
    EXPECT_FALSE(subscription->isSubscriptionExpired());
    advance(1);
    runUntilIdle();
    EXPECT_EQ(loginHost->count("alert:" + localized("LOGIN_EXPIRED") + "|" + localized("LOGIN_AGAIN") + "|" +
                               localized("CANCEL")),
              1);
    EXPECT_FALSE(user->expirationTimer()->isRunning());
    EXPECT_FALSE(subscription->isSubscriptionExpired());  // exactly the lifetime back: not yet
    advance(1);
    EXPECT_TRUE(subscription->isSubscriptionExpired());
    loginHost->onAction();
    EXPECT_EQ(loginHost->count("loginScreen:4520000001"), 1);
    EXPECT_EQ(logIns(), 1u);
}

TEST_F(SessionTest, CancelOnTheExpiredAlertRebuildsTheOverviewAndTheSessionStaysExpired) {
    logInOwner(false);
    advance(3601);
    runUntilIdle();
    ASSERT_TRUE(loginHost->onCancel);
    loginHost->onCancel();
    EXPECT_EQ(loginHost->count("updateOverview"), 1);
    EXPECT_TRUE(query()->subscriptionWithMSISDN("4520000001")->isSubscriptionExpired());
    EXPECT_EQ(logIns(), 1u);
}

TEST_F(SessionTest, AnExpiredSubscriptionWithAKeptPasswordStartsOneSilentLogInHoweverOftenItIsAsked) {
    auto user = logInOwner(true);
    user->expirationTimer()->stopTimer();
    advance(3601);
    auto subscription = query()->subscriptionWithMSISDN("4520000003");
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(subscription->isSubscriptionExpired());
    ASSERT_TRUE(settle([&] { return subscriptionsUpdated == 3; }));
    EXPECT_EQ(logIns(), 2u);
    EXPECT_FALSE(storage()->isRenewingSession(kOwner));
    // The reply set the timer up again: no further log-in is asked for.
    EXPECT_FALSE(subscription->isSubscriptionExpired());
    runUntilIdle();
    EXPECT_EQ(logIns(), 2u);
}

TEST_F(SessionTest, AnExpiredSessionOnAStepRenewsOnceAndARefusedFreshTicketDoesNotLoop) {
    auto user = logInOwner(true);
    advance(61);
    // Every subscription request is refused from now on.
    inject("/b2css/dk/subscription", 401, false);
    for (auto number : kNumbers) storage()->loadSubscriptionWithMSISDN(number, user, false, false);
    // Three 401s: one background log-in; its chains meet 401 again and stop there.
    ASSERT_TRUE(settle([&] { return logIns() == 2 && requestsTo("/b2css/dk/subscription") == 9; }));
    runUntilIdle();
    EXPECT_EQ(logIns(), 2u);
    EXPECT_EQ(requestsTo("/b2css/dk/subscription"), 9u);  // 3 + 3 at the log-in + 3 of the renewal
    // The renewed ticket itself is refused: told once, not renewed again.
    EXPECT_EQ(errorsReceived(), std::vector<std::string>{localized("SESSION_EXPIRED")});
    EXPECT_EQ(loginHost->count("alert:"), 0);
    // The refused ticket is not sent again: the session has ended.
    EXPECT_FALSE(storage()->auth());
}

TEST_F(SessionTest, AFreshTicketRefusedOnAStoredNumberIsToldOnceAndALateRefusalOfTheOldOneIsNot) {
    auto user = logInOwner(true);
    const auto oldTicket = storage()->ticketsReceived();
    // The person logs in again with the kept password; every number of theirs is stored, and the fresh
    // ticket is refused on each of them.
    inject("/b2css/dk/subscription", 401, false);
    logIn(kOwner, kOwnerPassword, true);
    ASSERT_TRUE(settle([&] { return requestsTo("/b2css/dk/subscription") == 6; }));
    EXPECT_EQ(storage()->ticketsReceived(), oldTicket + 1);
    EXPECT_EQ(errorsReceived(), std::vector<std::string>{localized("SESSION_EXPIRED")});
    EXPECT_GE(loginHost->count("hideWait"), 1);
    EXPECT_EQ(logIns(), 2u);

    // A request sent with the ticket before it is refused only now: neither told nor renewed.
    received.clear();
    storage()->didFailWithError(localized("SESSION_EXPIRED"), std::string("4520000002"), false,
                                DataStorage::kInvoicesRequest, oldTicket);
    runUntilIdle();
    EXPECT_TRUE(errorsReceived().empty());
    EXPECT_EQ(logIns(), 2u);
    EXPECT_EQ(user->password(), kOwnerPassword);
}

TEST_F(SessionTest, AWrongKeptPasswordIsForgottenAndTheUserIsAsked) {
    auto user = logInOwner(true);
    inject("/sts/dk/msisdn/authenticate", 403);
    advance(3600);
    ASSERT_TRUE(settle([&] { return loginHost->count("alert:") == 1; }));
    EXPECT_EQ(user->password(), std::nullopt);
    EXPECT_EQ(loginHost->count("alert:" + localized("LOGIN_EXPIRED")), 1);
    advance(1);  // the lifetime was set to run out just now
    EXPECT_TRUE(query()->subscriptionWithMSISDN("4520000001")->isSubscriptionExpired());
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(logIns(), 2u);
}

TEST_F(SessionTest, ALifetimeOfZeroRunsNoTimerAndNeverExpires) {
    auto user = logInOwner(true);
    platform::UserDefaults::standard()->setInteger("token_timeout", 0);
    user->setupTimer();
    EXPECT_FALSE(user->expirationTimer()->isRunning());
    advance(100000);
    EXPECT_FALSE(query()->subscriptionWithMSISDN("4520000001")->isSubscriptionExpired());
    runUntilIdle();
    EXPECT_EQ(logIns(), 1u);
}

TEST_F(SessionTest, LoggingOutStopsTheTimerAndLateRepliesDoNotBringTheAccountBack) {
    auto user = logInOwner(true);
    // A renewal and a reload are under way when the user logs out.
    storage()->loadSubscriptionWithMSISDN("4520000002", user, false, false);
    storage()->authenticateUser(kOwner, kOwnerPassword, true, true);
    query()->deleteUserWithSubscriptions(user);
    ASSERT_TRUE(settle([&] { return logIns() == 2 && requestsTo("/b2css/dk/subscription") == 4; }));
    EXPECT_TRUE(query()->users().empty());
    EXPECT_TRUE(query()->subscriptions().empty());
    EXPECT_FALSE(storage()->isRenewingSession(kOwner));
    // The timer never fires for the logged-out user.
    advance(7200);
    runUntilIdle();
    EXPECT_EQ(logIns(), 2u);
    EXPECT_EQ(loginHost->count("alert:"), 0);
    EXPECT_EQ(subscriptionsUpdated, 0);
}

// Rows of every entity that holds what a person's log-in brought.
size_t personalRows(platform::ManagedObjectContext& context) {
    size_t rows = 0;
    for (auto entity : {"User", "Subscription", "Info", "Balance", "BalanceDetail", "BalanceDetailRow", "Quota",
                        "Product", "ProductQuota", "Invoice", "Payment", "GraphDataGroup", "DataPoint"})
        rows += context.countForFetchRequest(platform::FetchRequest(entity));
    return rows;
}

TEST_F(SessionTest, LoggingOutTakesWhatWasTheirsAndTheLastLogOutEndsTheSession) {
    auto owner = logInOwner(true);
    logIn(kMember, kMemberPassword, true);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 1; }));
    auto member = query()->userWithUserName(kMember);
    ASSERT_TRUE(member);
    storage()->addReadedNews(4242);  // a read mark is the device's
    const std::string ownerTicket = owner->token().value_or("");
    ASSERT_FALSE(ownerTicket.empty());
    ASSERT_GT(context()->countForFetchRequest(platform::FetchRequest("Info")), 0u);
    const size_t loggedIn = personalRows(*context());

    // The member shares its one number with the owner: only the member's own record goes, the session stands.
    query()->deleteUserWithSubscriptions(member);
    EXPECT_EQ(personalRows(*context()), loggedIn - 1);
    EXPECT_EQ(query()->subscriptions().size(), 3u);
    EXPECT_TRUE(storage()->auth());
    EXPECT_FALSE(DataStorage::storedTicket().empty());

    // The last user: nothing that was theirs stays in the store, and the session ends.
    query()->deleteUserWithSubscriptions(owner);
    EXPECT_EQ(personalRows(*context()), 0u);
    EXPECT_FALSE(storage()->auth());
    EXPECT_EQ(DataStorage::storedTicket(), "");
    EXPECT_EQ(RequestFactory::shared()->sts_tiket(), "");
    auto defaults = platform::UserDefaults::standard();
    // The hashes of the people seen go with them (a hash turns back into a number at once); read marks stay.
    for (auto key : {"sts_tiket_name", "token_timeout", "login", "readNewsPeople"})
        EXPECT_FALSE(defaults->objectForKey(key)) << key;
    EXPECT_TRUE(storage()->checkNews(4242));
    // Nor does anything of theirs stay in the store's write-ahead log.
    auto log = platform::readFile(platform::Paths::documents() / (std::string(DataStorage::kStoreFileName) + "-wal"));
    for (auto number : kNumbers) EXPECT_EQ(log.value_or("").find(number), std::string::npos) << number;

    // On disk: not in the secret store's file, the defaults file or the store file.
    ASSERT_TRUE(platform::SecretStore::synchronize());
    defaults->synchronize();
    auto secrets = platform::readFile(platform::Paths::privateFolder() / platform::SecretStore::kFileName);
    EXPECT_EQ(secrets.value_or("").find(ownerTicket), std::string::npos);
    EXPECT_EQ(secrets.value_or("").find(kOwnerPassword), std::string::npos);
    auto preferences = platform::readFile(platform::Paths::preferences() / platform::UserDefaults::kFileName);
    EXPECT_EQ(preferences.value_or("").find("STS_TICKET"), std::string::npos);
    EXPECT_EQ(preferences.value_or("").find(kOwner), std::string::npos);

    // A new process over the same data home resumes no session.
    platform::SharedInstances::resetAll();
    EXPECT_FALSE(storage()->auth());
    EXPECT_EQ(personalRows(*context()), 0u);
    EXPECT_TRUE(storage()->checkNews(4242));
}

TEST_F(SessionTest, CheckTimeFromLastSessionIsTrueWithinAMinute) {
    auto defaults = platform::UserDefaults::standard();
    defaults->setDouble("lastSessionTime", clock().now() - 59);
    EXPECT_TRUE(storage()->checkTimeFromLastSession());
    defaults->setDouble("lastSessionTime", clock().now() - 60);
    EXPECT_FALSE(storage()->checkTimeFromLastSession());
}

}  // namespace
