// The application against a hostile back end: for each kind of endpoint (REST JSON, XML file, picture, news
// feed) the sandbox's scripted routes (a routes.json as `selfservice-sandbox --root` reads it) answer too
// deep, too big, with a compressed bomb, with wrong types, empty, trickling one byte at a time, or with a
// redirect to another origin. Each case ends with the application running, the wait overlay gone, its store
// passing SQLite's integrity check, and what was stored before still there.
#include <gtest/gtest.h>

#include <algorithm>

#include <sqlite3.h>

#include "app/screenbase/RssFeedItemsViewController.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "app/shell/WaitView.h"
#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataModel.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/SimpleDM.h"
#include "data/Subscription.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/Reachability.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TestDriver.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"
#include "tests/support/SandboxLoginTest.h"

using namespace platform;

namespace {

// How deep the nesting of the "too deep" replies goes.
constexpr int kDeep = 100000;
// Real time runs this much faster for the network in these tests: 25 s of idle time-out become 1 s, the 5 s
// of the XML files 0.2 s, and the deadline of 60 s becomes 2.4 s, while the trickle sends a byte every 0.05 s.
constexpr double kTimeScale = 0.04;

struct Hostile {
    const char* kind;
    Value route;  // a routes-file entry without method and path
};

class HostileReplyTest : public testsupport::SandboxLoginTest<> {
protected:
    void SetUp() override {
        SandboxLoginTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(elsewhere.start());
        elsewhere.script("*", "/landing", sandbox::SandboxReply::json(Value{{"Value", "T"}, {"Name", "N"}}));
        NetworkSession::setTimeScale(kTimeScale);
        logInOwnerAndRemember();
    }
    void prepareServer() override { server.serveFiles(sourceDir() / "sandbox/demo/files"); }
    void TearDown() override {
        NetworkSession::setTimeScale(1);
        settle();
        elsewhere.stop();
        SandboxLoginTest::TearDown();
    }

    // The owner logs in through the log-in screen: the store then holds three numbers and the settings.
    void logInOwnerAndRemember() {
        allowLogon();
        TestDriver driver;
        logIn(driver, *pushLogin(), "4520000001", "demo-owner-1");
        ASSERT_TRUE(runUntil([&] { return host->viewControllers().size() == 1; }, 30));
        settle();
        for (auto& subscription : EntitiesAggregator::shared()->subscriptions())
            storedNames.emplace_back(subscription->msisdn().value_or(""), subscription->Name().value_or(""));
        ASSERT_EQ(storedNames.size(), 3u);
    }

    // Until no transfer runs and every download has delivered (a finished transfer posts its outcome to the
    // main loop a moment after it stops counting as active).
    void settle() {
        runUntil(
            [] {
                return NetworkSession::shared()->activeTransferCount() == 0 &&
                       RunLoop::main().pendingTaskCount() == 0 && SimpleDM::downloadsUnderWay() == 0;
            },
            30);
        WorkQueue::global().waitUntilIdle();
        runUntilIdle();
    }

    // The scripted reply, written as a routes file and read as `selfservice-sandbox --root` reads it.
    void serve(const std::string& method, const std::string& path, Value route) {
        route["method"] = method;
        route["path"] = path;
        const auto folder = home() / "hostile";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(writeFileAtomically(folder / "routes.json", Value{{"routes", Value::array({route})}}.dump()));
        server.clearScripts();
        std::string error;
        ASSERT_TRUE(server.loadRoutes(folder / "routes.json", &error)) << error;
    }

    // Every kind of hostile reply, shaped like a reply of `valid` (a text) for the trickle.
    std::vector<Hostile> hostileReplies(const std::string& contentType, const std::string& deepOpen,
                                        const std::string& deepClose, size_t limit, const std::string& valid,
                                        const std::string& wrongTypes) const {
        std::string deep;
        deep.reserve((deepOpen.size() + deepClose.size()) * kDeep);
        for (int i = 0; i < kDeep; ++i) deep += deepOpen;
        for (int i = 0; i < kDeep; ++i) deep += deepClose;
        const std::string piece(64 * 1024, ' ');
        return {
            {"too deep", Value{{"contentType", contentType}, {"body", deep}}},
            // A good reply padded past the limit: only the limit refuses it.
            {"too big", Value{{"contentType", contentType}, {"body", valid + std::string(limit, ' ')}}},
            // 16 MB of blanks that travel as some 16 KB of gzip, four times the largest limit.
            {"compressed bomb", Value{{"contentType", contentType}, {"body", piece}, {"repeat", 256}, {"gzip", true}}},
            {"wrong types", Value{{"contentType", contentType}, {"body", wrongTypes}}},
            {"empty", Value{{"contentType", contentType}, {"body", ""}}},
            {"slow trickle",
             Value{{"contentType", contentType}, {"body", valid + std::string(400, ' ')}, {"trickle", 0.05}}},
            {"cross-origin redirect",
             Value{{"status", 307}, {"headers", Value{{"Location", elsewhere.url("/landing")}}}}},
        };
    }

    // The application still runs, nothing waits behind the overlay, the store is whole and still holds the
    // owner's numbers and the settings.
    void expectAliveAndIntact(const std::string& what) {
        settle();
        auto wait = delegate->waitView();
        EXPECT_TRUE(!wait || !wait->superview()) << what << ": the wait overlay is still up";
        auto storage = DataStorage::sharedInstance();
        storage->saveContext();
        std::vector<std::pair<std::string, std::string>> names;
        for (auto& subscription : EntitiesAggregator::shared()->subscriptions())
            names.emplace_back(subscription->msisdn().value_or(""), subscription->Name().value_or(""));
        EXPECT_EQ(names, storedNames) << what;
        EXPECT_TRUE(storage->configurationBoolForKey("allowLogon_iOS")) << what;
        EXPECT_EQ(integrityCheck(), "ok") << what;
    }

    static std::string integrityCheck() {
        const auto path = Paths::documents() / "AppDB.sqlite";
        sqlite3* db = nullptr;
        std::string result = "cannot open";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return result;
    }

    // Taps away every alert, answering how many there were.
    size_t dismissAlerts() {
        size_t count = 0;
        TestDriver driver;
        while (!driver.alerts().empty() && count < 10) {
            auto alert = driver.topAlert();
            alert->dismissWithClickedButtonIndex(0, false);
            runUntilIdle();
            ++count;
        }
        return count;
    }

    sandbox::SandboxServer elsewhere;  // another origin
    std::vector<std::pair<std::string, std::string>> storedNames;
};

TEST_F(HostileReplyTest, RestRepliesEndTheLogInWithAnAlertAndTheFormStaysUp) {
    const std::string valid = R"({"Value":"T-9","Name":"STS_TICKET","TokenTimeoutSeconds":3600,"Accounts":[]})";
    auto cases = hostileReplies("application/json", "[", "]", ReplyLimits::kJSON, valid,
                                R"({"Value":["T"],"Name":{"a":1},"TokenTimeoutSeconds":"soon","Accounts":"none"})");
    // The list of subscriptions, reached after a good log-in, with its own wrong types and an empty account.
    struct Route {
        const char* method;
        const char* path;
    };
    for (Route route : {Route{"PUT", "/sts/dk/msisdn/authenticate"}, Route{"GET", "/b2css/dk/account/subscriptions"}}) {
        for (auto& c : cases) {
            const std::string what = std::string(route.path) + ", " + c.kind;
            serve(route.method, route.path, c.route);
            elsewhere.clearRequests();
            auto login = pushLogin();
            TestDriver driver;
            logIn(driver, *login, "4520000001", "demo-owner-1");
            ASSERT_TRUE(runUntil([&] { return !driver.alerts().empty(); }, 30)) << what << ": nobody was told";
            EXPECT_EQ(driver.topAlert()->title(), localizedString("ERROR")) << what;
            // The reply could not be used; a list of subscriptions of the wrong shape names no number.
            const bool noNumbers = std::string(route.method) == "GET" && std::string(c.kind) == "wrong types";
            EXPECT_EQ(driver.topAlert()->message(),
                      localizedString(noNumbers ? DataStorage::kNoSubscriptionsInAccountKey : "INVALID_DATA"))
                << what;
            EXPECT_EQ(host->topViewController(), login) << what;
            EXPECT_EQ(elsewhere.requestCount(), 0u) << what << ": the password left for another origin";
            dismissAlerts();
            expectAliveAndIntact(what);
            host->popViewControllerAnimated(false);
            runUntilIdle();
        }
    }
}

TEST_F(HostileReplyTest, XmlFilesFailTheLoadAndKeepTheStoredSettingsAndContent) {
    auto storage = DataStorage::sharedInstance();
    const size_t contentBefore = storage->cachedData()->Content().size();
    auto cases = hostileReplies("application/xml", "<a>", "</a>", ReplyLimits::kXMLFile,
                                "<configuration><application></application></configuration>",
                                // Lists and records where texts belong, and a stray text beside them.
                                "<configuration>text<application><allowLogon_iOS>true</allowLogon_iOS>"
                                "<showIntroGuide><a>1</a><a>2</a></showIntroGuide>"
                                "<CustomDisabledLoginMessageStartDate><x/></CustomDisabledLoginMessageStartDate>"
                                "</application></configuration>");
    auto defaults = UserDefaults::standard();
    defaults->setString("CONFIG_URL", server.url("/hostile/configuration.xml"));
    defaults->setString("CONTENT_URL", server.url("/hostile/content.xml"));
    for (auto& c : cases) {
        for (const char* file : {"/hostile/configuration.xml", "/hostile/content.xml"}) {
            const std::string what = std::string(file) + ", " + c.kind;
            serve("GET", file, c.route);
            // The other file of the pair is fine.
            server.script("GET",
                          std::string(file) == "/hostile/content.xml" ? "/hostile/configuration.xml"
                                                                      : "/hostile/content.xml",
                          sandbox::SandboxReply::text(std::string(file) == "/hostile/content.xml"
                                                          ? "<configuration><application><allowLogon_iOS>true</"
                                                            "allowLogon_iOS></application></configuration>"
                                                          : "<content><locations/></content>")
                              .withHeader("Content-Type", "application/xml"));
            std::vector<Value> results;
            auto token = std::make_shared<int>(0);
            storage->setReciver(token,
                                [&](const Value& result, DataStorage::ReceiverCall) { results.push_back(result); });
            delegate->showWaitViewWithText("LOAD_WAIT");
            storage->loadConfigurationAndContent();
            auto told = [&] {
                return std::any_of(results.begin(), results.end(), [](const Value& result) {
                    return values::string(result, "errorMessage").has_value();
                });
            };
            if (std::string(c.kind) == "wrong types") {
                ASSERT_TRUE(runUntil([&] { return !results.empty(); }, 30)) << what;
            } else {
                EXPECT_TRUE(runUntil(told, 30)) << what << ": " << Value(results).dump();
            }
            settle();
            expectAliveAndIntact(what);
            if (std::string(file) == "/hostile/configuration.xml") {
                EXPECT_EQ(storage->cachedData()->Content().size(), contentBefore) << what;
            }
            dismissAlerts();
        }
    }
}

TEST_F(HostileReplyTest, PicturesThatAreNoPicturesAreNeitherShownNorCached) {
    auto storage = DataStorage::sharedInstance();
    auto cases = hostileReplies("image/png", "<", ">", ReplyLimits::kImage, "GIF89a", "{\"not\":\"a picture\"}");
    // A picture that declares 16384 x 16384 pixels in a few dozen bytes.
    std::string bomb = Image::create(1, 1)->pngData();
    const unsigned char side[4] = {0, 0, 0x40, 0};
    bomb.replace(16, 4, reinterpret_cast<const char*>(side), 4);
    bomb.replace(20, 4, reinterpret_cast<const char*>(side), 4);
    const auto folder = home() / "hostile";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(writeFileAtomically(folder / "bomb.png", bomb));
    cases.push_back({"pixel bomb", Value{{"contentType", "image/png"}, {"bodyFile", "bomb.png"}}});
    int n = 0;
    for (auto& c : cases) {
        const std::string path = "/hostile/icon" + std::to_string(++n) + ".png";
        serve("GET", path, c.route);
        auto view = ImageView::create(Rect::make(0, 0, 40, 40));
        storage->getImage(server.url(path), view);
        settle();
        EXPECT_FALSE(storage->getCacheData(server.url(path))) << c.kind << ": cached";
        EXPECT_TRUE(!view->image() || view->image() == Image::named("loader.gif")) << c.kind;
        expectAliveAndIntact(c.kind);
    }
}

TEST_F(HostileReplyTest, FeedsThatCannotBeReadGiveNoStories) {
    auto cases = hostileReplies("application/rss+xml", "<a>", "</a>", ReplyLimits::kFeed,
                                "<rss><channel><item><title>T</title></item></channel></rss>",
                                "<rss><channel><item><title><b>1</b></title><link/><item/></item></channel></rss>");
    for (auto& c : cases) {
        serve("GET", "/hostile/feed.rss", c.route);
        auto result = RssFeedItemsViewController::downloadAndParse(server.url("/hostile/feed.rss"));
        if (std::string(c.kind) != "wrong types") {
            EXPECT_TRUE(result.stories.empty()) << c.kind;
        }
        expectAliveAndIntact(c.kind);
        dismissAlerts();
    }
}

}  // namespace
