#pragma once
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/look/TTAlertView.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Product.h"
#include "data/Subscription.h"
#include "data/XMLReader.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/Reachability.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"
#include "tests/platform/ui/UITestSupport.h"

namespace accounttest {

// Stands in for the overview screen: the product change flow knows it by its class name.
class OverviewViewController : public platform::ViewController {
public:
    static std::shared_ptr<OverviewViewController> create() { return std::make_shared<OverviewViewController>(); }
    // A plain view: the real overview's interface file, registered once a screen uses its rows, is not ours.
    void loadView() override { setView(platform::View::create(platform::Rect::make(0, 0, 320, 504))); }
};

// The application delegate as the data layer's host, counting the overview rebuilds it is asked for.
class Delegate : public SelfServiceAppDelegate {
public:
    static std::shared_ptr<Delegate> create() { return std::make_shared<Delegate>(); }
    void updateOverview() override { ++overviewUpdates; }
    int overviewUpdates = 0;
};

}  // namespace accounttest

// The account screens against the sandbox's operator back end, with the application delegate installed
// (wait overlay, alert queue, analytics recorded) and a navigation controller in the key window.
class AccountTest : public testsupport::PlatformTest {
protected:
    static constexpr const char* kOwner = "4520000001";
    static constexpr const char* kOwnerPassword = "demo-owner-1";

    void SetUp() override {
        PlatformTest::SetUp();
        backEnd = sandbox::OperatorBackEnd::create(sourceDir() / "sandbox" / "demo");
        ASSERT_TRUE(backEnd);
        backEnd->installOn(server);
        ASSERT_TRUE(server.start());
        platform::UserDefaults::standard()->registerDefaults(
            platform::Value{{"MAIN_URL", server.baseURL() + "/"}, {"COUNTRY_CODE", "dk"}});
        platform::Reachability::shared()->setOnline(true);
        delegate = accounttest::Delegate::create();
        platform::Application::shared()->setDelegate(delegate);
        delegate->installServices();
        delegate->setEventTracker([this](const std::string& event, const platform::Value& properties,
                                         const std::string&) { events.push_back(event + " " + properties.dump()); });
    }
    void TearDown() override {
        server.stop();
        PlatformTest::TearDown();
    }

    std::shared_ptr<DataStorage> storage() { return DataStorage::sharedInstance(); }
    std::shared_ptr<platform::ManagedObjectContext> context() { return storage()->managedObjectContext(); }

    void configure(platform::Value settings = platform::Value::object()) {
        settings["allowLogon_iOS"] = true;
        auto configuration = context()->insertNewObject<Configuration>(Configuration::kEntityName);
        configuration->setConfigurations(settings);
        storage()->cachedData()->setConfiguration(configuration);
    }

    void import(const std::string& xml) {
        auto reader = XMLReader::create();
        reader->setXmlString(xml);
        storage()->importContent(reader->result()["content"]);
        storage()->saveContext();
    }

    // Logs the demo owner in and waits for the whole chain (subscriptions and products stored).
    std::shared_ptr<Subscription> logIn() {
        configure();
        storage()->authenticateUser(kOwner, kOwnerPassword, true, false);
        settle([this] { return EntitiesAggregator::shared()->productWithID("SRV_CALLER_ID", kOwner) != nullptr; });
        return EntitiesAggregator::shared()->subscriptionWithMSISDN(kOwner);
    }

    // Runs until `condition` holds, then until no transfer is under way and nothing is pending.
    bool settle(const std::function<bool()>& condition) {
        const bool held = runUntil(condition);
        runUntil([] {
            return platform::NetworkSession::shared()->activeTransferCount() == 0 &&
                   platform::RunLoop::main().pendingTaskCount() == 0;
        });
        advance(1);
        runUntilIdle();
        return held;
    }

    std::shared_ptr<Product> product(const std::string& id, const std::string& active,
                                     const std::string& type = "SERVICE") {
        auto p = context()->insertNewObject<Product>(Product::kEntityName);
        p->setID(id);
        p->setName("Name of " + id);
        p->setActive(active);
        p->setType(type);
        return p;
    }
    std::shared_ptr<Subscription> subscription(const std::string& msisdn) {
        auto s = context()->insertNewObject<Subscription>(Subscription::kEntityName);
        s->setMsisdn(msisdn);
        return s;
    }

    // Shows `root` as the root of a navigation controller in the key window, with an opaque bar as the
    // application's own navigation has (its screens lie below the bar).
    std::shared_ptr<platform::NavigationController> host(std::shared_ptr<platform::ViewController> root) {
        navigation = platform::NavigationController::create(std::move(root));
        navigation->navigationBar()->setTranslucent(false);
        window = showInKeyWindow(navigation);
        runUntilIdle();
        return navigation;
    }
    void push(const std::shared_ptr<platform::ViewController>& screen) {
        navigation->pushViewController(screen, false);
        runUntilIdle();
    }

    // The custom alerts on screen, newest last.
    std::vector<std::shared_ptr<TTAlertView>> alerts() {
        std::vector<std::shared_ptr<TTAlertView>> shown;
        for (auto& view :
             platform::TestDriver(window).findAll([](platform::View& v) { return dynamic_cast<TTAlertView*>(&v); }))
            shown.push_back(std::dynamic_pointer_cast<TTAlertView>(view));
        return shown;
    }
    std::string topAlertMessage() {
        auto shown = alerts();
        return shown.empty() ? "<none>" : shown.back()->message();
    }
    // Taps a button of the newest alert and lets it fade out.
    void tapAlertButton(int index) {
        auto shown = alerts();
        ASSERT_FALSE(shown.empty());
        ASSERT_TRUE(platform::TestDriver(window).tap(shown.back()->buttonAtIndex(index)));
        advance(1);
        runUntilIdle();
    }

    // Another number's invoices, loaded in the background, whose step cannot be kept (the store file is full):
    // runs until the alert queue tells it, then lets saves succeed again. The message shown.
    std::string failAnotherChainsSave(const std::string& msisdn) {
        auto coordinator = storage()->persistentStoreCoordinator();
        coordinator->failSavesWith(SQLITE_FULL);
        storage()->loadInvoicesForMSISDN(msisdn, true);
        const bool told = runUntil([] { return !platform::TestDriver().alerts().empty(); });
        coordinator->failSavesWith(0);
        return told ? platform::TestDriver().topAlert()->message() : "<nothing told>";
    }

    size_t requestsTo(const std::string& method, const std::string& path) const {
        size_t n = 0;
        for (auto& request : server.requests()) n += request.method == method && request.path == path;
        return n;
    }

    sandbox::SandboxServer server;
    std::shared_ptr<sandbox::OperatorBackEnd> backEnd;
    std::shared_ptr<accounttest::Delegate> delegate;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<platform::Window> window;
    std::vector<std::string> events;
};
