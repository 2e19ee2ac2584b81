/*
 * Runs the downloader against a scripted local server and checks the status texts, the returned
 * bytes and the files left in the documents folder. A test scripts a reply, often through serve(),
 * then calls fetch() or start(), which build a downloader whose handler appends it to the shared
 * list of deliveries. That list grows over a whole test, so checks on its size count the earlier
 * downloads of the same test too. The reply has to be scripted before the download starts, and
 * headers stored by one fetch influence the next one under the same file name.
 */
#include "data/SimpleDM.h"
#include "data/Localized.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/Reachability.h"
#include "tests/support/SandboxTest.h"

using platform::Value;
using sandbox::SandboxReply;

namespace {

// Sent by serve() unless a test passes another date, so two default replies look unchanged to the
// downloader even when their bodies differ.
constexpr const char* kSimpleDMModified = "Sun, 01 Mar 2015 10:00:00 GMT";

class SimpleDMTest : public testsupport::SandboxTest {
protected:
    // The reachability object is shared by the whole process. A test that stops at a failed ASSERT
    // while offline would otherwise leave the next one offline.
    void SetUp() override {
        SandboxTest::SetUp();
        platform::Reachability::shared()->setOnline(true);
    }

    // A started downloader whose deliveries are appended to `delivered`.
    std::shared_ptr<SimpleDM> start(const std::string& address, const std::string& filename, double timeout = 5) {
        auto downloader = SimpleDM::create();
        downloader->setUrl(address);
        downloader->setFilename(filename);
        downloader->setTimeoutInterval(timeout);
        // Set before download(), because an offline or addressless download delivers before that
        // call returns. The list holds shared pointers, so a result stays readable after the
        // caller drops its own.
        downloader->setEventSelector([this](SimpleDM& finished) { delivered.push_back(finished.self<SimpleDM>()); });
        downloader->download();
        return downloader;
    }
    // Starts one download and waits for its result.
    std::shared_ptr<SimpleDM> fetch(const std::string& address, const std::string& filename, double timeout = 5) {
        // Counted before start(), since the delivery may already happen inside it. If the wait
        // runs out, the test goes on with the last earlier result, or with null when there is
        // none.
        size_t before = delivered.size();
        start(address, filename, timeout);
        EXPECT_TRUE(runUntil([&] { return delivered.size() > before; }));
        return delivered.empty() ? nullptr : delivered.back();
    }
    void serve(const std::string& body, int status = 200, const char* modified = kSimpleDMModified) {
        server().clearScripts();
        auto reply = SandboxReply::text(body, status);
        // A null date leaves the header out, which gives the downloader nothing to compare on the
        // next fetch.
        if (modified) reply.withHeader("Last-Modified", modified);
        server().script("GET", "/configuration.xml", reply);
    }
    static std::string cached(const std::string& name) {
        // The marker tells an absent file from one that is there but empty.
        return platform::readFile(platform::Paths::documents() / name).value_or("<missing>");
    }
    static Value success(const char* text) { return Value{{"success", text}}; }
    // The key goes through localized(), so results are compared with the displayed text and not
    // with the key.
    static Value error(const char* key) { return Value{{"errorMessage", localized(key)}}; }

    std::vector<std::shared_ptr<SimpleDM>> delivered;
};

TEST_F(SimpleDMTest, FirstDownloadStoresThenTheSameLastModifiedServesTheStoredBytes) {
    serve("<configuration>one</configuration>");
    auto first = fetch(url("/configuration.xml"), "configuration.xml");
    EXPECT_EQ(first->statuses(), success(SimpleDM::kFileUpdated));
    EXPECT_EQ(first->statusCode(), 200);
    EXPECT_EQ(cached("configuration.xml"), "<configuration>one</configuration>");
    // The reply's headers are stored beside the copy, under its name plus ".plist"; later fetches
    // depend on the date kept there.
    auto headers = platform::PropertyList::readDictionary(platform::Paths::documents() / "configuration.xml.plist");
    ASSERT_TRUE(headers);
    EXPECT_EQ(platform::values::string(*headers.value, "Last-Modified"), kSimpleDMModified);
    EXPECT_TRUE(platform::values::findCaseInsensitive(*headers.value, "Content-Length")) << headers.value->dump();

    // Same date: the stored copy, even when the server now answers with other bytes or an error status.
    serve("<configuration>changed</configuration>", 500);
    auto second = fetch(url("/configuration.xml"), "configuration.xml");
    EXPECT_EQ(second->statuses(), success(SimpleDM::kFileNotUpdated));
    EXPECT_EQ(second->responseData(), "<configuration>one</configuration>");
    // A result taken from the stored copy holds no connection when it is delivered.
    EXPECT_EQ(second->connection(), nullptr);

    // A new date: downloaded and stored again.
    serve("<configuration>two</configuration>", 200, "Mon, 02 Mar 2015 10:00:00 GMT");
    auto third = fetch(url("/configuration.xml"), "configuration.xml");
    EXPECT_EQ(third->statuses(), success(SimpleDM::kFileUpdated));
    EXPECT_EQ(cached("configuration.xml"), "<configuration>two</configuration>");
    EXPECT_EQ(SimpleDM::downloadsUnderWay(), 0u);
}

TEST_F(SimpleDMTest, ACutCacheOrAReplyWithoutDateIsDownloadedInFull) {
    serve("<configuration>full</configuration>");
    fetch(url("/configuration.xml"), "configuration.xml");
    // Leaves 9 of the 35 bytes while the stored headers still carry the matching date, so the date
    // alone must not make the copy count as current.
    ASSERT_TRUE(platform::writeFileAtomically(platform::Paths::documents() / "configuration.xml", "<configur"));
    EXPECT_EQ(fetch(url("/configuration.xml"), "configuration.xml")->statuses(), success(SimpleDM::kFileUpdated));
    EXPECT_EQ(cached("configuration.xml"), "<configuration>full</configuration>");

    // A copy emptied by a power cut, its headers without a length: downloaded in full too.
    ASSERT_TRUE(platform::writeFileAtomically(platform::Paths::documents() / "configuration.xml", ""));
    // With no stored length to compare against, the emptiness of the file itself has to force the
    // download.
    ASSERT_TRUE(platform::PropertyList::writeFile(platform::Paths::documents() / "configuration.xml.plist",
                                                  Value{{"Last-Modified", kSimpleDMModified}}));
    EXPECT_EQ(fetch(url("/configuration.xml"), "configuration.xml")->statuses(), success(SimpleDM::kFileUpdated));
    EXPECT_EQ(cached("configuration.xml"), "<configuration>full</configuration>");

    // The first fetch meets headers stored with a date, the second those of an undated reply.
    // Neither may be answered from the stored copy.
    serve("<configuration>undated</configuration>", 200, nullptr);
    EXPECT_EQ(fetch(url("/configuration.xml"), "configuration.xml")->statuses(), success(SimpleDM::kFileUpdated));
    EXPECT_EQ(fetch(url("/configuration.xml"), "configuration.xml")->statuses(), success(SimpleDM::kFileUpdated));
}

TEST_F(SimpleDMTest, StatusesMapToTheDownloadersOwnTextsAndKeepTheOldCopy) {
    serve("<configuration>good</configuration>", 200, nullptr);
    fetch(url("/configuration.xml"), "configuration.xml");
    // A null key stands for success. Several statuses share one text: 401, 403 and 903 all give
    // INVALID_NAME_OR_PASSWORD, which is why the numeric status is checked separately.
    const std::pair<int, const char*> cases[] = {
        {204, nullptr},
        {304, "INVALID_DATA"},
        {401, "INVALID_NAME_OR_PASSWORD"},
        {403, "INVALID_NAME_OR_PASSWORD"},
        {404, "INVALID_DATA"},
        {500, "SERVER_ERROR"},
        {501, "SERVICE_UNAVALIABLE"},
        {503, "SERVICE_UNAVALIABLE"},
        {903, "INVALID_NAME_OR_PASSWORD"},
    };
    for (auto [status, key] : cases) {
        // HTTP allows no body with 204 or 304, so those two replies are scripted empty.
        serve(status == 204 || status == 304 ? "" : "failure body", status, nullptr);
        // 204 counts as a success and would store its empty body, so it gets its own file name;
        // the check after the loop needs the good copy untouched.
        auto result = fetch(url("/configuration.xml"), status == 204 ? "empty.xml" : "configuration.xml");
        EXPECT_EQ(result->statuses(), key ? error(key) : success(SimpleDM::kFileUpdated)) << status;
        EXPECT_EQ(result->statusCode(), status);
    }
    EXPECT_EQ(cached("configuration.xml"), "<configuration>good</configuration>");
}

TEST_F(SimpleDMTest, ConnectionFailuresStallsOfflineAndMissingAddresses) {
    EXPECT_EQ(fetch(refusedURL("/configuration.xml"), "configuration.xml")->statuses(), error("SERVICE_UNAVALIABLE"));

    // The reply comes after 3 seconds and the downloader waits 0.3, so the timeout ends this
    // download.
    server().script("GET", "/slow.xml", SandboxReply::text("late").withDelay(3));
    auto stalled = fetch(url("/slow.xml"), "slow.xml", 0.3);
    EXPECT_EQ(stalled->statuses(), error("SERVICE_UNAVALIABLE"));
    EXPECT_FALSE(std::filesystem::exists(platform::Paths::documents() / "slow.xml"));

    // Offline and without an address the result arrives before download() returns, and nothing is sent.
    size_t requests = server().requestCount();
    platform::Reachability::shared()->setOnline(false);
    start(url("/configuration.xml"), "configuration.xml");
    // Refused, stalled and offline make three. start() is used instead of fetch() so that no
    // waiting can hide a late delivery.
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered.back()->statuses(), error("CONNECTION_CHECK"));
    // Back online first, so that the next error can come only from the empty address.
    platform::Reachability::shared()->setOnline(true);
    start("", "configuration.xml");
    ASSERT_EQ(delivered.size(), 4u);
    EXPECT_EQ(delivered.back()->statuses(), error("BAD_LINK"));
    EXPECT_EQ(server().requestCount(), requests);
    EXPECT_EQ(SimpleDM::downloadsUnderWay(), 0u);
}

TEST_F(SimpleDMTest, DownloadsOfOneAddressJoinTheRunningOne) {
    // The delay keeps the first download running while the second one starts; without it there
    // might be nothing to join.
    server().script("GET", "/content.xml", SandboxReply::text("<content/>").withDelay(0.2));
    auto first = start(url("/content.xml"), "content.xml");
    auto second = start(url("/content.xml"), "other-name.xml");
    first.reset();  // the shared list keeps both alive
    second.reset();
    ASSERT_TRUE(runUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(delivered[0]->filename(), "content.xml");  // start order
    EXPECT_EQ(delivered[1]->filename(), "other-name.xml");
    EXPECT_EQ(delivered[1]->statuses(), success(SimpleDM::kFileUpdated));
    EXPECT_EQ(delivered[1]->responseData(), "<content/>");
    // Two downloaders and two file names, yet one request: the joined one receives the same bytes.
    EXPECT_EQ(server().requestsTo("GET", "/content.xml").size(), 1u);

    // Joining ends with the running download, so a later fetch of the same address sends a second
    // request.
    fetch(url("/content.xml"), "content.xml");
    EXPECT_EQ(server().requestsTo("GET", "/content.xml").size(), 2u);
}

TEST_F(SimpleDMTest, CacheNamesFromAddressesStayInsideAndApart) {
    // Both addresses end in pic.png but differ in host and folder, so a name built from the last
    // part alone would mix up their files.
    std::string a = SimpleDM::cacheFileNameForURL("http://one.example/img/pic.png");
    std::string b = SimpleDM::cacheFileNameForURL("http://two.example/other/pic.png?size=2");
    EXPECT_NE(a, b);
    EXPECT_EQ(a, SimpleDM::cacheFileNameForURL("http://one.example/img/pic.png"));
    // The readable ending is 8 characters long, dash included. A shorter name would make the
    // subtraction wrap and substr throw.
    EXPECT_EQ(a.substr(a.size() - 8), "-pic.png");
    for (const char* hostile : {"http://x/..", "http://x/", "http://x/AppDB.sqlite", "http://x/content.xml",
                                "http://x/configuration.xml", "http://x/a%2F..%2Fb", "http://x/..\\..\\evil"}) {
        std::string name = SimpleDM::cacheFileNameForURL(hostile);
        // Names made from addresses must pass the same check that refuses unsuitable names below;
        // otherwise such downloads would never be cached.
        EXPECT_TRUE(SimpleDM::cachePathForFileName(name)) << hostile;
        EXPECT_EQ(name.find('/'), std::string::npos) << hostile;
        EXPECT_EQ(name.find('\\'), std::string::npos) << hostile;
        for (const char* own : {"AppDB.sqlite", "content.xml", "configuration.xml", "..", ""})
            EXPECT_NE(name, own) << hostile;
    }
    // configuration.xml is not in this list: it is refused as a name derived from an address, but
    // a caller may choose it, as the tests above do.
    for (const char* refused : {"", ".", "..", "../x", "a/b", "AppDB.sqlite", "AppDB.sqlite-wal"})
        EXPECT_FALSE(SimpleDM::cachePathForFileName(refused)) << refused;

    // A downloader given a name that would leave the folder downloads but caches nothing.
    server().script("GET", "/p.png", SandboxReply::text("bytes"));
    auto result = fetch(url("/p.png"), "../escaped.png");
    EXPECT_EQ(result->statuses(), success(SimpleDM::kFileUpdated));
    EXPECT_EQ(result->responseData(), "bytes");
    // Looks one level above the documents folder, where "../escaped.png" would have landed.
    EXPECT_FALSE(std::filesystem::exists(platform::Paths::documents().parent_path() / "escaped.png"));
}

}  // namespace
