/*
 * Calls the operator back end's request handler directly, with no server or network between, and
 * checks the replies against the demo folder's accounts. A test usually logs in, gets a ticket and
 * passes it with later requests, as the ticket decides which numbers can be reached. The fixture
 * creates a back end for each test, and the steps within a test build on its state: product
 * changes, added owners, faults. Tests of dates move the fixture's clock and compare the replies
 * with fixed days.
 */
#include "sandbox/operator/OperatorBackEnd.h"
#include "tests/support/PlatformTest.h"

using namespace sandbox;
using platform::Value;

namespace {

class OperatorBackEndTest : public testsupport::PlatformTest {
protected:
    // A back end that cannot be created ends the set-up with a fatal failure; GoogleTest then
    // skips the test's body, so the tests use backEnd without checking it.
    void SetUp() override {
        PlatformTest::SetUp();
        backEnd = OperatorBackEnd::create(sourceDir() / "sandbox" / "demo");
        ASSERT_TRUE(backEnd);
    }

    // The query is a list of pairs, not a map, so a name can be given more than once, as the graph
    // test does with serviceId. An empty ticket means no Cookie header at all: a request without a
    // session.
    OperatorReply send(const std::string& method, const std::string& path,
                       std::vector<std::pair<std::string, std::string>> query = {}, const std::string& body = "",
                       const std::string& ticket = "") {
        OperatorRequest request{method, path, std::move(query), {}, body};
        // The ticket comes second in the header, as in "other=1; STS_TICKET=abc", so the back end
        // has to find it by name among other cookies.
        if (!ticket.empty()) request.headers.push_back({"Cookie", "other=1; STS_TICKET=" + ticket});
        return backEnd->handle(request);
    }

    // Returns the ticket found under "Value" in the reply. A refused log-in is reported and the
    // test goes on; without that field the ticket is empty, and send then adds no cookie.
    std::string logIn(const std::string& user, const std::string& password) {
        Value body{{"Username", user}, {"Password", password}};
        auto reply = send("PUT", "/sts/dk/msisdn/authenticate", {}, body.dump());
        EXPECT_EQ(reply.status, 200) << reply.body;
        return Value::parse(reply.body).value("Value", "");
    }

    // The last argument turns off exceptions: a body that is not JSON comes back as a discarded
    // value, which the fault test looks for.
    static Value parsed(const OperatorReply& reply) { return Value::parse(reply.body, nullptr, false); }

    std::shared_ptr<OperatorBackEnd> backEnd;
};

TEST_F(OperatorBackEndTest, LogInIssuesATicketThatOpensTheOwnersNumbers) {
    auto wrong = send("PUT", "/sts/dk/msisdn/authenticate", {}, R"({"Username":"4520000001","Password":"x"})");
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(send("GET", "/b2css/dk/account/subscriptions").status, 401);

    const std::string ticket = logIn("4520000001", "demo-owner-1");
    auto all = parsed(send("GET", "/b2css/dk/account/subscriptions", {}, "", ticket));
    ASSERT_TRUE(all["Account"].is_array());
    EXPECT_EQ(all["Account"][0]["Role"], "OWNER");
    EXPECT_EQ(all["Account"][0]["Phone"].size(), 3u);

    auto subscription = send("GET", "/b2css/dk/subscription", {{"msisdn", "4520000002"}}, "", ticket);
    EXPECT_EQ(subscription.status, 200);
    EXPECT_EQ(parsed(subscription)["Payment"], "PRE");
    EXPECT_EQ(send("GET", "/b2css/dk/subscription", {{"msisdn", "4599999999"}}, "", ticket).status, 404);
    EXPECT_EQ(send("GET", "/b2css/dk/subscription", {{"msisdn", "4520000002"}}, "", "forged").status, 401);
}

TEST_F(OperatorBackEndTest, AnAddedOwnerReachesEachOfItsNumbersWithTheDemoRecordsInTurn) {
    // The numbers count up from the given first one: seven from 4529100001 end at 4529100007. The
    // repeated call must succeed as well and leave the counts below at one account and seven
    // numbers.
    ASSERT_TRUE(backEnd->addOwner("4529000000", "bench-owner", "B-1", 4529100001, 7));
    ASSERT_TRUE(backEnd->addOwner("4529000000", "bench-owner", "B-1", 4529100001, 7));  // nothing twice
    const std::string ticket = logIn("4529000000", "bench-owner");
    auto all = parsed(send("GET", "/b2css/dk/account/subscriptions", {}, "", ticket));
    ASSERT_EQ(all["Account"].size(), 1u);
    EXPECT_EQ(all["Account"][0]["Role"], "OWNER");
    ASSERT_EQ(all["Account"][0]["Phone"].size(), 7u);
    EXPECT_EQ(all["Account"][0]["Phone"][6], "4529100007");
    // The sixth number has the first demo number's records, the second the second's.
    for (auto [number, model] : {std::pair{"4529100006", "4520000001"}, std::pair{"4529100002", "4520000002"}}) {
        // The sixth number is back at the first record, so a turn is five records long. Whole
        // replies are compared, so a subscription that carried the asked number in it would
        // differ.
        auto copy = parsed(send("GET", "/b2css/dk/subscription", {{"msisdn", number}}, "", ticket));
        // The original is read with the demo owner's ticket, since the added owner gets 404 for
        // it. This second log-in has to leave the first ticket valid, as the next round of the
        // loop uses it again.
        auto original =
            parsed(send("GET", "/b2css/dk/subscription", {{"msisdn", model}}, "", logIn("4520000001", "demo-owner-1")));
        EXPECT_EQ(copy, original) << number;
    }
    EXPECT_EQ(send("GET", "/b2css/dk/subscription", {{"msisdn", "4529100008"}}, "", ticket).status, 404);
    // The demo owner's numbers are not the added owner's.
    EXPECT_EQ(send("GET", "/b2css/dk/subscription", {{"msisdn", "4520000001"}}, "", ticket).status, 404);
}

TEST_F(OperatorBackEndTest, TheSecondAccountReachesOnlyTheSharedNumber) {
    const std::string ticket = logIn("4520000003", "demo-user-2");
    auto all = parsed(send("GET", "/b2css/dk/account/subscriptions", {}, "", ticket));
    EXPECT_EQ(all["Account"][0]["Role"], "USER");
    EXPECT_EQ(all["Account"][0]["Phone"], Value::array({"4520000003"}));
    EXPECT_EQ(send("GET", "/b2css/dk/usageinfo", {{"msisdn", "4520000003"}, {"nocache", "false"}}, "", ticket).status,
              200);
    EXPECT_EQ(send("GET", "/b2css/dk/usageinfo", {{"msisdn", "4520000001"}, {"nocache", "false"}}, "", ticket).status,
              404);
}

TEST_F(OperatorBackEndTest, DemoDatesAreRelativeToToday) {
    clock().set(1'426'118'400.0);  // 2015-03-12
    const std::string ticket = logIn("4520000001", "demo-owner-1");
    auto usage = parsed(send("GET", "/b2css/dk/usageinfo", {{"msisdn", "4520000001"}}, "", ticket));
    // 19 days after the day the clock was set to; a later test moves the clock by one day and
    // expects this date to move with it.
    EXPECT_EQ(usage["Balance"][0]["NextInvoiceDate"], "2015-03-31+00:00");
    EXPECT_EQ(usage["Balance"][0]["QuotaUsage"]["Quota"][3]["ExpireDate"], "2182-01-01+00:00");
}

// Each brand is served amounts in its own currency: the euro brands in euros, the others (and a request that
// names no brand) in kroner, in the graphs and the product texts alike. A money balance's quota counts in the
// unit "CURRENCY", the account's own, which the application writes as the brand writes its other amounts.
TEST_F(OperatorBackEndTest, EachBrandIsServedItsOwnCurrency) {
    const std::string ticket = logIn("4520000001", "demo-owner-1");
    for (auto [brand, currency] : {std::pair{"Dalmor", "EUR"}, std::pair{"Ruvesa", "EUR"}, std::pair{"Varko", "DKK"},
                                   std::pair{"Varko_DK", "DKK"}, std::pair{"", "DKK"}}) {
        // Builds the request by hand because send has no place for the X-Brand header. An empty
        // brand text leaves the header out, which makes it a request that names no brand.
        auto get = [&](const std::string& path, std::vector<std::pair<std::string, std::string>> query) {
            OperatorRequest request{"GET", path, std::move(query), {{"Cookie", "STS_TICKET=" + ticket}}, ""};
            if (*brand) request.headers.push_back({"X-Brand", brand});
            return parsed(backEnd->handle(request));
        };
        auto usage = get("/b2css/dk/usageinfo", {{"msisdn", "4520000002"}});
        EXPECT_EQ(usage["Balance"][0]["QuotaUsage"]["Quota"]["Unit"], "CURRENCY") << brand;
        auto products = get("/b2css/dk/products/cms", {{"msisdn", "4520000002"}});
        EXPECT_EQ(products["Product"][1]["Name"], std::string("Top up 100 ") + currency) << brand;
        auto graph = get("/b2css/dk/usageinfo/graphData", {{"msisdn", "4520000001"}, {"serviceId", "PP_MAX50"}});
        EXPECT_EQ(graph["Currency"], currency) << brand;
        EXPECT_EQ(usage.dump().find("{{"), std::string::npos) << "every placeholder filled";
    }
}

TEST_F(OperatorBackEndTest, ProductChangesAreKeptAndCheckedAgainstTheProductList) {
    const std::string ticket = logIn("4520000001", "demo-owner-1");
    auto change = [&](const std::string& id, const std::string& active) {
        Value body{{"Product", Value::array({Value{{"@id", id}, {"Active", active}}})}};
        return send("PUT", "/b2css/dk/products", {{"msisdn", "4520000001"}}, body.dump(), ticket);
    };
    EXPECT_EQ(change("SRV_CALLER_ID", "true").status, 200);
    EXPECT_EQ(change("NO_SUCH", "true").status, 400);
    EXPECT_EQ(change("PP_MAX50", "false").status, 400);  // the price plan is not orderable
    // The change went to products and is read back from products/cms, so the two paths have to
    // share the kept state.
    auto products = parsed(send("GET", "/b2css/dk/products/cms", {{"msisdn", "4520000001"}}, "", ticket));
    for (auto& product : products["Product"])
        if (product["@id"] == "SRV_CALLER_ID") {
            EXPECT_EQ(product["Active"], "true");
        }
}

TEST_F(OperatorBackEndTest, InjectedFaultsReplaceStatusBodyAndDelay) {
    const std::string ticket = logIn("4520000001", "demo-owner-1");
    const std::vector<std::pair<std::string, std::string>> query{{"msisdn", "4520000001"}};

    backEnd->injectFault("/b2css/dk/invoices", OperatorFault{503, 0, false, std::nullopt, true});
    EXPECT_EQ(send("GET", "/b2css/dk/invoices", query, "", ticket).status, 503);
    EXPECT_EQ(send("GET", "/b2css/dk/invoices", query, "", ticket).status, 200);  // it was a one-off

    // No status is set here, so the reply keeps its 200 and what is broken is the body. The delay
    // is passed on in delaySeconds.
    Value spec{{"path", "/b2css/dk/products/cms"}, {"malformed", true}, {"delay", 1.5}};
    EXPECT_EQ(send("POST", OperatorBackEnd::kFaultsPath, {}, spec.dump()).status, 200);
    auto malformed = send("GET", "/b2css/dk/products/cms", query, "", ticket);
    EXPECT_EQ(malformed.status, 200);
    EXPECT_EQ(malformed.delaySeconds, 1.5);
    EXPECT_TRUE(parsed(malformed).is_discarded());

    EXPECT_EQ(send("DELETE", OperatorBackEnd::kFaultsPath).status, 200);
    EXPECT_FALSE(parsed(send("GET", "/b2css/dk/products/cms", query, "", ticket)).is_discarded());

    // A fault for a path the operator does not serve (the speed test's upload) is taken by the route serving it.
    Value hold{{"path", "/quarvo/speedtest/upload"}, {"delay", 4}, {"once", true}};
    EXPECT_EQ(send("POST", OperatorBackEnd::kFaultsPath, {}, hold.dump()).status, 200);
    // takeFault hands the fault over and uses it up: the first call gets the delay of 4, the
    // second gets nothing.
    auto held = backEnd->takeFault("/quarvo/speedtest/upload");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->delaySeconds, 4);
    EXPECT_FALSE(backEnd->takeFault("/quarvo/speedtest/upload"));  // it was a one-off
}

// A large owner's numbers are served from replies made once for each record they copy: a product change of the
// original or of a copy is that number's own, and the dates follow the day.
TEST_F(OperatorBackEndTest, CopiedNumbersKeepTheirOwnChangesAndDates) {
    ASSERT_TRUE(backEnd->addOwner("4529000000", "bench-owner", "B-1", 4529100001, 7));
    const std::string owner = logIn("4529000000", "bench-owner"), demo = logIn("4520000001", "demo-owner-1");
    auto callerID = [&](const std::string& number, const std::string& ticket) {
        auto products = parsed(send("GET", "/b2css/dk/products/cms", {{"msisdn", number}}, "", ticket));
        for (auto& product : products["Product"])
            if (product["@id"] == "SRV_CALLER_ID") return product["Active"].get<std::string>();
        return std::string("none");
    };
    auto change = [&](const std::string& number, const std::string& ticket, const std::string& active) {
        Value body{{"Product", Value::array({Value{{"@id", "SRV_CALLER_ID"}, {"Active", active}}})}};
        EXPECT_EQ(send("PUT", "/b2css/dk/products", {{"msisdn", number}}, body.dump(), ticket).status, 200);
    };
    // 4529100001 and 4529100006 copy 4520000001.
    const std::string before = callerID("4520000001", demo);
    ASSERT_NE(before, "none");
    // Takes the opposite of what the demo data holds, so the change shows either way: "true" gives
    // "false", and the other way round.
    const std::string other = before == "true" ? "false" : "true";
    EXPECT_EQ(callerID("4529100001", owner), before);
    change("4520000001", demo, other);
    EXPECT_EQ(callerID("4520000001", demo), other);
    EXPECT_EQ(callerID("4529100001", owner), before);
    EXPECT_EQ(callerID("4529100006", owner), before);
    // 4529100006 and 4529100001 copy the same record, so a change written to that record instead
    // of to the number would show on both.
    change("4529100006", owner, other);
    EXPECT_EQ(callerID("4529100006", owner), other);
    EXPECT_EQ(callerID("4529100001", owner), before);

    clock().set(1'426'118'400.0);  // 2015-03-12
    auto nextInvoice = [&] {
        auto usage = parsed(send("GET", "/b2css/dk/usageinfo", {{"msisdn", "4529100001"}}, "", owner));
        return usage["Balance"][0]["NextInvoiceDate"];
    };
    EXPECT_EQ(nextInvoice(), "2015-03-31+00:00");
    // One day is 86,400 seconds. The next invoice moves from 31 March to 1 April, so a reply kept
    // from the day before may not be served again.
    clock().set(1'426'118'400.0 + 86'400);
    EXPECT_EQ(nextInvoice(), "2015-04-01+00:00");
}

// The missing cookie that gives 401 for the subscriptions is accepted here. The ticket sent is a
// support report in XML, not a log-in ticket.
TEST_F(OperatorBackEndTest, SupportTicketsNeedNoSession) {
    auto reply = send("POST", "/b2css/dk/services/ticket", {}, "<ticket><text>No signal</text></ticket>");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(backEnd->supportTickets().size(), 1u);
}

}  // namespace

namespace {

TEST_F(OperatorBackEndTest, GraphDataAnswersTheGraphOfTheAskedServiceWithDailyPoints) {
    const std::string ticket = logIn("4520000001", "demo-owner-1");
    // One graph request and its expected answer. The services are sent as repeated serviceId
    // values; the points are a lower bound, so demo data with more days still passes.
    struct Case {
        const char* msisdn;
        std::vector<const char*> services;
        const char* name;  // none: an empty answer
        size_t minimumPoints;
    };
    // The second and third case belong together: OTHER alone gets nothing, but with SRV_EU_ROAM
    // beside it the number's EU graph is answered, so a service without a graph must not end the
    // search.
    const Case cases[] = {
        {"4520000001", {"PP_MAX50"}, "Data in Denmark", 62},
        {"4520000001", {"OTHER", "SRV_EU_ROAM"}, "Data in the EU", 10},
        {"4520000001", {"OTHER"}, nullptr, 0},
        {"4520000002", {"PRE_TALK"}, nullptr, 0},
        {"4520000003", {"ANY"}, "Unlimited data", 62},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.msisdn) + " " + (c.name ? c.name : "-"));
        std::vector<std::pair<std::string, std::string>> query{{"msisdn", c.msisdn}, {"unit", "BYTE"}};
        for (auto* service : c.services) query.push_back({"serviceId", service});
        auto reply = send("GET", "/b2css/dk/usageinfo/graphData", query, "", ticket);
        // A service without a graph is no error: the status is still 200 and the answer is empty.
        ASSERT_EQ(reply.status, 200);
        auto graph = parsed(reply);
        EXPECT_FALSE(graph.contains("ServiceId"));
        if (!c.name) {
            EXPECT_TRUE(graph.empty());
            continue;
        }
        EXPECT_EQ(graph["Name"], c.name);
        EXPECT_GE(graph["Points"].size(), c.minimumPoints);
        EXPECT_TRUE(graph["Points"][0]["Date"].is_string());
    }
}

}  // namespace
