/*
 * Checks the requests built for the server and how its replies are judged. Most tests store
 * subscriptions with their users, start an operation of the shared RequestFactory through run(),
 * which waits for a callback, and then compare what the sandbox server received or what the
 * callback was given. Others build requests without sending them, to see that changed settings
 * count at once and that a step recognises its own follow-up. The factory and the user defaults
 * are shared state, so the tests set the cookie name, ticket and addresses they depend on
 * themselves.
 */
#include <functional>
#include <thread>

#include "data/EntitiesAggregator.h"
#include "data/RequestFactory.h"
#include "data/SSErrorClassifier.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "tests/data/DataLayerTest.h"

using platform::Value;

namespace {

// Brings the shared factory together with the sandbox server and the stored users whose tickets
// the requests carry.
class RequestFactoryTest : public DataLayerTest {
protected:
    void SetUp() override {
        DataLayerTest::SetUp();
        factory = RequestFactory::shared();
        // The factory is shared, so the cookie name is set afresh for each test; some tests change
        // it.
        factory->setSts_tiket_name("STS_TICKET");
    }

    // A stored subscription reached by the given users (user name, role, ticket).
    void storeSubscription(const std::string& msisdn,
                           const std::vector<std::tuple<std::string, std::string, std::string>>& users) {
        auto subscription = insert<Subscription>();
        subscription->setMsisdn(msisdn);
        // The order of the users is the order in which they are attached to the subscription.
        for (auto& [name, role, token] : users) {
            auto user = insert<User>();
            user->setUserName(name);
            user->setRole(role);
            user->setToken(token);
            subscription->addUserAccountsObject(user);
        }
    }

    // What the callbacks reported. The status starts at -1 because 0 is a real outcome: it is
    // stored on success and also reported when no reply came.
    struct Outcome {
        bool done = false;
        bool succeeded = false;
        Value reply;
        long status = -1;
    };

    // Runs one request to its end and answers what the callbacks saw.
    Outcome run(const std::function<void(RequestFactory::Success, RequestFactory::Failure)>& start) {
        auto outcome = std::make_shared<Outcome>();
        start(
            [outcome](const Value& reply) {
                *outcome = {true, true, reply, 0};
            },
            [outcome](long status, const platform::HttpError&) {
                *outcome = {true, false, nullptr, status};
            });
        // Callbacks are expected later, from the loop that runUntil drives, and not from inside
        // the call that starts the request. Code that starts a request may count on finishing its
        // own work first.
        EXPECT_FALSE(outcome->done) << "a callback ran before the request returned";
        EXPECT_TRUE(runUntil([&] { return outcome->done; }));
        return *outcome;
    }

    // The assertion macros that leave a function need it to return nothing, so an empty list is
    // reported here and answered with a blank request, instead of reading the back of an empty
    // vector.
    sandbox::SandboxRequest lastRequest() {
        auto requests = server.requests();
        EXPECT_FALSE(requests.empty());
        return requests.empty() ? sandbox::SandboxRequest{} : requests.back();
    }

    std::shared_ptr<RequestFactory> factory;
};

TEST_F(RequestFactoryTest, EveryOperationSendsItsMethodPathCookieNumberAndBody) {
    // The first number is reached by an owner and a member, the second by a member alone. This
    // shows that the owner's ticket is preferred for a number and that a member's serves when
    // there is no owner.
    storeSubscription("4520000001", {{"owner", "OWNER", "T-owner"}, {"member", "USER", "T-member"}});
    storeSubscription("4520000009", {{"member2", "USER", "T-member2"}});
    auto owner = EntitiesAggregator::shared()->userWithUserName("owner");
    ASSERT_TRUE(owner);
    using F = RequestFactory;
    struct Case {
        const char* name;
        // Starts the operation with the two callbacks that run() supplies.
        std::function<void(F::Success, F::Failure)> start;
        const char* method;
        const char* target;
        // A null pointer means that the header must be absent, which is not the same as being
        // there with an empty value.
        const char* cookie;  // nullptr: none
        // A log-in puts the user name into this header, even when it is not a number.
        const char* msisdn;  // nullptr: none
        const char* body;
    };
    auto& f = *factory;
    // Values are percent-encoded one by one: the account "A 1&x=2" is sent as A%201%26x%3D2, so
    // its & and = cannot start another parameter. Operations given a token send that one, those
    // given just a number look up the ticket of a stored user, and an empty token or a number
    // nobody reaches sends no cookie.
    const std::vector<Case> cases = {
        {"log-in of a stored user", [&](auto s, auto e) { f.authorizeWith("owner", "pw", s, e); }, "PUT",
         "/sts/dk/msisdn/authenticate", "STS_TICKET=T-owner", "owner", R"({"Username":"owner","Password":"pw"})"},
        // A stored number of that name whose user is someone else: never that user's ticket.
        {"log-in named like a stored number", [&](auto s, auto e) { f.authorizeWith("4520000001", "pw", s, e); }, "PUT",
         "/sts/dk/msisdn/authenticate", nullptr, "4520000001", R"({"Username":"4520000001","Password":"pw"})"},
        {"log-in of an unknown number", [&](auto s, auto e) { f.authorizeWith("4511111111", "pw", s, e); }, "PUT",
         "/sts/dk/msisdn/authenticate", nullptr, "4511111111", R"({"Username":"4511111111","Password":"pw"})"},
        {"all subscriptions", [&](auto s, auto e) { f.getAllSubscriptionsForUser(owner, s, e); }, "GET",
         "/b2css/dk/account/subscriptions", "STS_TICKET=T-owner", nullptr, ""},
        {"all subscriptions, no token", [&](auto s, auto e) { f.getAllSubscriptionsWithToken("", s, e); }, "GET",
         "/b2css/dk/account/subscriptions", nullptr, nullptr, ""},
        {"account", [&](auto s, auto e) { f.getAccountWithID("A 1&x=2", "tok", s, e); }, "GET",
         "/b2css/dk/account?account=A%201%26x%3D2", "STS_TICKET=tok", nullptr, ""},
        {"subscription", [&](auto s, auto e) { f.getSubscriptionWithMSISDN("4520000001", "tok2", s, e); }, "GET",
         "/b2css/dk/subscription?msisdn=4520000001", "STS_TICKET=tok2", "4520000001", ""},
        {"usage, fresh", [&](auto s, auto e) { f.getUsageinfoWithMSISDN("4520000001", true, s, e); }, "GET",
         "/b2css/dk/usageinfo?msisdn=4520000001&nocache=true", "STS_TICKET=T-owner", "4520000001", ""},
        {"usage of a non-owner's only number",
         [&](auto s, auto e) { f.getUsageinfoWithMSISDN("4520000009", false, s, e); }, "GET",
         "/b2css/dk/usageinfo?msisdn=4520000009&nocache=false", "STS_TICKET=T-member2", "4520000009", ""},
        {"usage by account", [&](auto s, auto e) { f.getUsageinfoWithAccountID("A-1", "tk", s, e); }, "GET",
         "/b2css/dk/usageinfo?account=A-1", "STS_TICKET=tk", nullptr, ""},
        {"invoices", [&](auto s, auto e) { f.getInvoicesWithMSISDN("4520000001", s, e); }, "GET",
         "/b2css/dk/invoices?msisdn=4520000001", "STS_TICKET=T-owner", "4520000001", ""},
        {"invoices by account", [&](auto s, auto e) { f.getInvoicesWithAccountID("A-1", "tk", s, e); }, "GET",
         "/b2css/dk/invoices?account=A-1", "STS_TICKET=tk", nullptr, ""},
        {"products", [&](auto s, auto e) { f.getProductsWithMSISDN("4520000001", s, e); }, "GET",
         "/b2css/dk/products/cms?msisdn=4520000001", "STS_TICKET=T-owner", "4520000001", ""},
        {"products of a number nobody reaches", [&](auto s, auto e) { f.getProductsWithMSISDN("+45 20", s, e); }, "GET",
         "/b2css/dk/products/cms?msisdn=%2B45%2020", nullptr, "+45 20", ""},
        {"product update", [&](auto s, auto e) { f.updateProductsWithID("SRV \"x\"", true, "4520000001", s, e); },
         "PUT", "/b2css/dk/products?msisdn=4520000001", "STS_TICKET=T-owner", "4520000001",
         R"({"Product":[{"@id":"SRV \"x\"","Active":"true"}]})"},
        {"product update off", [&](auto s, auto e) { f.updateProductsWithID("SRV", false, "4520000001", s, e); }, "PUT",
         "/b2css/dk/products?msisdn=4520000001", "STS_TICKET=T-owner", "4520000001",
         R"({"Product":[{"@id":"SRV","Active":"false"}]})"},
        {"support ticket", [&](auto s, auto e) { f.sendSupportTicket("<ticket>hi</ticket>", s, e); }, "POST",
         "/b2css/dk/services/ticket", nullptr, nullptr, "<ticket>hi</ticket>"},
        {"graph data",
         [&](auto s, auto e) {
             // Three services give three serviceId parameters in the same order, and the & inside
             // "B&C" is encoded so that it does not split the value. An empty list leaves the
             // parameter out.
             f.getGraphDataWithMSISDN("4520000001", {"A", "B&C", "D"}, "BYTE", s, e);
         },
         "GET", "/b2css/dk/usageinfo/graphData?msisdn=4520000001&unit=BYTE&serviceId=A&serviceId=B%26C&serviceId=D",
         "STS_TICKET=T-owner", "4520000001", ""},
        {"graph data without services",
         [&](auto s, auto e) { f.getGraphDataWithMSISDN("4520000001", {}, "SECOND", s, e); }, "GET",
         "/b2css/dk/usageinfo/graphData?msisdn=4520000001&unit=SECOND", "STS_TICKET=T-owner", "4520000001", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A session in force must not leak into requests that carry none.
        factory->setSts_tiket("T-session");
        // The outcome is not looked at: this test is about what the server received, whichever way
        // it answered.
        run(c.start);
        auto request = lastRequest();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.header("Cookie"), c.cookie ? std::optional<std::string>(c.cookie) : std::nullopt);
        EXPECT_EQ(request.header("STS-MSISDN"), c.msisdn ? std::optional<std::string>(c.msisdn) : std::nullopt);
        EXPECT_EQ(request.body, c.body);
        // A second Content-Type beside the first would not show in the comparison of values below,
        // so the headers are counted as well.
        EXPECT_EQ(request.headerCount("Content-Type"), 1u);
        // The support ticket is the single POST among the cases, and the one whose body is XML, so
        // the method tells which content types to expect.
        const bool ticket = std::string(c.method) == "POST";
        EXPECT_EQ(request.header("Content-Type"), ticket ? "application/json, application/xml" : "application/json");
        EXPECT_EQ(request.header("Accept"), ticket ? "application/json, application/xml" : "application/json");
    }
}

TEST_F(RequestFactoryTest, TheLogInBodyIsJSONWithTheExactNameAndPassword) {
    // Holds what JSON has to escape (backslash, quote, control characters) beside a slash and
    // letters of two bytes each. The end is written so that, pasted in without escaping, it would
    // close the text and add a "Role" to the body.
    const std::string password = "a\\\"b/c\n\t\r\b\f\x01 \xc3\xa6\xc3\xb8\xc3\xa5 }\",\"Role\":\"OWNER";
    const std::string userName = "+45 (20) 00-00-01\"";
    run([&](auto s, auto e) { factory->authorizeWith(userName, password, s, e); });
    auto request = lastRequest();
    // Parsing without exceptions gives a discarded value for broken JSON, so the check below fails
    // with the body printed instead of ending the test with an exception.
    auto body = Value::parse(request.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << request.body;
    // Two fields and no more: the role in the password must have stayed part of the text.
    EXPECT_EQ(body.size(), 2u);
    EXPECT_EQ(body["Username"], userName);
    EXPECT_EQ(body["Password"], password);
    // The length counts UTF-8 bytes.
    EXPECT_EQ(request.header("Content-Length"), std::to_string(request.body.size()));
    // The quote and the backslash each gain a backslash, and the line break becomes a backslash
    // and an n. The result comes without surrounding quotes, which are left to the caller.
    EXPECT_EQ(RequestFactory::JSONString("a\\\"b\n"), "a\\\\\\\"b\\n");
}

TEST_F(RequestFactoryTest, BrandHeadersJoinTheCommonOnesAndUnsafeValuesAreNotSent) {
    // "Accept" is also set by the factory, so the two values have to be joined; "X-Brand" is new
    // and is added as it is. The line break in "X-Bad" would start a second header on the wire, so
    // that header must be dropped whole.
    platform::UserDefaults::standard()->setObject("HTTP_HEADERS", Value{{"Accept", "text/x-brand"},
                                                                        {"X-Brand", "Varko"},
                                                                        {"X-Bad", "a\r\nX-Injected: 1"}});
    factory->setSts_tiket_name("STS\r\nX-Injected");
    // With a stored owner there is a ticket to send, so a missing cookie below is due to the line
    // break in its name and not to a missing ticket.
    storeSubscription("4520000001", {{"owner", "OWNER", "T-owner"}});
    run([&](auto s, auto e) { factory->getInvoicesWithMSISDN("4520000001", s, e); });
    auto request = lastRequest();
    EXPECT_EQ(request.header("Accept"), "application/json, text/x-brand");
    EXPECT_EQ(request.header("X-Brand"), "Varko");
    EXPECT_EQ(request.header("X-Bad"), std::nullopt);
    EXPECT_EQ(request.header("X-Injected"), std::nullopt);
    EXPECT_EQ(request.header("Cookie"), std::nullopt);
    // Dropping the cookie and one brand header leaves the rest of the request as usual.
    EXPECT_EQ(request.header("STS-MSISDN"), "4520000001");
}

// The brand settings are read once and kept, yet every change to them counts for the very next request, whoever
// makes it and whichever domain it lands in.
TEST_F(RequestFactoryTest, AChangedBrandSettingCountsForTheNextRequest) {
    auto defaults = platform::UserDefaults::standard();
    // Builds the request without sending it. The token is passed in, so the settings are the one
    // thing that changes between two calls.
    auto build = [&] { return factory->usageinfoRequestWithMSISDN("4520000001", false, "tok"); };
    const std::string query = "?msisdn=4520000001&nocache=false";
    const auto first = build();
    // Repeated with nothing changed, so that the kept settings are in use before the first change.
    EXPECT_EQ(build().url(), first.url());

    defaults->setString("MAIN_URL", "http://one.example/");
    EXPECT_EQ(build().url(), "http://one.example/b2css/dk/usageinfo" + query);
    // The country code is one part of the path and is encoded like the other values, so the blank
    // becomes %20.
    defaults->setString("COUNTRY_CODE", "s e");
    EXPECT_EQ(build().url(), "http://one.example/b2css/s%20e/usageinfo" + query);
    // Registered defaults apply where no value was set, so the set one has to go first. This also
    // makes the change arrive through another domain than before.
    defaults->removeObjectForKey("COUNTRY_CODE");
    defaults->registerDefaults(Value{{"COUNTRY_CODE", "no"}});
    EXPECT_EQ(build().url(), "http://one.example/b2css/no/usageinfo" + query);

    defaults->setObject("HTTP_HEADERS", Value{{"X-Brand", "A"}});
    EXPECT_EQ(build().header("X-Brand"), "A");
    // Another thread's change is seen as well.
    std::thread([&] { defaults->setObject("HTTP_HEADERS", Value{{"X-Brand", 2}, {"X-Other", "o"}}); }).join();
    auto request = build();
    EXPECT_EQ(request.header("X-Brand"), "2");
    EXPECT_EQ(request.header("X-Other"), "o");
    // Removing the dictionary must also take away headers that were kept from the earlier reading.
    defaults->removeObjectForKey("HTTP_HEADERS");
    EXPECT_EQ(build().header("X-Brand"), std::nullopt);
    EXPECT_EQ(build().header("STS-MSISDN"), "4520000001");
    EXPECT_EQ(build().header("Cookie"), "STS_TICKET=tok");
}

// A step knows the follow-up made for it by the inputs its request was made from: the same inputs whenever the same
// request would be made, other inputs whenever another would.
TEST_F(RequestFactoryTest, AStepsFollowUpIsKnownByItsInputsExactlyWhenItsRequestIsTheSame) {
    using Step = RequestFactory::Step;
    auto defaults = platform::UserDefaults::standard();
    // Makes the follow-up from the inputs alone; its request is not built until someone asks for
    // it.
    auto make = [&](Step step, const std::string& msisdn, const std::string& token) {
        return factory->stepFollowUp(step, msisdn, token, nullptr);
    };
    struct Case {
        const char* change;
        // Run between the two follow-ups; empty when the step, number or ticket differs instead of
        // a setting.
        std::function<void()> apply;
        Step step;
        const char* msisdn;
        const char* token;
        // Whether the first follow-up must still be recognised, which has to agree with whether
        // the two requests are equal.
        bool same;
    };
    // The case that moves a length splits the same characters elsewhere: "4520000001" with "tok"
    // and "452000000" with "1tok" read alike when joined, so number and ticket must be compared
    // apart. A change to an unrelated key of the defaults must not make the follow-up unknown.
    const std::vector<Case> cases = {
        {"nothing", nullptr, Step::Usage, "4520000001", "tok", true},
        {"another key of the defaults", [&] { defaults->setString("SomethingElse", "x"); }, Step::Usage, "4520000001",
         "tok", true},
        {"another step", nullptr, Step::UsageNoCache, "4520000001", "tok", false},
        {"another number", nullptr, Step::Usage, "4520000002", "tok", false},
        {"another ticket", nullptr, Step::Usage, "4520000001", "tok2", false},
        {"a ticket that moves a length", nullptr, Step::Usage, "452000000", "1tok", false},
        {"another cookie name", [&] { factory->setSts_tiket_name("OTHER"); }, Step::Usage, "4520000001", "tok", false},
        {"another address", [&] { defaults->setString("MAIN_URL", "http://one.example/"); }, Step::Usage, "4520000001",
         "tok", false},
        {"another brand header",
         [&] {
             defaults->setObject("HTTP_HEADERS", Value{{"X-Brand", "A"}});
         },
         Step::Usage, "4520000001", "tok", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.change);
        // The cases change the cookie name and the defaults, so each round starts again from the
        // same settings.
        factory->setSts_tiket_name("STS_TICKET");
        defaults->removeObjectForKey("MAIN_URL");
        defaults->removeObjectForKey("HTTP_HEADERS");
        auto before = make(Step::Usage, "4520000001", "tok");
        // Taken before the change, as the measure for what the first follow-up must produce later.
        const auto sentNow = factory->usageinfoRequestWithMSISDN("4520000001", false, "tok");
        if (c.apply) c.apply();
        // Another number's steps made in between do not make it unknown.
        make(Step::Invoices, "4520000009", "other");
        auto after = make(c.step, c.msisdn, c.token);
        // The follow-up's request is made when first asked for, after the change: from what it held, not from the
        // settings in force then.
        EXPECT_TRUE(before->request() == sentNow);
        // Asks whether the earlier follow-up is the one this step would make now, without building
        // either request.
        EXPECT_EQ(factory->madeAsNow(*before, c.step, c.msisdn, c.token), c.same);
        EXPECT_EQ(before->request() == after->request(), c.same);
    }
    // Settings changed and changed back are other inputs, though the request is the same again: the step then
    // compares the requests.
    auto before = make(Step::Invoices, "4520000001", "tok");
    defaults->setString("MAIN_URL", "http://two.example/");
    // Made while the other address is in force, so that the changed settings have really been read
    // before they are changed back.
    make(Step::Invoices, "4520000001", "tok");
    defaults->removeObjectForKey("MAIN_URL");
    auto after = make(Step::Invoices, "4520000001", "tok");
    // The answer may be no although the requests are equal; that merely costs a comparison. A yes
    // for differing requests would be the harmful mistake, and the cases above rule that out.
    EXPECT_FALSE(factory->madeAsNow(*before, Step::Invoices, "4520000001", "tok"));
    EXPECT_TRUE(factory->madeAsNow(*after, Step::Invoices, "4520000001", "tok"));
    EXPECT_TRUE(before->request() == after->request());
    // A follow-up made from a request is never known by inputs.
    auto made = platform::HttpFollowUp::create(factory->invoicesRequestWithMSISDN("4520000001", "tok"));
    EXPECT_FALSE(factory->madeAsNow(*made, Step::Invoices, "4520000001", "tok"));
}

TEST_F(RequestFactoryTest, RepliesAreJudgedByStatusContentTypeAndBody) {
    struct Case {
        const char* name;
        sandbox::SandboxReply reply;
        bool succeeds;
        Value expected;
        // The status handed to the failure callback. It can be 200, when the server agreed but the
        // body could not be used.
        long status;
        const char* key;
    };
    // A success needs a status of success, a JSON content type and a body that parses; 204 or a
    // single blank counts as a reply without content and gives null. XML, broken JSON and JSON
    // nested 20,000 deep fail with 200, and the depth must end in that failure rather than use up
    // the stack.
    const std::vector<Case> cases = {
        {"JSON dictionary", sandbox::SandboxReply::json(Value{{"TicketId", "T-1"}}), true, Value{{"TicketId", "T-1"}},
         0, ""},
        {"JSON list as text/javascript", sandbox::SandboxReply{200, {}, "[1,2]", "text/javascript"}, true,
         Value::array({1, 2}), 0, ""},
        {"204 without a body", sandbox::SandboxReply::ofStatus(204), true, nullptr, 0, ""},
        {"200 with a single blank", sandbox::SandboxReply{200, {}, " ", "application/json"}, true, nullptr, 0, ""},
        {"200 with XML", sandbox::SandboxReply{200, {}, "<a/>", "application/xml"}, false, nullptr, 200,
         "INVALID_DATA"},
        {"200 with broken JSON", sandbox::SandboxReply{200, {}, "{\"a\":", "application/json"}, false, nullptr, 200,
         "INVALID_DATA"},
        {"200 with JSON nested 20,000 deep",
         sandbox::SandboxReply{200, {}, std::string(20000, '[') + std::string(20000, ']'), "application/json"}, false,
         nullptr, 200, "INVALID_DATA"},
        {"401", sandbox::SandboxReply::json(Value::object(), 401), false, nullptr, 401, "SESSION_EXPIRED"},
        {"903", sandbox::SandboxReply::json(Value::object(), 903), false, nullptr, 903, "INVALID_NAME_OR_PASSWORD"},
        {"503", sandbox::SandboxReply::json(Value::object(), 503), false, nullptr, 503, "SERVICE_UNAVALIABLE"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripts of the previous case are dropped first, so that its reply cannot answer this
        // request.
        server.clearScripts();
        server.script("POST", "/b2css/dk/services/ticket", c.reply);
        // The support ticket stands in for every operation here, as it needs neither a stored user
        // nor a number.
        auto outcome = run([&](auto s, auto e) { factory->sendSupportTicket("<t/>", s, e); });
        EXPECT_EQ(outcome.succeeded, c.succeeds);
        if (c.succeeds) {
            EXPECT_EQ(outcome.reply, c.expected);
        } else {
            EXPECT_EQ(outcome.status, c.status);
            // The key is worked out from the status alone, so 200 in a failure has to mean invalid
            // data.
            EXPECT_EQ(SSErrorClassifier::errorKeyFromCode(outcome.status), std::string(c.key));
        }
    }
}

TEST_F(RequestFactoryTest, NoReplyFailsWithStatusZero) {
    // Read while the server still runs, because the address below must point at the port that it
    // has just given up.
    const int port = server.port();
    server.stop();
    platform::UserDefaults::standard()->setString("MAIN_URL", "http://127.0.0.1:" + std::to_string(port) + "/");
    auto outcome = run([&](auto s, auto e) { factory->getProductsWithMSISDN("4520000001", s, e); });
    EXPECT_FALSE(outcome.succeeded);
    // Zero also stands for success in Outcome, so the check before this one is needed to tell the
    // two apart.
    EXPECT_EQ(outcome.status, 0);
}

TEST_F(RequestFactoryTest, TheDemoOwnerLogsInAndReadsTheAccount) {
    auto login = run([&](auto s, auto e) { factory->authorizeWith("4520000001", "demo-owner-1", s, e); });
    ASSERT_TRUE(login.succeeded);
    EXPECT_EQ(login.reply["Name"], "STS_TICKET");
    EXPECT_EQ(login.reply["Accounts"][0]["Role"], "OWNER");
    // An absent ticket becomes an empty text, with which the next request would carry no cookie.
    const std::string ticket = login.reply.value("Value", "");
    // The ticket goes straight from the log-in reply into the request; no user has to be stored in
    // between.
    auto account = run([&](auto s, auto e) { factory->getAllSubscriptionsWithToken(ticket, s, e); });
    ASSERT_TRUE(account.succeeded);
    EXPECT_EQ(account.reply["Account"][0]["Phone"].size(), 3u);
    auto wrong = run([&](auto s, auto e) { factory->authorizeWith("4520000001", "wrong", s, e); });
    EXPECT_EQ(SSErrorClassifier::errorKeyFromCode(wrong.status), std::string("INVALID_NAME_OR_PASSWORD"));
}

TEST_F(RequestFactoryTest, ReachabilityNeedsNoConnectionToComeUpUnlessCellular) {
    struct Case {
        platform::ReachabilityFlags flags;
        bool reachable;
    };
    // The flags are, in order, reachable, connection required and cellular. The network counts as
    // usable when it is reachable and either needs no connection to come up or is cellular: {true,
    // true, false} fails on the second flag, and {true, true, true} passes because of the third.
    // Cellular without reachable is not enough.
    const std::vector<Case> cases = {
        {{false, false, false}, false},  // flight mode
        {{true, false, false}, true},   {{true, true, false}, false},
        {{true, true, true}, true},  // cellular that reports connection required
        {{false, true, true}, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(RequestFactory::isReachableWithoutRequiringConnection(c.flags), c.reachable);
        // The rule is checked twice: on flags passed in directly, and through the shared
        // reachability object, which is made to report the same flags.
        platform::Reachability::shared()->setOverride(c.flags);
        EXPECT_EQ(RequestFactory::internetConnectionStatus(), c.reachable);
    }
}

}  // namespace
