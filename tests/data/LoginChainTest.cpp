#include <algorithm>

#include "data/Balance.h"
#include "data/DataModelSchema.h"
#include "data/Product.h"
#include "data/Quota.h"
#include "data/SelfServiceFormatting.h"
#include "data/RequestFactory.h"
#include "data/Subscription.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/SharedInstance.h"
#include "tests/data/LoginChainTest.h"

using platform::Value;

namespace {

const std::vector<std::string> kFullChain = {"subscription", "usageinfo?nocache=false", "invoices", "products/cms"};

TEST_F(LoginChainTest, TheOwnersForegroundLogInLoadsEachNumberStepByStepAndEndsEachChainOnce) {
    allowLogon();
    logIn(kOwner, kOwnerPassword);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 3; }));

    for (auto number : kNumbers) EXPECT_EQ(stepsFor(number), kFullChain) << number;
    EXPECT_EQ(logIns(), 1u);
    EXPECT_EQ(requestsTo("/b2css/dk/account/subscriptions"), 1u);
    EXPECT_EQ(requestsTo("/b2css/dk/account"), 1u);  // the owner's account record
    // The receiver hears nil once per number, and nothing else.
    ASSERT_EQ(received.size(), 3u);
    for (auto& [value, why] : received) EXPECT_TRUE(value.is_null());
    EXPECT_EQ(subscriptionsUpdated, 0);
    // One notification per number, carrying the reply.
    ASSERT_EQ(subscriptionsReceived.size(), 3u);
    for (auto& reply : subscriptionsReceived) EXPECT_TRUE(platform::values::string(reply, "SubscriptionType"));

    // The session: ticket kept at the chain end, the name in the defaults, the value in the secret store.
    auto user = query()->userWithUserName(kOwner);
    ASSERT_TRUE(user);
    auto defaults = platform::UserDefaults::standard();
    EXPECT_EQ(defaults->stringForKey("sts_tiket_name"), "STS_TICKET");
    EXPECT_FALSE(defaults->objectForKey("sts_tiket"));
    EXPECT_FALSE(DataStorage::storedTicket().empty());
    EXPECT_EQ(DataStorage::storedTicket(), user->token());
    EXPECT_EQ(defaults->integerForKey("token_timeout"), 3600);
    EXPECT_EQ(defaults->stringForKey("login"), kOwner);
    EXPECT_EQ(defaults->stringForKey("password"), "");
    EXPECT_EQ(user->password(), kOwnerPassword);
    EXPECT_EQ(user->isPasswordSaved(), true);
    EXPECT_EQ(user->role(), "OWNER");
    EXPECT_EQ(user->accountID(), "A-1001");
    EXPECT_TRUE(storage()->auth());
    // Neither the password nor the ticket is in the defaults file.
    defaults->synchronize();
    auto file = platform::readFile(platform::Paths::preferences() / platform::UserDefaults::kFileName);
    ASSERT_TRUE(file);
    const std::string& text = *file;
    EXPECT_EQ(text.find(kOwnerPassword), std::string::npos);
    EXPECT_EQ(text.find(*user->token()), std::string::npos);

    // The store: three numbers in the account's order, whichever reply came first (the first ever is number
    // 1), each with its user and products in reply order.
    auto subscriptions = query()->subscriptions();
    ASSERT_EQ(subscriptions.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(subscriptions[i]->msisdn(), kNumbers[i]);
        EXPECT_EQ(subscriptions[i]->orderNumber(), i + 1);
    }
    for (auto& subscription : subscriptions) {
        EXPECT_EQ(subscription->userAccounts(), std::vector<std::shared_ptr<User>>{user});
        EXPECT_TRUE(subscription->balance());
        EXPECT_EQ(subscription->productsLoaded(), true);
        auto products = subscription->products();
        ASSERT_FALSE(products.empty());
        for (size_t i = 0; i < products.size(); ++i) EXPECT_EQ(products[i]->sortIndex(), 4 * static_cast<int>(i + 1));
    }
    EXPECT_EQ(query()->subscriptionWithMSISDN("4520000001")->invoices().size(), 3u);

    // The wait overlay: AUTH_WAIT first, then LOAD_WAIT by the steps, hidden at the chain ends.
    ASSERT_FALSE(loginHost->calls.empty());
    EXPECT_EQ(loginHost->calls.front(), "wait:" + localized("AUTH_WAIT"));
    EXPECT_EQ(loginHost->count("wait:" + localized("LOAD_WAIT")), 13);
    EXPECT_EQ(loginHost->count("hideWait"), 3);
    // "Login" once, with the account's entry.
    ASSERT_EQ(loginHost->count("event:Login"), 1);
    auto login = std::find_if(loginHost->calls.begin(), loginHost->calls.end(),
                              [](auto& c) { return c.rfind("event:Login", 0) == 0; });
    Value entry{{"accountID", "A-1001"}, {"accountRole", "OWNER"}};
    entry["subscriptions"] = Value::array({"4520000001", "4520000002", "4520000003"});
    Value expectedEvent{{"Accounts", Value::array({entry})}};
    EXPECT_EQ(*login, "event:Login " + expectedEvent.dump());
}

// The session is written while the list of numbers is on its way: the chains' ends then find it on disk and
// the log-in's last reply is not followed by a wait for the disk.
TEST_F(LoginChainTest, TheSessionIsOnDiskBeforeAnyNumberIsLoaded) {
    allowLogon();
    logIn(kOwner, kOwnerPassword);
    ASSERT_TRUE(runUntil([&] { return requestsTo("/b2css/dk/account/subscriptions") == 1; }));
    EXPECT_TRUE(received.empty());  // no chain has ended

    auto user = query()->userWithUserName(kOwner);
    ASSERT_TRUE(user && user->token());
    auto secrets = platform::readFile(platform::Paths::privateFolder() / platform::SecretStore::kFileName);
    ASSERT_TRUE(secrets);
    const Value kept = platform::parseJSON(*secrets);
    const Value* session = platform::values::dictionary(kept, DataStorage::kSessionSecretService);
    ASSERT_TRUE(session);
    EXPECT_EQ(platform::values::string(*session, DataStorage::kTicketKey), user->token());
    auto onDisk = platform::UserDefaults::create(platform::Paths::preferences() / platform::UserDefaults::kFileName);
    EXPECT_EQ(onDisk->stringForKey(DataStorage::kTicketNameKey), "STS_TICKET");

    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 3; }));
    EXPECT_EQ(DataStorage::storedTicket(), user->token());
}

TEST_F(LoginChainTest, ABackgroundLogInPostsSubscriptionUpdatedPerNumberAndShowsNoOverlay) {
    allowLogon();
    logIn(kOwner, kOwnerPassword, true, true);
    ASSERT_TRUE(settle([&] { return subscriptionsUpdated == 3; }));
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(loginHost->count("wait:"), 0);
    EXPECT_EQ(loginHost->count("hideWait"), 0);
    for (auto number : kNumbers) EXPECT_EQ(stepsFor(number), kFullChain);

    // A second log-in of the same user whose numbers are all linked sends no "Login".
    logIn(kOwner, kOwnerPassword, false, false);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 3; }));
    EXPECT_EQ(loginHost->count("event:Login"), 1);
    // Keep flag off: the kept password is gone.
    EXPECT_EQ(query()->userWithUserName(kOwner)->password(), std::nullopt);
    EXPECT_EQ(platform::UserDefaults::standard()->stringForKey("password"), "");
}

TEST_F(LoginChainTest, LogOnThatIsNotAllowedSendsNothing) {
    auto defaults = platform::UserDefaults::standard();
    defaults->setString("login", "earlier");
    // No configuration applied yet counts as not allowed.
    logIn(kOwner, kOwnerPassword);
    runUntilIdle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, (Value{{"errorMessage", localized("NOT_ALLOWED")}}));
    EXPECT_EQ(received[0].second, Call::LogInFailed);

    // Inside the notice period: the configured alert, and the receiver hears nothing.
    auto configuration = insert<Configuration>();
    configuration->setConfigurations(Value{{"allowLogon_iOS", false},
                                           {"CustomDisabledLoginMessageStartDate", "2023-11-01"},
                                           {"CustomDisabledLoginMessageEndDate", "2023-12-01"},
                                           {"CustomDisabledLoginMessageHeader", "Maintenance"},
                                           {"CustomDisabledLoginMessageText", "Back tonight"}});
    storage()->cachedData()->setConfiguration(configuration);
    clock().set(1'700'000'000.0);  // 14 November 2023
    logIn(kOwner, kOwnerPassword);
    runUntilIdle();
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(loginHost->count("plain:Maintenance|Back tonight|" + localized("OK")), 1);

    // After the period: NOT_ALLOWED again.
    clock().set(1'702'000'000.0);  // 8 December 2023
    logIn(kOwner, kOwnerPassword);
    runUntilIdle();
    EXPECT_EQ(received.size(), 2u);

    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(storage()->auth());
    EXPECT_EQ(defaults->stringForKey("login"), "earlier");
}

// A second log-in that fails while the owner's numbers load: the owner's chains go on to their ends, and
// nobody is told that a session has expired.
class RefusedLogInTest : public LoginChainTest {
protected:
    // `told`: what the failed log-in itself says to the receiver ("" for nothing).
    void expectOwnersChainsFinish(const std::function<void()>& refusedLogIn, const std::string& told) {
        allowLogon();
        bool refused = false;
        onSubscriptionReceived = [&](const Value&) {
            if (refused) return;
            refused = true;
            refusedLogIn();
        };
        logIn(kOwner, kOwnerPassword);
        ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 3; }));
        onSubscriptionReceived = nullptr;
        EXPECT_TRUE(refused);
        for (auto number : kNumbers) EXPECT_EQ(stepsFor(number), kFullChain) << number;
        EXPECT_EQ(errorsReceived(), told.empty() ? std::vector<std::string>{} : std::vector<std::string>{told});
        EXPECT_EQ(loginHost->count("error:" + localized("SESSION_EXPIRED")), 0);
        EXPECT_TRUE(storage()->auth());
    }
};

TEST_F(RefusedLogInTest, LogOnNotAllowed) {
    expectOwnersChainsFinish(
        [this] {
            storage()->setConfigurationForKey(Value(false), "allowLogon_iOS");
            logIn(kMember, kMemberPassword);
            storage()->setConfigurationForKey(Value(true), "allowLogon_iOS");
        },
        localized("NOT_ALLOWED"));
}

TEST_F(RefusedLogInTest, ANewcomersWrongPassword) {
    // Told through the alert queue, not the receiver.
    expectOwnersChainsFinish([this] { logIn("4520009999", "wrong"); }, "");
    EXPECT_EQ(loginHost->count("error:" + localized("INVALID_NAME_OR_PASSWORD")), 1);
}

TEST_F(LoginChainTest, ReadMarksSurviveRenewalsAndGoWhenSomeoneElseLogsIn) {
    // With this brand the number shown last is kept as its last eight digits, never equal to a user name.
    platform::UserDefaults::standard()->setString("BRAND_NAME", "Varko DK");
    allowLogon();
    logIn(kOwner, kOwnerPassword);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 3; }));
    EXPECT_EQ(SelfServiceFormatting::formatPhoneNumber(kOwner), "20000001");
    storage()->addReadedNews(42);

    // The silent renewal at the session's end, then a new foreground log-in of the same user.
    logIn(kOwner, kOwnerPassword, true, true);
    ASSERT_TRUE(settle([&] { return subscriptionsUpdated == 3; }));
    EXPECT_TRUE(storage()->checkNews(42));
    logIn(kOwner, kOwnerPassword);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 6; }));
    EXPECT_TRUE(storage()->checkNews(42));

    // A person this device has not seen: the marks are theirs no more.
    logIn(kMember, kMemberPassword);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 7; }));
    EXPECT_FALSE(storage()->checkNews(42));
}

TEST_F(LoginChainTest, ReadMarksMadeBeforeTheFirstLogInOrBeforeALogOutStay) {
    allowLogon();
    storage()->addReadedNews(42);  // read on the log-in screen, before anyone logged in
    logIn(kOwner, kOwnerPassword);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 3; }));
    EXPECT_TRUE(storage()->checkNews(42));

    // The owner logs out and in again.
    storage()->addReadedNews(43);
    query()->deleteUserWithSubscriptions(query()->userWithUserName(kOwner));
    ASSERT_FALSE(query()->userWithUserName(kOwner));
    logIn(kOwner, kOwnerPassword);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 6; }));
    EXPECT_TRUE(storage()->checkNews(42));
    EXPECT_TRUE(storage()->checkNews(43));
}

// What a refresh brings replaces what the one before brought: the earlier balance with its quotas and detail
// lines, the person blocks, the products with their product quotas, the invoices and the payments.
TEST_F(LoginChainTest, TenRefreshesLeaveTheStoreAsOneRefreshDoes) {
    auto rowCounts = [&] {
        storage()->saveContext();
        std::map<std::string, size_t> counts;
        for (auto& entity : datamodel::entities())
            counts[entity.name] = context()->countForFetchRequest(platform::FetchRequest(entity.name));
        return counts;
    };
    allowLogon();
    logIn(kOwner, kOwnerPassword);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 3; }));
    // The overview's refresh: a log-in in the background.
    logIn(kOwner, kOwnerPassword, true, true);
    ASSERT_TRUE(settle([&] { return subscriptionsUpdated == 3; }));
    const auto once = rowCounts();
    EXPECT_EQ(once.at("Info"), 9u);
    EXPECT_GT(once.at("Quota"), 0u);
    EXPECT_GT(once.at("Payment"), 0u);
    for (int refresh = 2; refresh <= 10; ++refresh) {
        logIn(kOwner, kOwnerPassword, true, true);
        ASSERT_TRUE(settle([&] { return subscriptionsUpdated == 3 * refresh; })) << refresh;
    }
    EXPECT_EQ(rowCounts(), once);
}

TEST_F(LoginChainTest, AQuotaMadeUnlimitedByAProductStaysSoWhateverTheOrderOfOtherNumbersReplies) {
    allowLogon(Value{{"unlimitedQuotas", Value{{"VOICE", Value::array({"PP_MAX50"})}}}});
    logIn(kOwner, kOwnerPassword, true, true);
    ASSERT_TRUE(settle([&] { return subscriptionsUpdated == 3; }));
    auto voiceOf = [&](const std::string& msisdn) {
        auto balance = query()->subscriptionWithMSISDN(msisdn)->balance();
        for (auto& quota : balance ? balance->Quotas() : std::vector<std::shared_ptr<Quota>>())
            if (quota->Category() == std::optional<std::string>("VOICE")) return quota->allowanceType().value_or("");
        return std::string("none");
    };
    EXPECT_EQ(voiceOf(kOwner), "UNLIMITED");

    // A fresh load of the owner's number after a product change (its products no longer current), whose
    // products reply comes after another number's usage request has gone out and before that request's reply.
    query()->subscriptionWithMSISDN(kOwner)->setProductsLoaded(false);
    auto productsRequests = [&] { return requestsTo("/b2css/dk/products/cms"); };
    const size_t before = productsRequests();
    sandbox::OperatorFault slowProducts;
    slowProducts.delaySeconds = 0.4;
    slowProducts.once = true;
    backEnd->injectFault("/b2css/dk/products/cms", slowProducts);
    storage()->loadUsageInfoWithMSISDN(kOwner, true, true);
    ASSERT_TRUE(runUntil([&] { return productsRequests() == before + 1; }));
    sandbox::OperatorFault slowUsage;
    slowUsage.delaySeconds = 0.8;
    slowUsage.once = true;
    backEnd->injectFault("/b2css/dk/usageinfo", slowUsage);
    storage()->loadUsageInfoWithMSISDN("4520000002", true, true);
    ASSERT_TRUE(settle([&] { return subscriptionsUpdated == 5; }));
    EXPECT_EQ(voiceOf(kOwner), "UNLIMITED");
    EXPECT_TRUE(storage()->balanceLoaded(kOwner));
}

TEST_F(LoginChainTest, ANonOwnersClosedAndUnsupportedNumbersAreRefusedAndRemoved) {
    allowLogon();
    logIn("4520000004", "demo-user-3");
    ASSERT_TRUE(settle([&] { return errorsReceived().size() == 2; }));
    auto errors = errorsReceived();
    std::sort(errors.begin(), errors.end());
    std::vector<std::string> expected = {localized("SUBSCRIPTION_CLOSED"), localized("UNSUPPORTED_SUBSCRIPTION")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(receivedCount(Call::ChainEnded), 0);
    EXPECT_TRUE(query()->subscriptions().empty());
    EXPECT_EQ(stepsFor("4520000004"), std::vector<std::string>{"subscription"});
    EXPECT_EQ(stepsFor("4520000005"), std::vector<std::string>{"subscription"});
    EXPECT_EQ(loginHost->count("event:API error"), 2);
    // The user stays, a "USER".
    EXPECT_EQ(query()->userWithUserName("4520000004")->role(), "USER");
}

TEST_F(LoginChainTest, GoingOfflineMidChainEndsEachChainHidesTheOverlayAndSaysWhyOnce) {
    allowLogon();
    onSubscriptionReceived = [](const Value&) { platform::Reachability::shared()->setOnline(false); };
    logIn(kOwner, kOwnerPassword);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::NotLoaded) == 3; }));
    // Nothing is asked for after the subscriptions. The first steps of the owner's chain may be under way already
    // (each sent as the reply before it came, before the loop learnt that the connection was gone): they are
    // dropped.
    const std::vector<std::string> chain = {"subscription", "usageinfo?nocache=false", "invoices", "products/cms"};
    for (auto number : kNumbers) {
        auto steps = stepsFor(number);
        ASSERT_FALSE(steps.empty());
        ASSERT_LE(steps.size(), chain.size()) << number;
        EXPECT_TRUE(std::equal(steps.begin(), steps.end(), chain.begin())) << number;
        auto subscription = query()->subscriptionWithMSISDN(number);
        ASSERT_TRUE(subscription) << number;
        EXPECT_FALSE(subscription->balance()) << number << ": nothing of the usage is applied";
    }
    EXPECT_EQ(received.size(), 3u);
    EXPECT_EQ(errorsReceived(), std::vector<std::string>{localized("CONNECTION_CHECK")});
    // The overlay is not left up over the log-in screen.
    ASSERT_FALSE(loginHost->calls.empty());
    auto lastWait = std::find_if(loginHost->calls.rbegin(), loginHost->calls.rend(),
                                 [](auto& c) { return c.rfind("wait:", 0) == 0; });
    EXPECT_NE(std::find(loginHost->calls.rbegin(), lastWait, "hideWait"), lastWait);
    // What arrived so far stays; nothing is counted as a failed request.
    EXPECT_EQ(query()->subscriptions().size(), 3u);
    EXPECT_EQ(loginHost->count("event:API error"), 0);

    // Without a receiver the alert queue says it; in the background nobody is waiting.
    received.clear();
    loginHost->calls.clear();
    receiver.reset();
    advance(DataStorage::kSkipReportInterval);
    storage()->loadUsageInfoWithMSISDN(kOwner, false, true);
    EXPECT_EQ(loginHost->count("error:" + localized("CONNECTION_CHECK")), 1);
    storage()->loadUsageInfoWithMSISDN(kOwner, true, true);
    EXPECT_EQ(loginHost->count("error:"), 1);
    EXPECT_EQ(loginHost->count("hideWait"), 1);
}

TEST_F(LoginChainTest, TwoAccountsKeepTheirOwnTicketsAndANumberUsesItsPrimaryUsersTicket) {
    allowLogon();
    logIn(kOwner, kOwnerPassword);
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 3; }));
    server.clearRequests();
    logIn("4520000003", "demo-user-2");
    ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 4; }));

    auto owner = query()->userWithUserName(kOwner);
    auto member = query()->userWithUserName("4520000003");
    ASSERT_TRUE(owner && member);
    ASSERT_TRUE(owner->token() && member->token());
    EXPECT_NE(*owner->token(), *member->token());
    EXPECT_EQ(member->role(), "USER");  // the first entry of its role list
    auto shared = query()->subscriptionWithMSISDN("4520000003");
    EXPECT_EQ(shared->userAccounts().size(), 2u);
    EXPECT_EQ(shared->primaryUser(), owner);

    auto cookieOf = [&](const std::string& path) {
        for (auto& request : server.requests())
            if (request.path == path) return request.header("Cookie").value_or("");
        return std::string();
    };
    // The member's first log-in carries no ticket: the one its number's primary user holds is the owner's.
    EXPECT_EQ(cookieOf("/sts/dk/msisdn/authenticate"), "");
    // The member's own requests carry its ticket; the number's later steps its primary user's (the owner's).
    EXPECT_EQ(cookieOf("/b2css/dk/account/subscriptions"), "STS_TICKET=" + *member->token());
    EXPECT_EQ(cookieOf("/b2css/dk/subscription"), "STS_TICKET=" + *member->token());
    EXPECT_EQ(cookieOf("/b2css/dk/usageinfo"), "STS_TICKET=" + *owner->token());
    EXPECT_EQ(cookieOf("/b2css/dk/products/cms"), "STS_TICKET=" + *owner->token());

    // A renewal of the member carries the member's own ticket.
    const std::string memberTicket = *member->token();
    server.clearRequests();
    logIn("4520000003", "demo-user-2", true, true);
    ASSERT_TRUE(settle([&] { return subscriptionsUpdated == 1; }));
    EXPECT_EQ(cookieOf("/sts/dk/msisdn/authenticate"), "STS_TICKET=" + memberTicket);
}

TEST_F(LoginChainTest, AStoredSessionIsResumedAtStartAndAClearTicketLeavesTheDefaults) {
    query()->saveUserWithUserName(kOwner);
    ASSERT_TRUE(storage()->saveContext());
    auto defaults = platform::UserDefaults::standard();
    defaults->setString("sts_tiket", "T-from-an-older-version");
    defaults->setString("sts_tiket_name", "STS_TICKET");
    defaults->setString("password", "clear-text");
    defaults->synchronize();
    platform::SharedInstances::resetAll();  // a new process over the same data home
    defaults = platform::UserDefaults::standard();
    EXPECT_TRUE(storage()->auth());
    EXPECT_EQ(RequestFactory::shared()->sts_tiket(), "T-from-an-older-version");
    EXPECT_EQ(DataStorage::storedTicket(), "T-from-an-older-version");
    EXPECT_FALSE(defaults->objectForKey("sts_tiket"));
    EXPECT_EQ(defaults->stringForKey("password"), "");

    // A ticket without its user (a log-in whose user could not be stored) is no session.
    query()->deleteUserWithSubscriptions(query()->userWithUserName(kOwner));
    ASSERT_TRUE(platform::SecretStore::shared().set(DataStorage::kSessionSecretService, "sts_tiket", "T-alone"));
    defaults->setString("sts_tiket_name", "STS_TICKET");
    defaults->synchronize();
    platform::SharedInstances::resetAll();
    EXPECT_FALSE(storage()->auth());
    EXPECT_EQ(DataStorage::storedTicket(), "");
    EXPECT_EQ(RequestFactory::shared()->sts_tiket(), "");
}

TEST_F(LoginChainTest, TheReceiverIsHeldWeaklyAndTheLastRegistrationWins) {
    std::vector<std::string> heard;  // no configuration: every log-in is refused at once
    auto first = std::make_shared<int>(1);
    storage()->setReciver(first, [&](const Value&, Call) { heard.push_back("first"); });
    auto second = std::make_shared<int>(2);
    EXPECT_TRUE(storage()->setReciver(second, [&](const Value&, Call) { heard.push_back("second"); }));
    logIn(kOwner, kOwnerPassword);
    EXPECT_EQ(heard, std::vector<std::string>{"second"});
    // Gone: not called, and a failure goes to the alert queue instead.
    second.reset();
    EXPECT_FALSE(storage()->hasReceiver());
    logIn(kOwner, kOwnerPassword);
    EXPECT_EQ(heard.size(), 1u);
    storage()->didFailWithError(localized("SERVER_ERROR"), std::nullopt, false, DataStorage::kInvoicesRequest);
    EXPECT_EQ(loginHost->count("error:" + localized("SERVER_ERROR")), 1);
}

}  // namespace
