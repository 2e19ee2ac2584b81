// Empty and malformed replies on the log-in road end the chain by its failure path: the overlay goes, the
// user is told, and what the store held before stays.
#include <algorithm>

#include "data/Balance.h"
#include "data/Product.h"
#include "data/RequestFactory.h"
#include "data/SSErrorClassifier.h"
#include "data/Subscription.h"
#include "tests/data/LoginChainTest.h"

using platform::Value;
using sandbox::SandboxReply;

namespace {

// Scripts a broken reply for a step of the log-in or of a products load, then checks what the
// receiver hears, whether the overlay came down and what the store still holds. logInOwner() fills
// the store through a whole log-in and then empties the recorded calls and requests, so that a
// test sees just its own traffic. A reply has to be scripted before the call that sends its
// request, and settle() runs the loop until the outcome shows.
constexpr const char* kLoginPath = "/sts/dk/msisdn/authenticate";

class MalformedReplyTest : public LoginChainTest {
protected:
    // The owner logged in once: three numbers stored with their usage and products.
    void logInOwner() {
        allowLogon();
        logIn(kOwner, kOwnerPassword);
        // Each of the three numbers ends a chain of its own; clearing the records before the third
        // end would leave late entries for the test to count.
        ASSERT_TRUE(settle([&] { return receivedCount(Call::ChainEnded) == 3; }));
        received.clear();
        loginHost->calls.clear();
        server.clearRequests();
    }
    // The overlay was shown and is down again.
    bool overlayDown() const {
        auto& calls = loginHost->calls;
        // Walks back from the newest call to the last "wait:", then looks for "hideWait" only
        // among the calls after it. For wait:A, hideWait, wait:B that range is empty and the
        // answer is false, though a hideWait was recorded.
        auto lastWait = std::find_if(calls.rbegin(), calls.rend(), [](auto& c) { return c.rfind("wait:", 0) == 0; });
        return lastWait != calls.rend() && std::find(calls.rbegin(), lastWait, "hideWait") != lastWait;
    }
    std::string invalidData() const { return localized(SSErrorClassifier::kInvalidData); }
};

TEST_F(MalformedReplyTest, ALogInReplyWithoutATextTicketIsAFailedLogInThatChangesNothingStored) {
    logInOwner();
    auto user = query()->userWithUserName(kOwner);
    ASSERT_TRUE(user);
    const auto token = user->token();
    const auto ticket = RequestFactory::shared()->sts_tiket();
    const std::string storedTicket = DataStorage::storedTicket();

    // Each case breaks a requirement: Value must be there, be text and not be empty, Name must be
    // there because the cookie is sent as name=ticket, and both must sit in a record at the top
    // level. In "a list" only the array around a whole ticket makes it fail.
    struct Case {
        const char* name;
        SandboxReply reply;
    } cases[] = {
        {"no ticket", SandboxReply::json(Value{{"Name", "STS_TICKET"}, {"TokenTimeoutSeconds", 3600}})},
        {"a number for a ticket", SandboxReply::json(Value{{"Value", 12345}, {"Name", "STS_TICKET"}})},
        {"an empty ticket", SandboxReply::json(Value{{"Value", ""}, {"Name", "STS_TICKET"}})},
        {"no cookie name", SandboxReply::json(Value{{"Value", "T-1"}})},
        {"a list", SandboxReply::json(Value::array({Value{{"Value", "T-1"}, {"Name", "STS_TICKET"}}}))},
        {"an empty body", SandboxReply::ofStatus(200)},
    };
    for (auto& c : cases) {
        received.clear();
        loginHost->calls.clear();
        server.clearRequests();
        server.script("PUT", kLoginPath, c.reply.onlyOnce());
        logIn(kOwner, kOwnerPassword);
        ASSERT_TRUE(settle([&] { return !received.empty(); })) << c.name;
        EXPECT_EQ(errorsReceived(), std::vector<std::string>{invalidData()}) << c.name;
        EXPECT_TRUE(overlayDown()) << c.name;
        EXPECT_EQ(server.requestCount(), 1u) << c.name << ": the chain goes no further";
        EXPECT_EQ(query()->userWithUserName(kOwner)->token(), token) << c.name;
        EXPECT_EQ(RequestFactory::shared()->sts_tiket(), ticket) << c.name;
        EXPECT_EQ(DataStorage::storedTicket(), storedTicket) << c.name;
        EXPECT_EQ(query()->subscriptions().size(), 3u) << c.name;
    }
}

// Here the ticket is granted and the step after it fails, with nothing stored beforehand. A record
// in which no phone can be found counts as an account without subscriptions; a reply that is no
// record is invalid data.
TEST_F(MalformedReplyTest, AListOfSubscriptionsWithoutNumbersEndsTheLogInAndSaysWhy) {
    allowLogon();
    struct Case {
        const char* name;
        SandboxReply reply;
        const char* key;
    } cases[] = {
        {"an empty account", SandboxReply::json(Value{{"Account", Value::array()}}),
         DataStorage::kNoSubscriptionsInAccountKey},
        {"an account without phones",
         SandboxReply::json(Value{{"Account", Value::array({Value{{"AccountId", "A-1"}}})}}),
         DataStorage::kNoSubscriptionsInAccountKey},
        {"phones of the wrong type",
         SandboxReply::json(Value{{"Account", Value::array({Value{{"Phone", Value{{"x", 1}}}}})}}),
         DataStorage::kNoSubscriptionsInAccountKey},
        {"a list for a record", SandboxReply::json(Value::array({1, 2})), SSErrorClassifier::kInvalidData},
        {"an empty body", SandboxReply::ofStatus(200), SSErrorClassifier::kInvalidData},
    };
    for (auto& c : cases) {
        received.clear();
        loginHost->calls.clear();
        server.script("GET", "/b2css/dk/account/subscriptions", c.reply.onlyOnce());
        logIn(kOwner, kOwnerPassword);
        ASSERT_TRUE(settle([&] { return !received.empty(); })) << c.name;
        EXPECT_EQ(errorsReceived(), std::vector<std::string>{localized(c.key)}) << c.name;
        EXPECT_TRUE(overlayDown()) << c.name << ": \"Loading...\" does not stay up";
        EXPECT_TRUE(query()->subscriptions().empty()) << c.name;
    }
}

TEST_F(MalformedReplyTest, AnEmptyOrMalformedStepFailsItAndKeepsWhatTheNumberHad) {
    logInOwner();
    auto before = query()->subscriptionWithMSISDN(kOwner);
    ASSERT_TRUE(before && before->Name() && before->balance());
    const auto name = before->Name();
    const auto puk = before->simCardPuk();
    const size_t quotas = before->balance()->Quotas().size();
    const size_t products = before->products().size();
    // With no quotas to begin with, a step that wiped them would look the same as one that kept
    // them.
    ASSERT_GT(quotas, 0u);

    // A subscription that is nothing, or has no field, is refused: reported once per number, chain ended.
    for (auto reply :
         {SandboxReply::ofStatus(200), SandboxReply::json(Value::object()), SandboxReply::json(Value::array())}) {
        received.clear();
        loginHost->calls.clear();
        // Not limited to one use, unlike the scripts above, because the step runs for each of the
        // three numbers and all three must get the broken reply.
        server.script("GET", "/b2css/dk/subscription", reply);
        logIn(kOwner, kOwnerPassword);
        ASSERT_TRUE(settle([&] { return received.size() == 3; }));
        EXPECT_EQ(errorsReceived(), std::vector<std::string>(3, invalidData()));
        EXPECT_TRUE(overlayDown());
        auto kept = query()->subscriptionWithMSISDN(kOwner);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->Name(), name);
        EXPECT_EQ(kept->simCardPuk(), puk);
    }
    server.clearScripts();

    // Usage, invoices and products that are no record fail their step by its own rule: usage and products
    // quietly (the chain ends normally), invoices with a word; the stored usage and products stay.
    for (const char* path : {"/b2css/dk/usageinfo", "/b2css/dk/invoices", "/b2css/dk/products/cms"}) {
        received.clear();
        loginHost->calls.clear();
        server.clearScripts();
        // The body is well-formed JSON with the right type, so it is turned down for being an
        // array instead of a record.
        server.script("GET", path, SandboxReply::text("[1, 2, 3]").withHeader("Content-Type", "application/json"));
        logIn(kOwner, kOwnerPassword);
        ASSERT_TRUE(settle([&] { return received.size() == 3; })) << path;
        // Three entries arrive for every path, one per number; what differs is whether they are
        // errors (invoices) or normal chain ends (usage and products).
        const bool told = std::string(path) == "/b2css/dk/invoices";
        EXPECT_EQ(errorsReceived().size(), told ? 3u : 0u) << path;
        EXPECT_TRUE(overlayDown()) << path;
        auto kept = query()->subscriptionWithMSISDN(kOwner);
        EXPECT_EQ(kept->balance()->Quotas().size(), quotas) << path;
        EXPECT_EQ(kept->products().size(), products) << path;
    }
}

// A products reply that names a product twice keeps one record of it, with the later record's fields at the later
// place; the refresh after it keeps the same records.
TEST_F(MalformedReplyTest, AProductNamedTwiceInOneReplyIsOneRecordWithTheLaterFields) {
    logInOwner();
    const Value products = Value::array({Value{{"@id", "P-1"}, {"Name", "First"}, {"Active", "true"}},
                                         Value{{"@id", "P-2"}, {"Name", "Other"}, {"Active", "false"}},
                                         Value{{"@id", "P-1"}, {"Name", "Again"}, {"Active", "false"}},
                                         Value{{"Name", "No id"}}, Value{{"Name", "No id either"}}});
    server.script("GET", "/b2css/dk/products/cms", SandboxReply::json(Value{{"Product", products}}));
    auto stored = [&] {
        std::vector<std::string> rows;
        for (auto& product : query()->subscriptionWithMSISDN(kOwner)->products())
            rows.push_back(product->ID().value_or("-") + "|" + product->name().value_or("") + "|" +
                           product->active().value_or("") + "|" + std::to_string(product->sortIndex().value_or(0)));
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // The last field is four times the one-based place in the reply: P-2 is second and gets 8,
    // while P-1 takes its later place, the third, and gets 12 instead of 4. The two without an id
    // are not merged and get 16 and 20. Products stored by the log-in must be gone, as only these
    // rows match.
    const std::vector<std::string> expected{"-|No id either||20", "-|No id||16", "P-1|Again|false|12",
                                            "P-2|Other|false|8"};
    // The second load meets the records of the first. The two without an id cannot be matched by
    // it, so adding instead of replacing would show as six rows.
    for (int load = 1; load <= 2; ++load) {
        const int updated = subscriptionsUpdated;
        storage()->loadAllProductsWithMSISDN(kOwner, true);
        ASSERT_TRUE(settle([&] { return subscriptionsUpdated == updated + 1; })) << load;
        EXPECT_EQ(errorsReceived().size(), 0u) << load;
        EXPECT_EQ(stored(), expected) << load;
        EXPECT_EQ(query()->productWithID("P-1", kOwner)->name(), std::optional<std::string>("Again")) << load;
    }
}

}  // namespace
