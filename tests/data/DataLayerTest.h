/*
 * Gives tests of the data layer a working surrounding: a local sandbox server with the operator
 * back end, settings that point at it, and a host that records requests made of the application.
 * SetUp builds these in order on top of PlatformTest, and TearDown stops the server before the
 * base class cleans up. Tests then reach the store through context() and insert().
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/store/ManagedObjectContext.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"
#include "tests/support/PlatformTest.h"

// A host that records what the data layer asks of the application.
class RecordingDataLayerHost : public DataLayerHost {
public:
    // One list for all kinds of call, each with a prefix such as "wait:" or "error:", so that a
    // test can also check their order.
    std::vector<std::string> calls;
    void showWaitViewWithText(const std::string& text) override { calls.push_back("wait:" + text); }
    void hideWaitView() override { calls.push_back("hideWait"); }
    void showErrorMessage(const std::string& text) override { calls.push_back("error:" + text); }
    void addStatisticEvent(const std::string& event, const platform::Value& properties) override {
        calls.push_back("event:" + event + " " + properties.dump());
    }
};

// The data layer against the sandbox's operator back end: the brand settings point at it, the network is
// reported online, and the store lives in the test's data home.
class DataLayerTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        backEnd = sandbox::OperatorBackEnd::create(sourceDir() / "sandbox" / "demo");
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(backEnd);
        backEnd->installOn(server);
        ASSERT_TRUE(server.start());
        auto defaults = platform::UserDefaults::standard();
        defaults->registerDefaults(platform::Value{{"MAIN_URL", server.baseURL() + "/"}, {"COUNTRY_CODE", "dk"}});
        platform::Reachability::shared()->setOnline(true);
        host = std::make_shared<RecordingDataLayerHost>();
        DataLayerHost::setCurrent(host);
    }

    void TearDown() override {
        server.stop();
        PlatformTest::TearDown();
    }

    std::shared_ptr<platform::ManagedObjectContext> context() {
        return DataStorage::sharedInstance()->managedObjectContext();
    }

    template <class T>
    std::shared_ptr<T> insert() {
        // The cast gives null when the model made a record of another class than T.
        return std::dynamic_pointer_cast<T>(context()->insertNewObject(T::kEntityName));
    }

    sandbox::SandboxServer server;
    std::shared_ptr<sandbox::OperatorBackEnd> backEnd;
    std::shared_ptr<RecordingDataLayerHost> host;
};
