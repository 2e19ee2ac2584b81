// https against a server with a certificate of its own: trusted for the run it is verified like any other
// (name included); without it the connection is refused before a request leaves.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/net/NetworkSession.h"
#include "sandbox/server/SandboxServer.h"
#include "tests/support/PlatformTest.h"

using platform::HttpClient;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using sandbox::SandboxReply;

namespace secure_transport_test {

namespace fs = std::filesystem;

struct SecureOutcome {
    bool done = false;
    HttpResponse response;
    std::optional<HttpError> error;
};

class SecureTransportTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        folder_ = home() / "certificates";
        fs::create_directories(folder_);
        ASSERT_TRUE(makeAuthority());
    }
    void TearDown() override {
        server_->stop();
        platform::NetworkSession::setTrustedCertificates("");
        PlatformTest::TearDown();
    }

    static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
    std::string path(const char* name) const { return (folder_ / name).string(); }

    bool makeAuthority() {
        return run(
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=test-ca"
            " -keyout '" +
            path("ca.key") + "' -out '" + path("ca.pem") + "'");
    }
    // A server certificate the authority signs for `address`.
    bool makeServerCertificate(const std::string& address) {
        std::ofstream(folder_ / "server.ext") << "subjectAltName=IP:" << address << "\nextendedKeyUsage=serverAuth\n";
        return run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=" + address +
                   " -keyout '" + path("server.key") + "' -out '" + path("server.csr") + "'") &&
               run("openssl x509 -req -days 2 -in '" + path("server.csr") + "' -CA '" + path("ca.pem") + "' -CAkey '" +
                   path("ca.key") + "' -CAcreateserial -extfile '" + path("server.ext") + "' -out '" +
                   path("server.pem") + "'");
    }
    bool startSecureServer(const std::string& certifiedAddress) {
        if (!makeServerCertificate(certifiedAddress)) return false;
        if (!server_->useCertificate(path("server.pem"), path("server.key"))) return false;
        server_->script("GET", "/info", SandboxReply::text("{\"a\":1}"));
        return server_->start();
    }

    std::shared_ptr<SecureOutcome> send(const std::string& target) {
        auto outcome = std::make_shared<SecureOutcome>();
        HttpClient::create()->send(HttpRequest(server_->url(target)),
                                   [outcome](const HttpResponse& response, const std::optional<HttpError>& error) {
                                       outcome->done = true;
                                       outcome->response = response;
                                       outcome->error = error;
                                   });
        return outcome;
    }

    std::unique_ptr<sandbox::SandboxServer> server_ = std::make_unique<sandbox::SandboxServer>();
    fs::path folder_;
};

TEST_F(SecureTransportTest, ATrustedCertificateCarriesRequestsOneAfterAnotherAndSideBySide) {
    ASSERT_TRUE(startSecureServer("127.0.0.1"));
    ASSERT_EQ(server_->baseURL().rfind("https://127.0.0.1:", 0), 0u) << server_->baseURL();
    platform::NetworkSession::setTrustedCertificates(path("ca.pem"));

    auto first = send("/info");
    ASSERT_TRUE(runUntil([&] { return first->done; }));
    ASSERT_FALSE(first->error) << first->error->description();
    EXPECT_EQ(first->response.statusCode(), 200);
    EXPECT_EQ(first->response.body(), "{\"a\":1}");

    // Enough at once to reach every network thread: each sets up its own connection, resuming the TLS session.
    std::vector<std::shared_ptr<SecureOutcome>> burst;
    for (int i = 0; i < 12; ++i) burst.push_back(send("/info"));
    ASSERT_TRUE(runUntil([&] {
        for (auto& outcome : burst)
            if (!outcome->done) return false;
        return true;
    }));
    for (auto& outcome : burst) {
        ASSERT_FALSE(outcome->error) << outcome->error->description();
        EXPECT_EQ(outcome->response.body(), "{\"a\":1}");
    }
    EXPECT_EQ(server_->requestCount(), 13u);
}

// Requests that each set up a connection to an https server (a launch's, before the server is known to carry many
// requests on one) go one to a network thread, so that a later burst finds a connection on each thread; to a plain
// http server, a launch's few requests share one thread. The threads of the lanes chosen start from the first's.
TEST_F(SecureTransportTest, NewConnectionsToAnHttpsServerAreSpreadOneToANetworkThread) {
    const size_t lanes = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);  // the session's threads
    struct Case {
        const char* what;
        bool secure;
        size_t lanesUsed;
    };
    for (const Case& c : {Case{"https", true, lanes}, Case{"plain http", false, 1}}) {
        SCOPED_TRACE(c.what);
        server_ = std::make_unique<sandbox::SandboxServer>();
        if (c.secure) {
            ASSERT_TRUE(startSecureServer("127.0.0.1"));
            platform::NetworkSession::setTrustedCertificates(path("ca.pem"));
        } else {
            server_->script("GET", "/info", SandboxReply::text("{\"a\":1}"));
            ASSERT_TRUE(server_->start());
        }
        platform::NetworkSession session;  // no connection made yet
        std::atomic<int> answered{0};
        std::set<platform::NetworkSession::TransferId> lanesUsed;
        for (int i = 0; i < 4; ++i) {
            platform::TransferCallbacks callbacks;
            callbacks.complete = [&answered](HttpResponse response, std::optional<HttpError> error) {
                if (!error && response.body() == "{\"a\":1}") ++answered;
            };
            auto started = session.start(HttpRequest(server_->url("/info")), std::move(callbacks));
            ASSERT_TRUE(std::holds_alternative<platform::NetworkSession::TransferId>(started));
            // A transfer's id carries its lane: the id modulo the most lanes (4).
            lanesUsed.insert(std::get<platform::NetworkSession::TransferId>(started) % 4);
        }
        EXPECT_EQ(lanesUsed.size(), c.lanesUsed);
        ASSERT_TRUE(runUntil([&] { return answered == 4; }));
        EXPECT_EQ(server_->requestCount(), 4u);
        server_->stop();
    }
}

TEST_F(SecureTransportTest, AnUntrustedOrMisnamedCertificateIsRefusedBeforeARequestLeaves) {
    struct Case {
        const char* what;
        const char* certifiedAddress;
        bool trustAuthority;
    };
    for (const Case& c : {Case{"the system's authorities do not know the test's", "127.0.0.1", false},
                          Case{"certified for another address", "127.0.0.2", true}}) {
        SCOPED_TRACE(c.what);
        server_ = std::make_unique<sandbox::SandboxServer>();
        ASSERT_TRUE(startSecureServer(c.certifiedAddress));
        platform::NetworkSession::setTrustedCertificates(c.trustAuthority ? path("ca.pem") : "");
        auto outcome = send("/info");
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->kind(), HttpError::Kind::SecureConnectionFailed) << outcome->error->description();
        EXPECT_EQ(outcome->response.statusCode(), 0);
        EXPECT_EQ(server_->requestCount(), 0u);
    }
}

}  // namespace secure_transport_test
