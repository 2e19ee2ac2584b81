// What the log-in screen says when the connection to the back end is not secure or the server's identity
// cannot be verified: a sentence of its own, and nothing of the log-in sent.
#include "data/SSErrorClassifier.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/TestDriver.h"
#include "tests/support/SandboxLoginTest.h"

using namespace platform;

namespace {

class SecureConnectionLoginTest : public testsupport::SandboxLoginTest<> {
protected:
    // The demo owner logs in through the form; answers the alert's message, or "" when none came.
    std::string logInAndReadTheAlert() {
        auto login = pushLogin();
        TestDriver driver;
        logIn(driver, *login, "4520000001", "demo-owner-1");
        if (!runUntil([&] { return !TestDriver().alerts().empty(); }, 20)) return "";
        EXPECT_EQ(host->topViewController(), login);
        return TestDriver().topAlert()->message();
    }

    // The sandbox's own address with https: it speaks plain http, so no secure connection can be made.
    std::string httpsToTheSandbox(const std::string& path) {
        std::string base = server.baseURL();
        return "https" + base.substr(base.find(':')) + path;
    }
};

// The password goes over https only, or to this machine (the sandbox): a back end at another host over plain
// http is refused before any connection, with a sentence that says why.
TEST_F(SecureConnectionLoginTest, PlainHttpToAnotherHostIsRefusedBeforeTheLogInIsSent) {
    allowLogon();
    // 192.0.2.0/24 is reserved for documentation: nothing there answers.
    UserDefaults::standard()->setString("MAIN_URL", "http://192.0.2.1/");
    EXPECT_EQ(logInAndReadTheAlert(), localizedString(SSErrorClassifier::kInsecureConnection));
    EXPECT_NE(localizedString(SSErrorClassifier::kInsecureConnection), SSErrorClassifier::kInsecureConnection);
}

TEST_F(SecureConnectionLoginTest, AServerWhoseIdentityCannotBeVerifiedIsNamedAsSuch) {
    allowLogon();
    UserDefaults::standard()->setString("MAIN_URL", httpsToTheSandbox("/"));
    EXPECT_EQ(logInAndReadTheAlert(), localizedString(SSErrorClassifier::kServerNotVerified));
    EXPECT_NE(localizedString(SSErrorClassifier::kServerNotVerified), SSErrorClassifier::kServerNotVerified);
    EXPECT_EQ(server.requestCount(), 0u);
}

// Before any configuration is stored, log-on is refused; when that is because the configuration's server could
// not be verified, the person learns that rather than "not possible right now".
TEST_F(SecureConnectionLoginTest, ARefusedCertificateOfTheConfigurationIsTheReasonGivenAtLogIn) {
    auto storage = DataStorage::sharedInstance();
    auto defaults = UserDefaults::standard();
    defaults->setString(DataStorage::kConfigURLKey, httpsToTheSandbox("/brands/Varko/configuration.xml"));
    defaults->setString(DataStorage::kContentURLKey, server.url("/brands/Varko/content.xml"));
    storage->loadConfigurationAndContent();
    ASSERT_TRUE(runUntil([&] { return storage->configLoaded() && storage->contentLoaded(); }));
    EXPECT_EQ(logInAndReadTheAlert(), localizedString(SSErrorClassifier::kServerNotVerified));

    // Another failure of the next load keeps the plain refusal.
    defaults->setString(DataStorage::kConfigURLKey, server.url("/no-such-configuration.xml"));
    storage->loadConfigurationAndContent();
    ASSERT_TRUE(runUntil([&] { return storage->configLoaded() && storage->contentLoaded(); }));
    EXPECT_EQ(storage->logOnRefusalText(), localizedString("NOT_ALLOWED"));
}

}  // namespace
