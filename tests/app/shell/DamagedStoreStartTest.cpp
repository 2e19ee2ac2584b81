// A start over damaged store files: the application comes up, says once that its data was reset, keeps what only
// this device had and logs the last person in again with the kept password.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "app/shell/LoginViewController.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/User.h"
#include "framework/feedback/QXMarkTheSpotServerManager.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/Reachability.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/ui/TestDriver.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "tests/support/SandboxTest.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr const char* kDamagedStoreOwner = "4520000001";
constexpr int kHeldReportCount = 6;

class DamagedStoreStartTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        Reachability::shared()->setOnline(true);
        backEnd = sandbox::OperatorBackEnd::create(sourceDir() / "sandbox" / "demo");
        ASSERT_TRUE(backEnd);
        backEnd->installOn(server());
        server().serveFiles(sourceDir() / "sandbox/demo/files");
    }
    void TearDown() override {
        DataLayerHost::setCurrent(nullptr);
        SandboxTest::TearDown();
    }

    // What an earlier run left: the owner logged in with the password kept, read marks, network reports held for
    // sending and accepted ones, each store followed by filler that the damage may hit.
    void writeEarlierRun() {
        auto defaults = UserDefaults::standard();
        defaults->setString("MAIN_URL", url("/"));
        defaults->setString("CONFIG_URL", url("/brands/Varko/configuration.xml"));
        defaults->setString("CONTENT_URL", url("/brands/Varko/content.xml"));
        defaults->setString(DataStorage::kLoginKey, kDamagedStoreOwner);
        defaults->setBool(DataStorage::kSavePasswordKey, true);
        ASSERT_TRUE(defaults->synchronize());

        auto storage = DataStorage::sharedInstance();
        storage->addReadedNews(42);
        storage->addReadedNews(-7);
        auto user = EntitiesAggregator::shared()->saveUserWithUserName(kDamagedStoreOwner);
        user->setIsPasswordSaved(true);
        user->setPassword(std::string("demo-owner-1"));
        for (int i = 0; i < 400; ++i)
            storage->managedObjectContext()->insertNewObject("Cache")->setValue("Name", std::string(400, 'c'));
        ASSERT_TRUE(storage->saveContext());

        auto framework = NSManagedObjectContext_QXUtils::quarvoSharedContext();
        for (int i = 0; i < kHeldReportCount; ++i) {
            auto held = framework->insertNewObject("QXHeldIssue");
            held->setValue("report", "held report " + std::to_string(i) + std::string(300, '.'));
        }
        auto accepted = framework->insertNewObject("QXIssue");
        accepted->setValue("download_speed_kbps", 12345.0);
        accepted->setValue("issue_type", std::string("data_speed"));
        ASSERT_TRUE(framework->save());
        for (int i = 0; i < 400; ++i)
            framework->insertNewObject("QXLink")->setValue("title", std::string(400, 'l'));
        ASSERT_TRUE(framework->save());
        SecretStore::synchronize();
        SharedInstances::resetAll();  // the process ends: the stores close
    }

    static fs::path documents() { return Paths::documents(); }

    void damage(const fs::path& file, const std::function<void(std::string&)>& how) {
        auto bytes = readFile(file).value_or("");
        ASSERT_GT(bytes.size(), 100u * 1024) << file;
        how(bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    void launch() {
        Bundle::mainBundle()->setResourcePath("brand", "plist", sourceDir() / "resources/brands/Varko/brand.plist");
        SelfServiceAppDelegate::setupLanguage();
        delegate = SelfServiceAppDelegate::create();
        delegate->setEventTracker([](const std::string&, const Value&, const std::string&) {});
        auto app = Application::shared();
        app->setDelegate(delegate);
        app->launch();
    }

    static std::size_t count(ManagedObjectContext& context, const std::string& entity) {
        return context.executeFetchRequest(FetchRequest(entity)).size();
    }

    std::shared_ptr<sandbox::OperatorBackEnd> backEnd;
    std::shared_ptr<SelfServiceAppDelegate> delegate;
};

void scrambleStoreBytes(std::string& bytes, size_t offset, size_t length) {
    std::mt19937 random(11);
    for (size_t i = offset; i < offset + length && i < bytes.size(); ++i) bytes[i] = static_cast<char>(random());
}

struct Damage {
    const char* name;
    void (*damage)(std::string&);
    bool deviceRecordsReadable;
};

class DamagedStoreKindsTest : public DamagedStoreStartTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStoreKindsTest, ComesUpSaysSoKeepsWhatCanBeReadAndLogsInAgain) {
    const Damage& c = GetParam();
    writeEarlierRun();
    for (auto name : {"AppDB.sqlite", "QuarvoDB.sqlite"}) damage(documents() / name, c.damage);

    launch();
    TestDriver driver;
    // Up, with the log-in screen, and the person told in a sentence.
    ASSERT_EQ(driver.alerts().size(), 1u);
    EXPECT_EQ(driver.topAlert()->message(), localizedString("STORE_RESET_RELOADING"));
    for (auto name : {"AppDB.sqlite", "QuarvoDB.sqlite"}) {
        EXPECT_TRUE(fs::exists(documents() / (std::string(name) + ".damaged"))) << name;
        EXPECT_FALSE(fs::exists(documents() / (std::string(name) + ".damage-found"))) << name;
    }

    // What only this device had, as far as it could be read.
    auto framework = NSManagedObjectContext_QXUtils::quarvoSharedContext();
    EXPECT_EQ(count(*framework, "QXHeldIssue"), c.deviceRecordsReadable ? kHeldReportCount : 0u);
    EXPECT_EQ(count(*framework, "QXIssue"), c.deviceRecordsReadable ? 1u : 0u);
    auto storage = DataStorage::sharedInstance();
    EXPECT_EQ(storage->checkNews(42), c.deviceRecordsReadable);
    EXPECT_EQ(storage->checkNews(-7), c.deviceRecordsReadable);

    // Once the configuration is there, the kept password logs the owner in again and the numbers come back.
    driver.tapAlertButton(localizedString("OK"));
    ASSERT_TRUE(runUntil([&] { return !EntitiesAggregator::shared()->subscriptions().empty(); }, 60));
    EXPECT_TRUE(driver.alerts().empty());
    EXPECT_EQ(storage->checkNews(42), c.deviceRecordsReadable) << "the same person: the read marks stay";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedStoreKindsTest,
    ::testing::Values(Damage{"BrokenHeader", [](std::string& b) { scrambleStoreBytes(b, 0, 100); }, false},
                      Damage{"CutInHalf", [](std::string& b) { b.resize(b.size() / 2); }, true},
                      Damage{"PagesInTheMiddle",
                             [](std::string& b) {
                                 for (size_t at : {b.size() / 2, b.size() * 3 / 4})
                                     scrambleStoreBytes(b, at / 4096 * 4096, 4096);
                             },
                             true}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST_F(DamagedStoreStartTest, WithoutAKeptPasswordThePersonIsAskedToLogIn) {
    writeEarlierRun();
    UserDefaults::standard()->setBool(DataStorage::kSavePasswordKey, false);
    SecretStore::shared().remove(User::kPasswordService, kDamagedStoreOwner);
    UserDefaults::standard()->synchronize();
    SharedInstances::resetAll();
    damage(documents() / "AppDB.sqlite", [](std::string& b) { scrambleStoreBytes(b, 0, 100); });

    launch();
    TestDriver driver;
    ASSERT_EQ(driver.alerts().size(), 1u);
    EXPECT_EQ(driver.topAlert()->message(), localizedString("STORE_RESET_LOG_IN"));
    EXPECT_TRUE(fs::exists(documents() / "AppDB.sqlite.damaged"));
    EXPECT_EQ(NSManagedObjectContext_QXUtils::quarvoSharedContext()
                  ->persistentStoreCoordinator()
                  ->replacedFile()
                  .has_value(),
              false)
        << "the sound store is used as it is";
    EXPECT_EQ(QXMarkTheSpotServerManager::heldReportCount(), static_cast<std::size_t>(kHeldReportCount));
    driver.tapAlertButton(localizedString("OK"));
    EXPECT_TRUE(runUntil([] { return RunLoop::main().pendingTaskCount() == 0 &&
                                     NetworkSession::shared()->activeTransferCount() == 0; }, 30));
    EXPECT_TRUE(EntitiesAggregator::shared()->subscriptions().empty()) << "nobody is logged in without a password";

    // Told once: a later start has nothing to say.
    SharedInstances::resetAll();
    launch();
    EXPECT_TRUE(TestDriver().alerts().empty());
    EXPECT_TRUE(runUntil([] { return RunLoop::main().pendingTaskCount() == 0 &&
                                     NetworkSession::shared()->activeTransferCount() == 0; }, 30));
}

}  // namespace
