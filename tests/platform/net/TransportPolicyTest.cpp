// Where credentials and sessions may travel, and which redirects keep a secure request secure.
#include "platform/net/TransportPolicy.h"

#include "platform/net/HttpClient.h"
#include "platform/net/NetworkSession.h"
#include "tests/support/SandboxTest.h"

using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using sandbox::SandboxReply;
namespace policy = platform::transportpolicy;

namespace {

TEST(TransportPolicyTest, OnlyThisMachineCountsAsLoopback) {
    struct Case {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true},    {"LocalHost", true},  {"127.0.0.1", true},          {"127.255.10.2", true},
        {"::1", true},          {"[::1]", true},      {"127.0.0", false},           {"127.0.0.1.example", false},
        {"127.0.0.256", false}, {"128.0.0.1", false}, {"localhost.example", false}, {"10.0.0.1", false},
        {"::2", false},         {"", false},          {"127.0.0.01x", false},
    };
    for (auto& c : cases) EXPECT_EQ(policy::isLoopbackHost(c.host), c.loopback) << c.host;
}

TEST(TransportPolicyTest, CredentialsGoOverHttpsOrToThisMachineOnly) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://selfservice.operator.example/sts/dk/msisdn/authenticate", true},
        {"HTTPS://operator.example:8443/x", true},
        {"http://127.0.0.1:8642/sts/dk/msisdn/authenticate", true},
        {"http://localhost/x", true},
        {"http://[::1]:8080/x", true},
        {"http://selfservice.operator.example/sts/dk/msisdn/authenticate", false},
        {"http://192.0.2.1/x", false},
        {"http://127.0.0.1.nip.example/x", false},
        {"ftp://127.0.0.1/x", false},
        {"not an address", false},
    };
    for (auto& c : cases) EXPECT_EQ(policy::mayCarryCredentials(c.url), c.allowed) << c.url;
}

TEST(TransportPolicyTest, AnHttpsRequestIsNeverRedirectedToPlainHttp) {
    struct Case {
        const char* from;
        const char* to;
        bool followed;
    } cases[] = {
        {"https://a.example/x", "https://b.example/y", true}, {"http://a.example/x", "https://a.example/x", true},
        {"http://a.example/x", "http://b.example/y", true},   {"https://a.example/x", "http://a.example/x", false},
        {"HTTPS://a.example/x", "HTTP://a.example/x", false}, {"https://127.0.0.1/x", "http://127.0.0.1/x", false},
        {"https://a.example/x", "ftp://a.example/x", false},
    };
    for (auto& c : cases) EXPECT_EQ(policy::allowsRedirect(c.from, c.to), c.followed) << c.from << " -> " << c.to;
}

class TransportPolicySessionTest : public testsupport::SandboxTest {};

// A request with a password in its body, or a session, to another machine over plain http is refused before
// any connection is made; to the sandbox on this machine it goes, and a request without secrets is not judged.
TEST_F(TransportPolicySessionTest, ARequestWithSecretsOverPlainHttpElsewhereIsRefusedUnsent) {
    server().script("PUT", "/login", SandboxReply::text("{}").withHeader("Content-Type", "application/json"));
    enum class Secret { Password, Cookie, Authorization, None };
    struct Case {
        const char* name;
        Secret secret;
        bool elsewhere;
        bool refused;
        // Elsewhere: 192.0.2.0/24 is reserved for documentation, nothing there ever answers. An address not in the
        // form the program makes is read by libcurl instead, and judged the same.
        const char* address = "http://192.0.2.1/login";
    } cases[] = {
        {"password elsewhere", Secret::Password, true, true},
        {"cookie elsewhere", Secret::Cookie, true, true},
        {"cookie elsewhere, an address read by libcurl", Secret::Cookie, true, true, "HTTP://192.0.2.1:80/a/../login"},
        {"authorization elsewhere", Secret::Authorization, true, true},
        {"nothing secret elsewhere", Secret::None, true, false},
        {"password to this machine", Secret::Password, false, false},
        {"cookie to this machine", Secret::Cookie, false, false},
    };
    for (auto& c : cases) {
        HttpRequest request(c.elsewhere ? c.address : url("/login"), "PUT");
        request.setBody("{\"Password\":\"secret\"}");
        if (c.secret == Secret::Password) request.setCarriesCredentials(true);
        if (c.secret == Secret::Cookie) request.setHeader("Cookie", "STS=ticket");
        if (c.secret == Secret::Authorization) request.setHeader("Authorization", "Basic eDp5");
        auto refusal = platform::NetworkSession::check(request);
        EXPECT_EQ(refusal.has_value(), c.refused) << c.name;
        if (refusal) {
            EXPECT_EQ(refusal->kind(), HttpError::Kind::InsecureTransport) << c.name;
        }
        if (c.elsewhere) continue;
        server().clearRequests();
        bool done = false;
        std::optional<HttpError> error;
        platform::HttpClient::create()->send(request, [&](const HttpResponse&, const std::optional<HttpError>& e) {
            done = true;
            error = e;
        });
        ASSERT_TRUE(runUntil([&] { return done; })) << c.name;
        EXPECT_FALSE(error) << c.name;
        EXPECT_EQ(server().requestsTo("PUT", "/login").size(), 1u) << c.name;
    }

    // Refused at the start: the failure is the session's own answer, no transfer exists. (A transfer counts as
    // under way until its network thread has handed its reply on, a moment after the reply is read here.)
    ASSERT_TRUE(runUntil([] { return platform::NetworkSession::shared()->activeTransferCount() == 0; }));
    HttpRequest elsewhere("http://192.0.2.1/login", "PUT");
    elsewhere.setCarriesCredentials(true);
    auto started = platform::NetworkSession::shared()->start(elsewhere, {});
    ASSERT_TRUE(std::holds_alternative<HttpError>(started));
    EXPECT_EQ(std::get<HttpError>(started).kind(), HttpError::Kind::InsecureTransport);
    EXPECT_EQ(platform::NetworkSession::shared()->activeTransferCount(), 0u);
}

}  // namespace
