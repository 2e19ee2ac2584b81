/*
 * Runs the operator back end behind a local HTTP server and talks to it with the platform's own
 * client, to check what direct calls cannot show: escaped queries, and which of several sources
 * answers a request. The fixture puts the feedback, speed-test and operator routes and the served
 * files on one server, with faults taken from the same back end. A test sends a request and waits
 * for its reply before the next step.
 */
#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "sandbox/operator/FeedbackBackEnd.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"
#include "sandbox/server/SpeedTestRoutes.h"
#include "tests/support/PlatformTest.h"

using platform::Value;

namespace {

class OperatorServerTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        backEnd = sandbox::OperatorBackEnd::create(sourceDir() / "sandbox" / "demo");
        ASSERT_TRUE(backEnd);
        // The framework's services beside the operator's interface, their faults taken from it (as the sandbox
        // program serves them).
        auto fault = [backEnd = backEnd](const std::string& path, sandbox::SandboxReply& reply) {
            // The function holds its own share of the back end, which stays alive for as long as a
            // handler keeps the function.
            backEnd->applyFault(path, reply);
        };
        sandbox::FeedbackBackEnd::installOn(server, fault);
        sandbox::SpeedTestRoutes speedTest;
        // Gives 64 as the size whatever file is asked for, even for 256k.txt.
        speedTest.sizeForFile = [](const std::string&) { return std::optional<size_t>(64); };
        speedTest.faultFor = fault;
        speedTest.installOn(server);
        backEnd->installOn(server);
        server.serveFiles(sourceDir() / "sandbox" / "demo" / "files");
        // Served files have no route of their own that could ask for a fault, so the filter does
        // it for them.
        server.setFileReplyFilter(fault);
        ASSERT_TRUE(server.start());
    }
    // GoogleTest calls this after a failed set-up too, so stop can meet a server that was not
    // started.
    void TearDown() override {
        server.stop();
        PlatformTest::TearDown();
    }

    platform::HttpResponse send(platform::HttpRequest request) {
        // The callback shares ownership of the result, so a reply that comes after the wait was
        // given up still has a place to be written to.
        auto done = std::make_shared<std::optional<platform::HttpResponse>>();
        platform::HttpClient::create()->send(request,
                                             [done](const platform::HttpResponse& response,
                                                    const std::optional<platform::HttpError>&) { *done = response; });
        EXPECT_TRUE(runUntil([&] { return done->has_value(); }));
        return done->value_or(platform::HttpResponse{});
    }

    sandbox::SandboxServer server;
    std::shared_ptr<sandbox::OperatorBackEnd> backEnd;
};

TEST_F(OperatorServerTest, ServesTheDemoAccountsOverHTTPWithEscapedQueries) {
    platform::HttpRequest login(server.url("/sts/dk/msisdn/authenticate"), "PUT");
    login.setBody(R"({"Username":"4520000001","Password":"demo-owner-1"})");
    auto reply = send(login);
    ASSERT_EQ(reply.statusCode(), 200);
    EXPECT_EQ(reply.mimeType(), "application/json");
    const std::string ticket = Value::parse(reply.body()).value("Value", "");

    // %26 is an escaped ampersand: the query has to be split first and unescaped after, or A%26B
    // would break into "A" and a stray "B".
    platform::HttpRequest usage(
        server.url("/b2css/dk/usageinfo/graphData?msisdn=4520000001&unit=BYTE&serviceId=A%26B&serviceId=PP_MAX50"));
    usage.addHeader("Cookie", "STS_TICKET=" + ticket);
    auto graph = send(usage);
    EXPECT_EQ(graph.statusCode(), 200);
    EXPECT_EQ(Value::parse(graph.body())["Unit"], "BYTE");
    EXPECT_EQ(Value::parse(graph.body())["Name"], "Data in Denmark");
    auto recorded = server.requests().back();
    EXPECT_EQ(sandbox::OperatorBackEnd::requestFrom(recorded).queryValues("serviceId"),
              (std::vector<std::string>{"A&B", "PP_MAX50"}));

    // Scripted replies of the server win over the back end, so tests can still stage any reply.
    server.script("GET", "/b2css/dk/usageinfo/graphData", sandbox::SandboxReply::ofStatus(503));
    EXPECT_EQ(send(usage).statusCode(), 503);
}

// A fault set through the fault controls reaches the framework's services too: a speed-test file and a report
// answer its status once, then as before.
TEST_F(OperatorServerTest, AFaultForAFrameworkServiceOrAServedFileAnswersItsStatusOnce) {
    struct Case {
        std::string path;
        std::string method;
        std::string body;
        int usual;
    };
    const Case cases[] = {
        {"/quarvo/speedtest/256k.txt", "GET", "", 200},
        {"/quarvo/issues", "POST", R"({"issue": {"device_attributes": {}}})", 201},
        {"/brands/Varko/news.rss", "GET", "", 200},  // a served file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        platform::HttpRequest set(server.url(sandbox::OperatorBackEnd::kFaultsPath), "POST");
        set.setBody(Value{{"path", c.path}, {"status", 503}, {"once", true}}.dump());
        ASSERT_EQ(send(set).statusCode(), 200);
        platform::HttpRequest request(server.url(c.path), c.method);
        if (!c.body.empty()) request.setBody(c.body);
        auto failed = send(request);
        EXPECT_EQ(failed.statusCode(), 503);
        EXPECT_EQ(Value::parse(failed.body(), nullptr, false)["Error"], "Injected fault");
        // The request before used the fault up, so the same request now gets its usual status: for
        // the report, 503 and then 201.
        EXPECT_EQ(send(request).statusCode(), c.usual);
    }
}

}  // namespace
