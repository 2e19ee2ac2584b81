// Product changes, support tickets and graph data against the sandbox's operator back end.
#include <string>
#include <vector>

#include "data/GraphDataGroup.h"
#include "data/Subscription.h"
#include "data/SupportTicketTemplate.h"
#include "platform/net/Reachability.h"
#include "platform/xml/XMLDocument.h"
#include "tests/data/LoginChainTest.h"

using platform::Value;

namespace {

// Drives product changes, support tickets and graph loads against a sandbox server and checks both
// ends: the requests the server recorded, and what the receiver, the overlay and the store show
// afterwards. logInOwner() leaves a session and empty records for the tests that need one; a
// support ticket also goes out without. Replies come later on the loop, so tests wait with
// settle(), on replied() or on the recorded requests. A status given to inject() has to be set
// before the call it is meant for.
constexpr const char* kProductsPath = "/b2css/dk/products";
constexpr const char* kTicketPath = "/b2css/dk/services/ticket";
constexpr const char* kGraphPath = "/b2css/dk/usageinfo/graphData";

class ProductChangeTest : public LoginChainTest {
protected:
    // The owner logged in with a kept password, all three numbers loaded, and the log-in a while ago.
    void logInOwner() {
        allowLogon();
        logIn(kOwner, kOwnerPassword, true);
        ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) >= 3; }));
        // Moves past the log-in's first minute, in which a 401 ends the session instead of
        // renewing it. The server's requests are not cleared here, so a count of log-ins has to be
        // compared with one taken before.
        advance(120);
        received.clear();
        loginHost->calls.clear();
    }
    std::shared_ptr<Subscription> owner() { return query()->subscriptionWithMSISDN(kOwner); }
    // The path is compared whole: the log-in also fetches /b2css/dk/products/cms, which starts
    // with kProductsPath and must not be counted as a change. The server's order is kept, so
    // back() is the newest request.
    std::vector<sandbox::SandboxRequest> requestsOf(const std::string& path) const {
        std::vector<sandbox::SandboxRequest> found;
        for (auto& request : server.requests())
            if (request.path == path) found.push_back(request);
        return found;
    }
    bool replied() const { return receivedCount(Call::Reply) + receivedCount(Call::Failure) > 0; }
};

// MARK: - Product change

TEST_F(ProductChangeTest, WithoutSessionOrNetworkTheReceiverHearsConnectionCheckAndNothingIsSent) {
    auto subscription = insert<Subscription>();
    subscription->setMsisdn(std::string(kOwner));
    storage()->updateProduct("SRV_CALLER_ID", true, subscription);  // never logged in
    ASSERT_EQ(errorsReceived(), std::vector<std::string>{localized("CONNECTION_CHECK")});

    logInOwner();
    platform::Reachability::shared()->setOnline(false);
    storage()->updateProduct("SRV_CALLER_ID", true, owner());
    EXPECT_EQ(errorsReceived(), std::vector<std::string>{localized("CONNECTION_CHECK")});  // at once
    // Lets anything queued run first; checked at once, the list of requests would be empty even if
    // one were about to go out.
    runUntilIdle();
    EXPECT_TRUE(requestsOf(kProductsPath).empty());
    EXPECT_EQ(loginHost->count("wait:"), 0);
}

TEST_F(ProductChangeTest, SendsThePutWithBodyCookieAndNumberAndHandsTheReplyOn) {
    logInOwner();
    storage()->updateProduct("SRV_CALLER_ID", true, owner());
    EXPECT_EQ(loginHost->calls, std::vector<std::string>{"wait:" + localized("UPDATE_WAIT")});
    ASSERT_TRUE(settle([&] { return replied(); }));

    auto sent = requestsOf(kProductsPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].queryValue("msisdn"), kOwner);
    EXPECT_EQ(sent[0].header("STS-MSISDN"), kOwner);
    // Active is the text "true" and not a JSON boolean. Parsing the body first keeps its spacing
    // out of the comparison.
    EXPECT_EQ(Value::parse(sent[0].body),
              (Value{{"Product", Value::array({{{"@id", "SRV_CALLER_ID"}, {"Active", "true"}}})}}));
    auto cookie = sent[0].header("Cookie");
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->rfind(backEnd->ticketName() + "=", 0), 0u) << *cookie;

    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].second, Call::Reply);
    EXPECT_EQ(received[0].first, (Value{{"Product", Value::array({{{"@id", "SRV_CALLER_ID"}, {"Active", "true"}}})}}));
    EXPECT_EQ(loginHost->calls.back(), "hideWait");

    // Turning it off again sends "false".
    storage()->updateProduct("SRV_CALLER_ID", false, owner());
    ASSERT_TRUE(settle([&] { return received.size() == 2; }));
    EXPECT_EQ(Value::parse(requestsOf(kProductsPath).back().body)["Product"][0]["Active"], "false");
}

TEST_F(ProductChangeTest, FailuresReachTheReceiverWithTheirText) {
    logInOwner();
    struct Case {
        int status;
        std::string text;
    } cases[] = {
        {503, localized("SERVICE_UNAVALIABLE")},
        {500, localized("SERVER_ERROR")},
        // A refusal of this change: the kept password stays and no log-in follows.
        {403, localized(DataStorage::kProductChangeRefusedKey)},
    };
    for (const auto& c : cases) {
        received.clear();
        loginHost->calls.clear();
        const size_t logInsBefore = logIns();
        inject(kProductsPath, c.status);
        storage()->updateProduct("SRV_CALLER_ID", true, owner());
        ASSERT_TRUE(settle([&] { return replied(); })) << c.status;
        EXPECT_EQ(errorsReceived(), std::vector<std::string>{c.text}) << c.status;
        EXPECT_GE(loginHost->count("hideWait"), 1) << c.status;
        EXPECT_EQ(loginHost->count("event:API error"), 1) << c.status;
        EXPECT_EQ(logIns(), logInsBefore) << c.status;
        EXPECT_TRUE(storage()->auth()) << c.status;
        auto user = query()->userWithUserName(kOwner);
        ASSERT_TRUE(user);
        EXPECT_TRUE(user->password().has_value()) << c.status;
    }
}

// A change answered 401 runs the session handling, and the screen that waits for the change hears it as the
// change's answer. After the log-in's first minute the kept password renews the session; within it the fresh ticket
// itself was refused, which ends the session (nothing goes out with that ticket again) instead of a loop of log-ins.
TEST_F(ProductChangeTest, AChangeAnswered401RunsTheSessionHandlingAndTheScreenHearsIt) {
    for (const bool withinTheFirstMinute : {false, true}) {
        SCOPED_TRACE(withinTheFirstMinute ? "within the first minute" : "after it");
        allowLogon();
        // The records of the pass before may hold chain ends of its own renewal, which would let
        // the wait below end before this log-in has finished.
        received.clear();
        logIn(kOwner, kOwnerPassword, true);
        ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) >= 3; }));
        if (!withinTheFirstMinute) advance(120);
        received.clear();
        loginHost->calls.clear();
        const size_t logInsBefore = logIns();
        inject(kProductsPath, 401);
        storage()->updateProduct("SRV_CALLER_ID", true, owner());
        ASSERT_TRUE(settle([&] { return replied(); }));
        EXPECT_EQ(receivedCount(Call::Failure), 1);
        EXPECT_EQ(errorsReceived(), std::vector<std::string>{localized("SESSION_EXPIRED")});
        EXPECT_GE(loginHost->count("hideWait"), 1);
        // The failure is heard alike in both passes; the difference is in what follows. Inside the
        // minute no log-in goes out and the session is gone. After it a wait is needed, because
        // the renewal may still be running when the receiver has already been told.
        if (withinTheFirstMinute) {
            EXPECT_EQ(logIns(), logInsBefore);
            EXPECT_FALSE(storage()->auth());
        } else {
            // The kept password logs the primary user in again, silently.
            ASSERT_TRUE(settle([&] { return logIns() > logInsBefore && storage()->auth(); }));
        }
    }
}

// MARK: - Support ticket

TEST_F(ProductChangeTest, SupportTicketGoesOutWithoutCookieAndItsTextArrivesEscaped) {
    // The message holds text that could break the document: characters XML reserves, the
    // template's own placeholder %@, which must not be filled a second time, and the sequence ]]>,
    // which XML forbids in plain text.
    const std::string message = "Bill <too high> & \"wrong\" isn't it? %@ ]]>";
    auto ticket = SupportTicketTemplate::ticketWithValues({"support@example.net", "BILLING", "INVOICE", "Ann <A>",
                                                           "ann@example.net", "4520000001", message, "Varko DK",
                                                           "Linux 7.1", "4.2.0", "Phone"});
    ASSERT_TRUE(ticket);
    storage()->sendSupportTicket(*ticket);  // nobody logged in
    EXPECT_EQ(loginHost->calls, std::vector<std::string>{"wait:" + localized("SEND_WAIT")});
    ASSERT_TRUE(settle([&] { return replied(); }));

    auto sent = requestsOf(kTicketPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    // The request carries nothing of a session, neither cookie nor number header, so it can be
    // sent by someone who is unable to log in.
    EXPECT_FALSE(sent[0].header("Cookie"));
    EXPECT_FALSE(sent[0].header("STS-MSISDN"));
    // The common JSON type with the XML type added after it.
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json, application/xml");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, (Value{{"TicketId", "T-0001"}, {"Status", "RECEIVED"}}));
    EXPECT_EQ(loginHost->calls.back(), "hideWait");

    // What the back end received reads back as the same texts.
    ASSERT_EQ(backEnd->supportTickets().size(), 1u);
    auto document = platform::XMLDocument::parse(backEnd->supportTickets()[0]);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->root().firstChild("Message").text(), message);
    EXPECT_EQ(document->root().firstChild("Customer").firstChild("Name").text(), "Ann <A>");
    EXPECT_EQ(document->root().firstChild("Client").firstChild("DeviceModel").text(), "Phone");
}

TEST_F(ProductChangeTest, SupportTicketFailureReachesTheReceiver) {
    inject(kTicketPath, 500);
    // Eleven values, as many as in the ticket above; fill() answers nothing when the counts
    // differ, and the dereference relies on there being a ticket.
    storage()->sendSupportTicket(*SupportTicketTemplate::ticketWithValues(std::vector<std::string>(11, "x")));
    ASSERT_TRUE(settle([&] { return replied(); }));
    EXPECT_EQ(errorsReceived(), std::vector<std::string>{localized("SERVER_ERROR")});
    EXPECT_GE(loginHost->count("hideWait"), 1);
}

// A 401 or 403 here says nothing about the session, as the ticket request carries no cookie. So,
// unlike a product change answered 401, it must neither end nor renew the session, nor stop a load
// in progress.
TEST_F(ProductChangeTest, ARefusedSupportTicketIsToldAndLeavesTheSessionAndRunningLoadsAlone) {
    logInOwner();
    for (int status : {401, 403}) {
        received.clear();
        inject(kTicketPath, status);
        // A number's load runs meanwhile, and goes on to its end.
        storage()->loadUsageInfoWithMSISDN(kOwner, false, true);
        storage()->sendSupportTicket(*SupportTicketTemplate::ticketWithValues(std::vector<std::string>(11, "x")));
        ASSERT_TRUE(settle([&] { return replied() && receivedCount(Call::ChainEnded) == 1; })) << status;
        EXPECT_EQ(errorsReceived(), std::vector<std::string>{localized(DataStorage::kRequestRefusedKey)}) << status;
        EXPECT_EQ(receivedCount(Call::NotLoaded), 0) << status;
        EXPECT_TRUE(storage()->auth()) << status;
    }
    // The calls are not cleared between the passes, so these two counts cover both statuses.
    EXPECT_EQ(loginHost->count("alert:"), 0);
    EXPECT_EQ(loginHost->count("error:"), 0);
}

// The number of values must equal the number of placeholders: two values for one %@, or one value
// for two, give nothing. In the first check the inserted %@ stays as it is, which shows that
// filled-in text is not searched again.
TEST(SupportTicketTemplateTest, FillsEveryPlaceholderInOrderOrNothing) {
    EXPECT_EQ(SupportTicketTemplate::fill("<a>%@</a><b>%@</b>", {"1 & 2", "%@"}), "<a>1 &amp; 2</a><b>%@</b>");
    EXPECT_EQ(SupportTicketTemplate::fill("<a>%@</a>", {"x", "y"}), std::nullopt);
    EXPECT_EQ(SupportTicketTemplate::fill("<a>%@</a>%@", {"x"}), std::nullopt);
    // XML 1.0 has no way to write the control character 1, so it becomes U+FFFD, whose UTF-8 bytes
    // are EF BF BD. The literals are split before the b because a hex escape takes every hex digit
    // that follows: \x01b would be the single character 0x1B.
    EXPECT_EQ(SupportTicketTemplate::escapedText("a\x01"
                                                 "b'"),
              "a\xEF\xBF\xBD"
              "b&apos;");
}

// MARK: - Graph data

TEST_F(ProductChangeTest, GraphDataSendsTheServicesInOrderAndKeepsOneGroupPerGraph) {
    logInOwner();
    std::vector<std::shared_ptr<GraphDataGroup>> groups;
    auto collect = [&](const std::shared_ptr<GraphDataGroup>& group) { groups.push_back(group); };

    // The ids are not in alphabetical order, so sorting them on the way would show in the query
    // below, where serviceId is repeated once per id.
    storage()->loadGraphDataWithMSISDN(kOwner, {"SRV_B", "PP_MAX50", "SRV_C"}, "BYTE", collect);
    EXPECT_TRUE(groups.empty());  // later, on the main loop
    ASSERT_TRUE(settle([&] { return groups.size() == 1; }));
    auto sent = requestsOf(kGraphPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "msisdn=4520000001&unit=BYTE&serviceId=SRV_B&serviceId=PP_MAX50&serviceId=SRV_C");
    EXPECT_EQ(groups[0]->msisdn(), kOwner);
    EXPECT_FALSE(groups[0]->dataPoints().empty());

    // With no ids the parameter is left out altogether, not sent empty.
    storage()->loadGraphDataWithMSISDN(kOwner, {}, "BYTE", collect);
    ASSERT_TRUE(settle([&] { return groups.size() == 2; }));
    EXPECT_EQ(requestsOf(kGraphPath).back().queryValue("serviceId"), std::nullopt);
    EXPECT_EQ(owner()->graphDataGroups().size(), 1u);  // the same graph again replaces the stored one
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(loginHost->calls.empty());  // no overlay, no event
}

TEST_F(ProductChangeTest, EmptyOrFailedGraphDataIsSilent) {
    logInOwner();
    int calls = 0;
    auto count = [&](const std::shared_ptr<GraphDataGroup>&) { ++calls; };
    storage()->loadGraphDataWithMSISDN("4520000002", {"SRV_A"}, "BYTE", count);  // the back end answers {}
    // A silent load gives no call to wait for, so the wait is on the request. It must be out
    // before the 500 is injected, or it could take the status meant for the second load.
    ASSERT_TRUE(settle([&] { return requestsOf(kGraphPath).size() == 1; }));
    inject(kGraphPath, 500);
    storage()->loadGraphDataWithMSISDN(kOwner, {"SRV_A"}, "BYTE", count);
    ASSERT_TRUE(settle([&] { return requestsOf(kGraphPath).size() == 2; }));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(query()->getAllEntitiesForEntity(GraphDataGroup::kEntityName).empty());
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(loginHost->calls.empty());
}

}  // namespace
