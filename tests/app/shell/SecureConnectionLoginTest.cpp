// What the log-in screen says when the connection to the back end is not secure or the server's identity
// cannot be verified: a sentence of its own, and nothing of the log-in sent.
#include "app/shell/LoginViewController.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataStorage.h"
#include "data/SSErrorClassifier.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

class SecureConnectionLoginTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        backEnd = sandbox::OperatorBackEnd::create(sourceDir() / "sandbox" / "demo");
        ASSERT_TRUE(backEnd);
        backEnd->installOn(server);
        ASSERT_TRUE(server.start());
        UserDefaults::standard()->registerDefaults(Value{{"MAIN_URL", server.baseURL() + "/"}, {"COUNTRY_CODE", "dk"}});
        Reachability::shared()->setOnline(true);
        delegate = SelfServiceAppDelegate::create();
        Application::shared()->setDelegate(delegate);
        delegate->installServices();
        host = NavigationController::create(ViewController::create());
        QuarvoCore::instance()->setHostAppViewController(host);
        window = showInKeyWindow(host);
    }
    void TearDown() override {
        server.stop();
        PlatformTest::TearDown();
    }

    void allowLogon() {
        auto storage = DataStorage::sharedInstance();
        auto configuration = storage->managedObjectContext()->insertNewObject<Configuration>(Configuration::kEntityName);
        configuration->setConfigurations(Value{{"allowLogon_iOS", true}});
        storage->cachedData()->setConfiguration(configuration);
    }

    // The demo owner logs in through the form; answers the alert's message, or "" when none came.
    std::string logInAndReadTheAlert() {
        auto login = LoginViewController::create();
        host->pushViewController(login, false);
        runUntilIdle();
        TestDriver driver;
        driver.type(login->usernameTextField(), "4520000001");
        driver.type(login->passwordTextField(), "demo-owner-1");
        driver.tap(login->loginButton());
        if (!runUntil([&] { return !TestDriver().alerts().empty(); }, 20)) return "";
        EXPECT_EQ(host->topViewController(), login);
        return TestDriver().topAlert()->message();
    }

    // The sandbox's own address with https: it speaks plain http, so no secure connection can be made.
    std::string httpsToTheSandbox(const std::string& path) {
        std::string base = server.baseURL();
        return "https" + base.substr(base.find(':')) + path;
    }

    sandbox::SandboxServer server;
    std::shared_ptr<sandbox::OperatorBackEnd> backEnd;
    std::shared_ptr<SelfServiceAppDelegate> delegate;
    std::shared_ptr<NavigationController> host;
    std::shared_ptr<Window> window;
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
