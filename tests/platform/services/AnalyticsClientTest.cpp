/*
 * Checks what an analytics client records for each event, how many events it keeps, and when it
 * posts them. Tracking adds an event to the kept list; sending happens separately, on flush or
 * when the interval has passed. The tests move the fixture's clock by hand and then pump the run
 * loop, which carries the request and its reply. pendingEventCount tells what still waits for
 * delivery, while events is the record of what was tracked.
 */
#include "platform/services/AnalyticsClient.h"

#include "tests/support/SandboxTest.h"

namespace {

using platform::AnalyticsClient;
using platform::Value;

class AnalyticsClientTest : public testsupport::SandboxTest {};

TEST_F(AnalyticsClientTest, EventsCarrySuperPropertiesRegisteredOnce) {
    auto client = AnalyticsClient::create("token-a");
    client->registerSuperPropertiesOnce({{"App Name", "My Account"}, {"Platform", "Phone 7.1"}});
    // Once holds per name, not per call: "App Name" keeps its first value, while "Quarvo Version"
    // is new and is added.
    client->registerSuperPropertiesOnce({{"App Name", "Other"}, {"Quarvo Version", "2"}});
    client->track("App Start");
    client->track("Speed Test", {{"Platform", "own"}, {"kbps", 12}});

    ASSERT_EQ(client->events().size(), 2u);
    auto& first = client->events()[0].properties;
    EXPECT_EQ(first["App Name"], "My Account");
    EXPECT_EQ(first["Quarvo Version"], "2");
    EXPECT_EQ(first["token"], "token-a");
    EXPECT_EQ(first["distinct_id"], client->distinctId());
    EXPECT_EQ(client->events()[0].time, clock().now());
    // An event's own property wins over a super property of the same name.
    EXPECT_EQ(client->events()[1].properties["Platform"], "own");
    EXPECT_EQ(client->events()[1].properties["kbps"], 12);
}

TEST_F(AnalyticsClientTest, KeepsTheLatestEventsOnlyAndLeavesLentPropertiesAlone) {
    auto client = AnalyticsClient::create("token-a");
    const Value lent{{"kbps", 12}};
    client->track("Lent", lent);
    // The client adds properties such as the token to its event; the caller's value must not pick
    // them up or be emptied.
    EXPECT_EQ(lent, (Value{{"kbps", 12}}));
    EXPECT_EQ(client->events().back().properties["kbps"], 12);

    // The total counts "Lent" as well, so the loop from 1 brings the number of events to three
    // above the limit. The three oldest drop out ("Lent", "Event 1" and "Event 2"), which leaves
    // "Event 3" in front.
    const std::size_t total = AnalyticsClient::kMaximumKeptEvents + 3;
    for (std::size_t i = 1; i < total; ++i) client->track("Event " + std::to_string(i), Value{{"n", i}});
    ASSERT_EQ(client->events().size(), AnalyticsClient::kMaximumKeptEvents);
    EXPECT_EQ(client->events().front().name, "Event 3");
    EXPECT_EQ(client->events().back().name, "Event " + std::to_string(total - 1));
    EXPECT_EQ(client->events().back().properties["n"], total - 1);
}

TEST_F(AnalyticsClientTest, WithoutAnAddressNothingIsSent) {
    auto client = AnalyticsClient::create("token-a");
    client->track("App Start");
    client->flush();
    advance(120);
    runUntilIdle();
    // Without an address there is nowhere to deliver, so events do not pile up as pending either.
    EXPECT_EQ(client->pendingEventCount(), 0u);
    EXPECT_EQ(server().requestCount(), 0u);
}

TEST_F(AnalyticsClientTest, EventsArePostedAsJSONEveryFlushInterval) {
    server().script("POST", "/track", sandbox::SandboxReply::text("1"));
    auto client = AnalyticsClient::create("token-a", 60, url("/track"));
    client->track("App Start");
    client->track("Support", {{"From", "menu"}});
    // One second short of the 60 second interval: nothing may be sent yet. The single second added
    // below completes it.
    advance(59);
    runUntilIdle();
    EXPECT_EQ(server().requestCount(), 0u);
    advance(1);
    // Waits for both conditions, since the server can have the request before the client has dealt
    // with the reply.
    ASSERT_TRUE(runUntil([&] { return server().requestCount() == 1 && client->pendingEventCount() == 0; }));
    auto body = Value::parse(server().requests()[0].body);
    EXPECT_EQ(body["token"], "token-a");
    ASSERT_EQ(body["events"].size(), 2u);
    EXPECT_EQ(body["events"][1]["event"], "Support");
    EXPECT_EQ(body["events"][1]["properties"]["From"], "menu");
}

TEST_F(AnalyticsClientTest, UndeliveredEventsAreKeptForTheNextFlush) {
    auto client = AnalyticsClient::create("token-a", 60, refusedURL("/track"));
    client->track("One");
    client->flush();
    client->track("Two");
    // Two pending events mean that "One" was not lost with its refused post and that "Two",
    // tracked after the flush, was not swept away with it.
    ASSERT_TRUE(runUntil([&] { return client->pendingEventCount() == 2; }));
    // Give it a second chance at a server that answers.
    server().script("POST", "/track", sandbox::SandboxReply::ofStatus(500));
    auto answered = AnalyticsClient::create("token-b", 60, url("/track"));
    answered->track("Three");
    answered->flush();
    ASSERT_TRUE(runUntil([&] { return server().requestCount() == 1; }));
    // The result is not checked here; the line below does that and shows the actual count if it is
    // wrong.
    runUntil([&] { return answered->pendingEventCount() == 1; });
    EXPECT_EQ(answered->pendingEventCount(), 1u);  // a 500 is no delivery
}

TEST_F(AnalyticsClientTest, PushTokensAreKeptAsHexOnce) {
    auto client = AnalyticsClient::create("token-a");
    // The length is given explicitly because the token is raw bytes, not text. Each byte becomes
    // two lower-case digits, so 0x01 keeps its leading zero.
    client->addPushDeviceToken(std::string("\x01\xab\xff", 3));
    client->addPushDeviceToken(std::string("\x01\xab\xff", 3));
    ASSERT_EQ(client->pushDeviceTokens(), std::vector<std::string>{"01abff"});
    // An empty name must not wipe out the id the client already has.
    client->identify("");
    EXPECT_FALSE(client->distinctId().empty());
    client->identify("user-1");
    EXPECT_EQ(client->distinctId(), "user-1");
}

}  // namespace
