#pragma once
// The application's log-in in a window, against the sandbox's operator back end: the set-up that the log-in
// tests share. Header only: it needs the application's libraries, which only the programs that include it link.
#include <memory>
#include <string>

#include "app/shell/LoginViewController.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataStorage.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/net/Reachability.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/PlatformTest.h"

namespace testsupport {

// PlatformTest with the sandbox's operator back end (its demo accounts) listening at a free port, the
// application's delegate (an `AppDelegate`, made by its create()) with its services installed and pointed at
// that back end, online, and the host navigation controller over an empty root screen in a key window.
template <class AppDelegate = SelfServiceAppDelegate>
class SandboxLoginTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        backEnd = sandbox::OperatorBackEnd::create(sourceDir() / "sandbox" / "demo");
        ASSERT_TRUE(backEnd);
        backEnd->installOn(server);
        prepareServer();
        ASSERT_TRUE(server.start());
        platform::UserDefaults::standard()->registerDefaults(
            platform::Value{{"MAIN_URL", server.baseURL() + "/"}, {"COUNTRY_CODE", "dk"}});
        platform::Reachability::shared()->setOnline(true);
        delegate = AppDelegate::create();
        platform::Application::shared()->setDelegate(delegate);
        delegate->installServices();
        root = platform::ViewController::create();
        host = platform::NavigationController::create(root);
        QuarvoCore::instance()->setHostAppViewController(host);
        window = showInKeyWindow(host);
    }
    void TearDown() override {
        server.stop();
        PlatformTest::TearDown();
    }

    // Before the server starts: more routes or files for it to serve.
    virtual void prepareServer() {}

    // Stores a configuration that allows log-ins, with `settings` besides.
    void allowLogon(platform::Value settings = platform::Value::object()) {
        settings["allowLogon_iOS"] = true;
        auto storage = DataStorage::sharedInstance();
        auto configuration =
            storage->managedObjectContext()->insertNewObject<Configuration>(Configuration::kEntityName);
        configuration->setConfigurations(settings);
        storage->cachedData()->setConfiguration(configuration);
    }

    // The log-in screen pushed over the root screen, laid out.
    std::shared_ptr<LoginViewController> pushLogin() {
        auto login = LoginViewController::create();
        host->pushViewController(login, false);
        runUntilIdle();
        return login;
    }

    // Types what is given (an empty user name or password is left untyped) and taps the log-in button.
    static void logIn(platform::TestDriver& driver, LoginViewController& login, const std::string& user,
                      const std::string& password) {
        if (!user.empty()) driver.type(login.usernameTextField(), user);
        if (!password.empty()) driver.type(login.passwordTextField(), password);
        driver.tap(login.loginButton());
    }

    sandbox::SandboxServer server;
    std::shared_ptr<sandbox::OperatorBackEnd> backEnd;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::NavigationController> host;
    std::shared_ptr<platform::Window> window;
};

}  // namespace testsupport
