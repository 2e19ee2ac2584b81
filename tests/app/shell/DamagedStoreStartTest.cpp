// A start over damaged store files: the application comes up, says once that its data was reset, keeps what only
// this device had and logs the last person in again with the kept password.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>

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
#include "platform/foundation/KillPoint.h"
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
#include "tests/support/ProgramTest.h"
#include "tests/support/SandboxTest.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Written as the log-in name in the settings, as the saved user and in the SQL of the kill test,
// so the demo back end has to know it together with the password set below.
constexpr const char* kDamagedStoreOwner = "4520000001";
constexpr int kHeldReportCount = 6;

// What an earlier run left: the owner logged in with the password kept, read marks, network reports held for
// sending and accepted ones, each store followed by filler that the damage may hit.
void writeEarlierRunAgainst(const std::string& base) {
    // `base` has to end in a slash: the brand paths are appended to it directly.
    auto defaults = UserDefaults::standard();
    defaults->setString("MAIN_URL", base);
    defaults->setString("CONFIG_URL", base + "brands/Varko/configuration.xml");
    defaults->setString("CONTENT_URL", base + "brands/Varko/content.xml");
    defaults->setString(DataStorage::kLoginKey, kDamagedStoreOwner);
    defaults->setBool(DataStorage::kSavePasswordKey, true);
    // Written out at once, since the program tests start another process, which sees just what is
    // on disk.
    ASSERT_TRUE(defaults->synchronize());

    auto storage = DataStorage::sharedInstance();
    // One positive and one negative mark, so a sign lost while the records are read out would
    // show. The program tests look for the same two values in `newsHash`.
    storage->addReadedNews(42);
    storage->addReadedNews(-7);
    auto user = EntitiesAggregator::shared()->saveUserWithUserName(kDamagedStoreOwner);
    user->setIsPasswordSaved(true);
    // The password is kept in the secret store and not with the rows of AppDB.sqlite, which is why
    // damage to that store alone still allows a log-in.
    user->setPassword(std::string("demo-owner-1"));
    // 400 rows of 400 characters make at least 160,000 bytes, above the 102,400 that the damage
    // code insists on.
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
    // Saved before the filler is inserted, so that the records are in the store first and the
    // filler adds its pages after them.
    ASSERT_TRUE(framework->save());
    for (int i = 0; i < 400; ++i) framework->insertNewObject("QXLink")->setValue("title", std::string(400, 'l'));
    ASSERT_TRUE(framework->save());
    // The secrets and both stores have to be written before the reset, because what follows reads
    // them back from the files.
    SecretStore::synchronize();
    SharedInstances::resetAll();  // the process ends: the stores close
}

// Runs the application inside the test process against a sandbox server. A test calls
// writeEarlierRun(), then damage(), then launch(): the first ends by closing the stores, so the
// files can be changed before launch() opens them again.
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
        // The current host is shared by the whole process and would otherwise outlast this test.
        DataLayerHost::setCurrent(nullptr);
        SandboxTest::TearDown();
    }

    void writeEarlierRun() { writeEarlierRunAgainst(url("/")); }

    static fs::path documents() { return Paths::documents(); }

    // Reads the whole file, lets `how` change the bytes in memory and writes them back. The file
    // is truncated on opening, so a shorter result, as from the cut in half, really shortens it.
    void damage(const fs::path& file, const std::function<void(std::string&)>& how) {
        auto bytes = readFile(file).value_or("");
        // An unreadable file counts as empty and fails here. The size also shows that the rows are
        // in the main file and not waiting in SQLite's -wal file, where this damage would miss
        // them.
        ASSERT_GT(bytes.size(), 100u * 1024) << file;
        how(bytes);
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before a launch can open it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    void launch() {
        Bundle::mainBundle()->setResourcePath("brand", "plist", sourceDir() / "resources/brands/Varko/brand.plist");
        SelfServiceAppDelegate::setupLanguage();
        // As the program starts: the stores are opened first, then the application launches.
        StoreError error;
        ASSERT_TRUE(SelfServiceAppDelegate::openStores(&error)) << error.description();
        delegate = SelfServiceAppDelegate::create();
        // Events are dropped: the tracker does nothing.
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

// The generator starts from the same seed on every call, so a failure can be repeated with the
// same bytes. A range that runs past the end is clipped, and the size of `bytes` stays as it is.
void scrambleStoreBytes(std::string& bytes, size_t offset, size_t length) {
    std::mt19937 random(11);
    for (size_t i = offset; i < offset + length && i < bytes.size(); ++i) bytes[i] = static_cast<char>(random());
}

// One way to damage a store and what to expect of it. `damage` is a plain function pointer, so the
// lambdas given for it cannot capture anything.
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
    // Two stores were damaged but one alert is expected. Its text is the one for a kept password,
    // where the data is loaded again without the person logging in.
    EXPECT_EQ(driver.topAlert()->message(), localizedString("STORE_RESET_RELOADING"));
    // The damaged file stays beside the new store under its .damaged name, while the .damage-found
    // file has to be gone by the time the launch returns.
    for (auto name : {"AppDB.sqlite", "QuarvoDB.sqlite"}) {
        EXPECT_TRUE(fs::exists(documents() / (std::string(name) + ".damaged"))) << name;
        EXPECT_FALSE(fs::exists(documents() / (std::string(name) + ".damage-found"))) << name;
    }

    // What only this device had, as far as it could be read.
    auto framework = NSManagedObjectContext_QXUtils::quarvoSharedContext();
    // The unsigned zero makes the whole expression unsigned, so it compares with the size_t count
    // without mixing signs: 6 or 0 here.
    EXPECT_EQ(count(*framework, "QXHeldIssue"), c.deviceRecordsReadable ? kHeldReportCount : 0u);
    EXPECT_EQ(count(*framework, "QXIssue"), c.deviceRecordsReadable ? 1u : 0u);
    auto storage = DataStorage::sharedInstance();
    // Checked before the alert is answered and the numbers are loaded, so the marks must come from
    // the damaged copy.
    EXPECT_EQ(storage->checkNews(42), c.deviceRecordsReadable);
    EXPECT_EQ(storage->checkNews(-7), c.deviceRecordsReadable);

    // Once the configuration is there, the kept password logs the owner in again and the numbers come back.
    driver.tapAlertButton(localizedString("OK"));
    // The earlier run wrote no subscriptions, so a list that is not empty proves that the new
    // log-in worked.
    ASSERT_TRUE(runUntil([&] { return !EntitiesAggregator::shared()->subscriptions().empty(); }, 60));
    EXPECT_TRUE(driver.alerts().empty());
    EXPECT_EQ(storage->checkNews(42), c.deviceRecordsReadable) << "the same person: the read marks stay";
}

// The first 100 bytes are SQLite's file header. Cutting the file in half leaves the header whole
// but takes away pages that it counts.
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedStoreKindsTest,
                         ::testing::Values(Damage{"BrokenHeader", [](std::string& b) { scrambleStoreBytes(b, 0, 100); },
                                                  true},
                                           Damage{"CutInHalf", [](std::string& b) { b.resize(b.size() / 2); }, true},
                                           Damage{"PagesInTheMiddle",
                                                  [](std::string& b) {
                                                      // Dividing and multiplying by 4096 rounds down to
                                                      // the start of a page, for SQLite's default page
                                                      // size. In a file of 200,704 bytes (49 pages) the
                                                      // half, 100,352, becomes 98,304 and three quarters,
                                                      // 150,528, becomes 147,456, so two whole pages are
                                                      // overwritten.
                                                      for (size_t at : {b.size() / 2, b.size() * 3 / 4})
                                                          scrambleStoreBytes(b, at / 4096 * 4096, 4096);
                                                  },
                                                  true}),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST_F(DamagedStoreStartTest, WithoutAKeptPasswordThePersonIsAskedToLogIn) {
    writeEarlierRun();
    // writeEarlierRun() has closed everything, so this opens the settings anew. Both the choice to
    // keep the password and the password itself are taken away.
    UserDefaults::standard()->setBool(DataStorage::kSavePasswordKey, false);
    SecretStore::shared().remove(User::kPasswordService, kDamagedStoreOwner);
    UserDefaults::standard()->synchronize();
    // Closes what the lines above opened, so that the launch reads the changed state from disk.
    SharedInstances::resetAll();
    damage(documents() / "AppDB.sqlite", [](std::string& b) { scrambleStoreBytes(b, 0, 100); });

    launch();
    TestDriver driver;
    ASSERT_EQ(driver.alerts().size(), 1u);
    EXPECT_EQ(driver.topAlert()->message(), localizedString("STORE_RESET_LOG_IN"));
    EXPECT_TRUE(fs::exists(documents() / "AppDB.sqlite.damaged"));
    EXPECT_EQ(
        NSManagedObjectContext_QXUtils::quarvoSharedContext()->persistentStoreCoordinator()->replacedFile().has_value(),
        false)
        << "the sound store is used as it is";
    // QuarvoDB.sqlite was left undamaged here, so all six reports are expected without any reading
    // out.
    EXPECT_EQ(QXMarkTheSpotServerManager::heldReportCount(), static_cast<std::size_t>(kHeldReportCount));
    driver.tapAlertButton(localizedString("OK"));
    // Waits until no task is queued and no transfer runs. Without this the empty list checked next
    // could just mean that a log-in was still under way.
    EXPECT_TRUE(runUntil(
        [] { return RunLoop::main().pendingTaskCount() == 0 && NetworkSession::shared()->activeTransferCount() == 0; },
        30));
    EXPECT_TRUE(EntitiesAggregator::shared()->subscriptions().empty()) << "nobody is logged in without a password";

    // Told once: a later start has nothing to say.
    SharedInstances::resetAll();
    // The .damaged copy still lies beside the store at this start and must not bring the alert up
    // again.
    launch();
    EXPECT_TRUE(TestDriver().alerts().empty());
    EXPECT_TRUE(runUntil(
        [] { return RunLoop::main().pendingTaskCount() == 0 && NetworkSession::shared()->activeTransferCount() == 0; },
        30));
}

// Lost without damage to read: a secrets file that does not read as secrets (the kept password and the session go
// with it) and a store file emptied to no bytes. The person is told once, as of a damaged store.
TEST_F(DamagedStoreStartTest, ADamagedSecretsFileOrAnEmptiedStoreIsToldOnce) {
    // `lose` runs between the earlier run and the launch, while the stores are closed; `message`
    // is the key of the text expected.
    struct Case {
        const char* name;
        std::function<void()> lose;
        const char* message;
    };
    const Case cases[] = {
        {"damaged secrets file",
         [] { std::ofstream(Paths::privateFolder() / SecretStore::kFileName, std::ios::trunc) << "{\"cut short"; },
         "STORE_RESET_LOG_IN"},
        {"emptied store",
         [] {
             // SQLite may hold rows in these companion files, so they go too and the store is lost
             // completely. Removing a file that does not exist is no error here.
             for (const char* suffix : {"-wal", "-shm"})
                 fs::remove(documents() / (std::string("AppDB.sqlite") + suffix));
             // Opening with truncation and closing at once leaves a file of no bytes. SQLite takes
             // such a file for a valid empty database, so opening it gives no error that would
             // tell of the loss.
             std::ofstream(documents() / "AppDB.sqlite", std::ios::trunc);
         },
         "STORE_RESET_RELOADING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeEarlierRun();
        c.lose();
        launch();
        TestDriver driver;
        ASSERT_EQ(driver.alerts().size(), 1u);
        EXPECT_EQ(driver.topAlert()->message(), localizedString(c.message));
        driver.tapAlertButton(localizedString("OK"));
        EXPECT_TRUE(runUntil(
            [] {
                return RunLoop::main().pendingTaskCount() == 0 && NetworkSession::shared()->activeTransferCount() == 0;
            },
            30));
        // Told once: a later start has nothing to say.
        SecretStore::synchronize();
        SharedInstances::resetAll();
        launch();
        EXPECT_TRUE(TestDriver().alerts().empty());
        EXPECT_TRUE(runUntil(
            [] {
                return RunLoop::main().pendingTaskCount() == 0 && NetworkSession::shared()->activeTransferCount() == 0;
            },
            30));
        // The stores are closed before their folder is deleted, and the secrets file goes as well,
        // so the next case starts from what writeEarlierRun() writes and nothing older.
        SharedInstances::resetAll();
        fs::remove_all(documents());
        fs::remove(Paths::privateFolder() / SecretStore::kFileName);
    }
}

// The real program, started over damaged stores by its own launch: the person with a kept password ends logged in
// with every number loaded, and a start stopped while it reads the damaged copies out loses nothing.
class DamagedStoreProgramTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The sandbox comes first because its address goes into the settings of the earlier run.
        // These are written by the test process into the home folder that start() passes to the
        // program.
        base = startSandbox();
        ASSERT_FALSE(base.empty()) << "the sandbox did not start";
        writeEarlierRunAgainst(base);
        for (auto name : {"AppDB.sqlite", "QuarvoDB.sqlite"}) {
            auto file = Paths::documents() / name;
            auto bytes = readFile(file).value_or("");
            ASSERT_GT(bytes.size(), 100u * 1024) << file;
            // The same two whole pages as in the PagesInTheMiddle case: the one at the half and
            // the one at three quarters of the file.
            for (size_t at : {bytes.size() / 2, bytes.size() * 3 / 4})
                scrambleStoreBytes(bytes, at / 4096 * 4096, 4096);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        }
    }

    // `environment`: "NAME=VALUE" entries for the program.
    pid_t start(const std::string& logName, const std::vector<std::string>& environment = {}) {
        // The log serves as both output streams of the program. Each start truncates its file, so
        // a test that starts twice uses two names.
        int log = open((home() / logName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_t pid = spawn({(buildDir() / "app/selfservice").string(), "--brand", "Varko", "--home", home().string()},
                          log, log, environment);
        close(log);
        return pid;
    }
    // Sends the signal and polls for up to 60 seconds without blocking. Once the process is
    // collected, reaped() tells the fixture, as its id may then belong to another process. False
    // means that it did not end in time.
    bool stop(pid_t pid, int signal) {
        int status = 0;
        kill(pid, signal);
        const bool ended = runUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60);
        if (ended) reaped(pid);
        return ended;
    }

    // A count read by a connection of its own while the program runs; -1 when the file cannot be read.
    static long long countIn(const std::string& storeName, const std::string& sql) {
        // Stays -1 as well when the statement cannot be prepared or gives no row, for example
        // while a table is not there yet, so a caller that polls just tries again.
        long long count = -1;
        sqlite3* db = nullptr;
        const auto file = Paths::documents() / storeName;
        // Read-only, so that asking too early does not create an empty store in the program's way.
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 1000);
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
                count = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
        }
        // SQLite can hand out a connection even when opening fails, so it is closed on both paths.
        sqlite3_close_v2(db);
        return count;
    }
    static bool everyNumberLoaded() {
        // The demo owner has three subscriptions. A partial load gives a smaller number and an
        // unreadable store -1, and both keep the wait going.
        return countIn("AppDB.sqlite", "SELECT count(*) FROM Subscription WHERE productsLoaded = 1") == 3;
    }
    // Exact counts catch a record kept twice as well as a lost one. Called after the program has
    // ended, when it can no longer change the files.
    void expectTheDevicesRecords() {
        EXPECT_EQ(countIn("QuarvoDB.sqlite", "SELECT count(*) FROM QXHeldIssue"), kHeldReportCount);
        EXPECT_EQ(countIn("QuarvoDB.sqlite", "SELECT count(*) FROM QXIssue WHERE download_speed_kbps = 12345"), 1);
        EXPECT_EQ(countIn("AppDB.sqlite", "SELECT count(*) FROM News WHERE newsHash IN (42, -7)"), 2);
    }

    std::string base;
};

TEST_F(DamagedStoreProgramTest, AKeptPasswordLogsThePersonInAgainAndEveryNumberLoads) {
    pid_t app = start("app.log");
    ASSERT_GT(app, 0);
    EXPECT_TRUE(runUntil(everyNumberLoaded, 120)) << readFile(home() / "app.log").value_or("");
    EXPECT_TRUE(fs::exists(Paths::documents() / "AppDB.sqlite.damaged"));
    ASSERT_TRUE(stop(app, SIGTERM));
    expectTheDevicesRecords();
    EXPECT_FALSE(fs::exists(PersistentStoreCoordinator::unreadNotePath(Paths::documents() / "AppDB.sqlite")));
    EXPECT_FALSE(fs::exists(PersistentStoreCoordinator::unreadNotePath(Paths::documents() / "QuarvoDB.sqlite")));
}

// A start killed at each point of the replacement (KillPoint), from the damaged file going aside to the log-in
// again that brings the numbers back: the next start redoes what the killed one had not kept, or completes it, and
// nothing is lost or kept twice.
class DamagedStoreKillTest : public DamagedStoreProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedStoreKillTest, TheNextStartLosesNothingAndLogsThePersonInAgain) {
    // The variable names the point at which the program is to be killed; the test itself sends no
    // signal to this first start.
    pid_t app = start("first.log", {std::string(KillPoint::kEnvironmentVariable) + "=" + GetParam()});
    ASSERT_GT(app, 0);
    int status = 0;
    ASSERT_TRUE(runUntil([&] { return waitpid(app, &status, WNOHANG) == app; }, 120))
        << "the start never passed the point\n"
        << readFile(home() / "first.log").value_or("");
    reaped(app);
    // An ordinary exit or another signal would mean that the start failed by itself and not at the
    // chosen point.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << readFile(home() / "first.log").value_or("");

    // Started without the variable, so this run passes the same point and goes on.
    app = start("second.log");
    ASSERT_GT(app, 0);
    EXPECT_TRUE(runUntil(everyNumberLoaded, 120)) << readFile(home() / "second.log").value_or("");
    ASSERT_TRUE(stop(app, SIGTERM));
    expectTheDevicesRecords();
    // The user can come from the damaged copy and from the new log-in, and the two must end as one
    // row.
    EXPECT_EQ(countIn("AppDB.sqlite",
                      std::string("SELECT count(*) FROM User WHERE userName = '") + kDamagedStoreOwner + "'"),
              1);
    // Both stores have to be settled, whichever of them the first start was working on when it was
    // killed.
    for (auto name : {"AppDB.sqlite", "QuarvoDB.sqlite"}) {
        EXPECT_TRUE(fs::exists(PersistentStoreCoordinator::damagedCopyPath(Paths::documents() / name))) << name;
        EXPECT_FALSE(fs::exists(PersistentStoreCoordinator::unreadNotePath(Paths::documents() / name)))
            << name << ": settled";
    }
}

// These texts have to match the points that the program announces. With one that it does not
// reach, the first start would go on running and the test would fail after 120 seconds.
INSTANTIATE_TEST_SUITE_P(Points, DamagedStoreKillTest,
                         ::testing::Values("AppDB.sqlite noted", "AppDB.sqlite renamed", "AppDB.sqlite records-saved",
                                           "QuarvoDB.sqlite moved-aside", "QuarvoDB.sqlite records-saved",
                                           "log-in again due", "log-in kept"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold just letters, digits and underscores, so
                             // "AppDB.sqlite noted" becomes "AppDB_sqlite_noted". The cast is
                             // needed because std::isalnum is undefined for negative values.
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(DamagedStoreProgramTest, AStartKilledWhileItReadsTheDamagedCopiesOutLosesNothing) {
    pid_t app = start("first.log");
    ASSERT_GT(app, 0);
    // Killed as soon as a damaged file has gone aside: before, while or just after its records are read out.
    const auto copy = Paths::documents() / "AppDB.sqlite.damaged";
    // Polling catches a slightly different moment from run to run, so the checks below hold for
    // whichever step the kill interrupts.
    ASSERT_TRUE(runUntil([&] { return fs::exists(copy); }, 60)) << readFile(home() / "first.log").value_or("");
    // SIGKILL cannot be handled, so the program gets no chance to save or tidy up.
    ASSERT_TRUE(stop(app, SIGKILL));

    app = start("second.log");
    ASSERT_GT(app, 0);
    EXPECT_TRUE(runUntil(everyNumberLoaded, 120)) << readFile(home() / "second.log").value_or("");
    ASSERT_TRUE(stop(app, SIGTERM));
    expectTheDevicesRecords();
}

}  // namespace
