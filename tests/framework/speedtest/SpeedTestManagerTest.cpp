/*
 * Runs the speed-test engine without a screen and checks the sequence of transfers it chooses, the
 * speeds it reports and how a run ends. A run fetches a probe file, may fetch a second file sized
 * from the probe's speed, then uploads a small part and possibly a large one. The delegate sets
 * the rates on the manual clock, which decides the path taken; the server's request list shows
 * that path, and the fixture's vectors collect the callbacks. Cancelled, failed, instant and
 * abandoned runs are checked for callbacks that must not come.
 */
#include "framework/speedtest/SpeedTestManager.h"

#include <limits>
#include <map>
#include <set>
#include <vector>

#include "sandbox/server/SpeedTestRoutes.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/framework/speedtest/SpeedTestPacing.h"
#include "tests/support/SandboxTest.h"

namespace {

using platform::Value;

using speedtesttest::PacedDelegate;

// Holds one engine and the delegate that paces it. Tests steer a run by changing the delegate's
// rates or its onReport hook before calling start().
class SpeedTestManagerTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        frameworktest::makeMainBundle(sourceDir() / "resources", home(),
                                      {{"SPEEDTEST_DOWNLOAD_URL", url("/quarvo/speedtest")},
                                       {"SPEEDTEST_UPLOAD_URL", url("/quarvo/speedtest/upload")}});
        sandbox::SpeedTestRoutes routes;
        // Small stand-ins for the large files keep the test fast.
        routes.sizeForFile = [](const std::string& name) -> std::optional<size_t> {
            auto nominal = sandbox::SpeedTestRoutes::nominalSize(name);
            if (!nominal) return std::nullopt;
            // The probe keeps its 256 KiB because the choice of the next step depends on how long
            // it takes. The larger files shrink without changing which name the engine asks for.
            return *nominal <= 256 * 1024 ? *nominal : 64 * 1024;
        };
        routes.installOn(server());
        // Created after the bundle is in place, so the sandbox addresses are there whenever the
        // engine looks them up.
        engine = SpeedTestManager::create();
        delegate = std::make_shared<PacedDelegate>(clock());
        engine->setDelegate(delegate);
    }

    // The speeds start at -1, which no run delivers, so a 0 in a result is known to come from the
    // engine, where it means that nothing was measured.
    struct Result {
        double download = -1;
        double upload = -1;
        std::optional<SpeedTestError> error;
    };

    // Starts a run that records every callback.
    void start() {
        // The callbacks append to the fixture's vectors and clear nothing, so a second call adds
        // to what an earlier run left.
        engine->testInternetSpeed([this](double speed, const auto&) { downloadEnds.push_back(speed); },
                                  [this](double speed, const auto&) { uploadEnds.push_back(speed); },
                                  [this](double download, double upload, const std::optional<SpeedTestError>& error) {
                                      results.push_back({download, upload, error});
                                  });
    }
    // Counts the results since the vector was last emptied, not since the last start(). A
    // cancelled run adds none, so the default of 1 also fits the run that follows it.
    bool runToEnd(size_t runs = 1) {
        return runUntil([&] { return results.size() >= runs; });
    }

    // Method and path in the order the server lists them, so one comparison covers both the choice
    // of transfers and their order.
    std::vector<std::string> paths() {
        std::vector<std::string> list;
        for (auto& request : server().requests()) list.push_back(request.method + " " + request.path);
        return list;
    }

    std::shared_ptr<SpeedTestManager> engine;
    std::shared_ptr<PacedDelegate> delegate;
    std::vector<double> downloadEnds;
    std::vector<double> uploadEnds;
    std::vector<Result> results;
};

TEST(SpeedTestFileChoice, FileFollowsTheWantedSize) {
    struct Case {
        double bytes;
        std::optional<std::string> file;
    };
    // The size is rounded to whole KiB and each limit is exclusive: 7 KiB still fits 8k.txt, 8 KiB
    // moves on to 16k.txt, and 102400 KiB has no file left. The wanted size is ten seconds at the
    // probe's pace, so 262144 bytes in 0.5 s give 5242880 bytes, or 5120 KiB.
    const Case cases[] = {
        {0, "8k.txt"},
        {8 * 1024 - 513, "8k.txt"},       // 7.499 KiB rounds down
        {8 * 1024 - 512, "16k.txt"},      // 7.5 KiB rounds up to 8
        {262144.0 / 0.5 * 10, "6M.txt"},  // probe in 0.5 s: 5120 KiB
        {262144.0 / 0.4 * 10, "6M.txt"},  // 6400 KiB
        {262144.0 / 0.3 * 10, "9M.txt"},  // about 8533 KiB
        {7168.0 * 1024, "8M.txt"},
        {102399.0 * 1024, "100M.txt"},
        {102400.0 * 1024, std::nullopt},
        {1e12, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeedTestManager::fileNameWithDataSize(static_cast<float>(c.bytes)), c.file) << c.bytes;
}

TEST(SpeedTestUploadRequest, IsOneMultipartFilePart) {
    // The request is only built and not sent, so nothing has to listen at this address.
    auto request = SpeedTestManager::postRequestWithURL("http://127.0.0.1:1/up", "DATA", "smallfile.txt");
    EXPECT_EQ(request.method(), "POST");
    const std::string boundary = "---------------------------147378098314664998827466414491";
    EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    // Compared byte for byte, since servers split the body at exact delimiters: two dashes go
    // before the boundary named in the header, and the closing one has two more behind it.
    EXPECT_EQ(request.body(),
              "\r\n--" + boundary +
                  "\r\nContent-Disposition: form-data; name=\"testfile\"; filename=\"smallfile.txt\"\r\n"
                  "Content-Type: application/octet-stream\r\n\r\nDATA\r\n--" +
                  boundary + "--\r\n");
}

TEST_F(SpeedTestManagerTest, FastProbeFetchesASecondFileAndUploadsTwice) {
    start();
    ASSERT_TRUE(runToEnd());
    // At 512 KiB/s the probe takes 0.5 s, which asks for 5120 KiB and so for 6M.txt. The 16 KiB
    // upload takes about 0.16 s at 100 KiB/s, short enough for a large upload to follow.
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /quarvo/speedtest/256k.txt", "GET /quarvo/speedtest/6M.txt",
                                                 "POST /quarvo/speedtest/upload", "POST /quarvo/speedtest/upload"}));
    auto uploads = server().requestsTo("POST", "/quarvo/speedtest/upload");
    ASSERT_EQ(uploads.size(), 2u);
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    EXPECT_EQ(uploads[0].parts[0].name, "testfile");
    EXPECT_EQ(uploads[0].parts[0].filename, "smallfile.txt");
    EXPECT_EQ(uploads[0].parts[0].content.size(), 16384u);
    ASSERT_EQ(uploads[1].parts.size(), 1u);
    EXPECT_EQ(uploads[1].parts[0].filename, "largefile.txt");
    // Ten seconds at the small upload's pace is far more than the second download: the upload stops at its size.
    EXPECT_EQ(uploads[1].parts[0].content.size(), 64u * 1024);

    // The download speed is the second file's, at the paced rate (timed from its response).
    ASSERT_EQ(downloadEnds.size(), 1u);
    EXPECT_NEAR(downloadEnds[0], 512 * 1024, 512 * 1024 * 0.01);
    ASSERT_EQ(uploadEnds.size(), 1u);
    EXPECT_GT(uploadEnds[0], 90 * 1024);
    EXPECT_LT(uploadEnds[0], 110 * 1024);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].error);
    // Exact comparison is right here: the callback must hand over the same values the engine
    // keeps, not recomputed ones.
    EXPECT_EQ(results[0].download, engine->downloadingSpeed());
    EXPECT_EQ(results[0].upload, engine->uploadingSpeed());
    EXPECT_EQ(engine->downloadedDataLargeFileLength(), 0);
    EXPECT_FALSE(engine->connection());
    bool sawDownload = false, sawUpload = false;
    // The conditional yields one of the two variables itself, so the assignment marks the
    // direction of each report.
    for (auto& [bytes, download] : delegate->reports) (download ? sawDownload : sawUpload) = true;
    EXPECT_TRUE(sawDownload && sawUpload);
}

// Every transfer of a run, the upload replies included, is counted and dropped as it arrives: the engine keeps
// none of the bytes, however large the files or the replies.
TEST_F(SpeedTestManagerTest, WhatArrivesIsCountedAndNeverKept) {
    // Longer than the 256 KiB probe, so an engine that stored upload replies would have plenty to
    // keep.
    const std::string reply(300 * 1024, 'r');
    server().script("POST", "/quarvo/speedtest/upload", sandbox::SandboxReply::text(reply));
    std::vector<std::pair<std::string, bool>> transfers;  // file, whether its reply body is dropped
    std::vector<std::int64_t> uploadReplies;
    delegate->onReport = [&](SpeedTestManager& manager, bool forDownload) {
        auto connection = manager.connection();
        // A report can come when no connection is held; there is then no request to look at.
        if (!connection) return;
        std::pair<std::string, bool> transfer{manager.currentDownloadedFile(),
                                              connection->originalRequest().discardsReplyBody()};
        // Many reports come in per transfer, so an entry is added only when the pair changes. The
        // empty check guards back().
        if (transfers.empty() || transfers.back() != transfer) transfers.push_back(transfer);
        if (!forDownload) uploadReplies.push_back(manager.downloadedDataLength());
    };
    start();
    ASSERT_TRUE(runToEnd());
    ASSERT_FALSE(results[0].error);
    std::set<std::string> files;
    for (auto& [file, dropped] : transfers) {
        files.insert(file);
        EXPECT_TRUE(dropped) << file;
    }
    // All four names must appear, or the check on dropped bodies would have missed a transfer. The
    // current file name covers uploads too.
    EXPECT_EQ(files, (std::set<std::string>{"256k.txt", "6M.txt", "smallfile.txt", "largefile.txt"}));
    // The upload replies were counted as they came in.
    ASSERT_FALSE(uploadReplies.empty());
    // The highest count seen has to reach the whole reply, which shows that the bytes were counted
    // although they were dropped.
    EXPECT_GE(*std::max_element(uploadReplies.begin(), uploadReplies.end()), static_cast<std::int64_t>(reply.size()));
    // The large upload is as long as the second download was, though nothing of it was kept.
    auto uploads = server().requestsTo("POST", "/quarvo/speedtest/upload");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].parts.at(0).content.size(), 64u * 1024);
    EXPECT_EQ(engine->downloadedDataLength(), 0);
}

TEST_F(SpeedTestManagerTest, SlowProbeIsTheDownloadResultAndSmallUploadEndsTheRunWithoutSecondFile) {
    delegate->downloadRate = 50 * 1024;  // 256 KiB in 5.12 s
    start();
    ASSERT_TRUE(runToEnd());
    // With no second download there is nothing to size a large upload from, so the run ends after
    // the small one, quick as it was.
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /quarvo/speedtest/256k.txt", "POST /quarvo/speedtest/upload"}));
    ASSERT_EQ(downloadEnds.size(), 1u);
    EXPECT_NEAR(downloadEnds[0], 50 * 1024, 50 * 1024 * 0.01);
    EXPECT_EQ(uploadEnds.size(), 1u);
    EXPECT_FALSE(results.at(0).error);
}

TEST_F(SpeedTestManagerTest, SlowSmallUploadEndsTheRunAfterIt) {
    // 16 / 3 is about 5.3 s. The probe is still fast here, so a second file was fetched and only
    // the slow small upload keeps the large one away.
    delegate->uploadRate = 3 * 1024;  // 16 KiB in more than 5 s
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(server().requestsTo("POST", "/quarvo/speedtest/upload").size(), 1u);
    EXPECT_EQ(uploadEnds.size(), 1u);
}

TEST_F(SpeedTestManagerTest, RefusedTransferEndsTheRunOnceWithTheStatusAndKeepsEarlierSpeeds) {
    // Only the second download is refused, so the run fails after the probe has already given a
    // speed.
    server().script("GET", "/quarvo/speedtest/6M.txt", sandbox::SandboxReply::ofStatus(404));
    start();
    ASSERT_TRUE(runToEnd());
    // Runs on after the first result so that a second one, if the engine sent it, would be counted
    // below.
    runUntilIdle();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].error);
    EXPECT_EQ(results[0].error->domain, "SpeedManagerErrors");
    EXPECT_EQ(results[0].error->code, 123);
    // The fallback of 0 makes a missing entry fail the comparison instead of passing unnoticed.
    EXPECT_EQ(results[0].error->userInfo.value("httpStatusCode", 0), 404);
    // The probe's speed is in the final result, but the download phase was not complete, so its
    // own callback must stay silent.
    EXPECT_TRUE(downloadEnds.empty());
    EXPECT_TRUE(uploadEnds.empty());
    EXPECT_TRUE(server().requestsTo("POST", "/quarvo/speedtest/upload").empty());
    // The probe's measurement stands; nothing was uploaded in this engine's life.
    EXPECT_NEAR(results[0].download, 512 * 1024, 512 * 1024 * 0.01);
    EXPECT_EQ(results[0].upload, 0);
}

TEST_F(SpeedTestManagerTest, ConnectionFailureEndsTheRunWithTheTransferError) {
    // Stopped before the run starts, so the probe itself cannot connect and the error is the
    // transfer's own, with its own domain, not one the engine made for a status.
    server().stop();
    start();
    ASSERT_TRUE(runToEnd());
    ASSERT_TRUE(results[0].error);
    EXPECT_EQ(results[0].error->domain, "URLConnection");
    EXPECT_EQ(results[0].error->code, static_cast<long>(platform::HttpError::Kind::CannotConnect));
    EXPECT_EQ(results[0].download, 0);
}

TEST_F(SpeedTestManagerTest, CancelStopsEveryCallbackAndTheEngineRunsAgain) {
    bool cancelInUpload = true;
    delegate->onReport = [&](SpeedTestManager& manager, bool forDownload) {
        // Cancels from inside the engine's own report, the hardest moment for it to stop, as it is
        // still handling the transfer.
        if (!forDownload && cancelInUpload) manager.cancel();
    };
    start();
    ASSERT_TRUE(runUntil([&] { return !server().requestsTo("POST", "/quarvo/speedtest/upload").empty(); }));
    runUntil([&] { return !engine->connection(); }, 1.0);
    runUntilIdle();
    EXPECT_TRUE(results.empty());
    // The download phase had ended before the cancel, so its one callback stands; the upload's and
    // the final one must not come.
    EXPECT_EQ(downloadEnds.size(), 1u);
    EXPECT_TRUE(uploadEnds.empty());

    cancelInUpload = false;
    // Without this the uploads of the cancelled run would be added to the two expected of the new
    // one.
    server().clearRequests();
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].error);
    EXPECT_EQ(server().requestsTo("POST", "/quarvo/speedtest/upload").size(), 2u);
}

TEST_F(SpeedTestManagerTest, RunAfterACancelCutsNoLargeUploadFromTheEarlierRunsBytes) {
    // The first run is cancelled while the second download's bytes come in.
    delegate->onReport = [](SpeedTestManager& manager, bool forDownload) {
        // Lets the probe pass and cancels at the first report of the second file, when some of its
        // bytes have been counted.
        if (forDownload && manager.currentDownloadedFile() != SpeedTestManager::kProbeFile) manager.cancel();
    };
    start();
    ASSERT_TRUE(runUntil([&] { return !engine->connection(); }));
    runUntilIdle();
    // The leftover count is what the test is about: were it 0, the next run could not mistake it
    // for a second download of its own.
    ASSERT_GT(engine->downloadedDataLargeFileLength(), 0);
    ASSERT_TRUE(results.empty());

    // The next run has a slow probe, so it fetches no second file: only the small upload may follow.
    delegate->onReport = nullptr;
    delegate->downloadRate = 50 * 1024;
    server().clearRequests();
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_FALSE(results[0].error);
    auto uploads = server().requestsTo("POST", "/quarvo/speedtest/upload");
    // A large upload here could only have been sized from the cancelled run's bytes.
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].parts.at(0).filename, "smallfile.txt");
    EXPECT_EQ(uploadEnds.size(), 1u);
}

TEST_F(SpeedTestManagerTest, TransferWithNoMeasurableTimeEndsTheRunWithoutASpeed) {
    struct Case {
        const char* phase;
        bool instantDownload;
        size_t uploads;       // upload requests made before the run ended
        size_t downloadEnds;  // download phases completed
    };
    // In the first case the probe itself is instant, so nothing is uploaded. In the second a slow
    // probe completes the download phase, and the small upload is the instant one.
    const Case cases[] = {
        {"download", true, 0, 0},
        {"upload", false, 1, 1},
    };
    for (const auto& c : cases) {
        // A fresh engine for each case, so the speeds read below start at 0 and cannot be left
        // over from the case before.
        engine = SpeedTestManager::create();
        engine->setDelegate(delegate);
        results.clear();
        downloadEnds.clear();
        uploadEnds.clear();
        server().clearRequests();
        // An infinite rate leaves the manual clock standing: all bytes arrive in one instant.
        delegate->downloadRate = c.instantDownload ? std::numeric_limits<double>::infinity() : 50 * 1024;
        delegate->uploadRate = std::numeric_limits<double>::infinity();
        start();
        ASSERT_TRUE(runToEnd()) << c.phase;
        // Gives a second end callback the chance to arrive before the results are counted.
        runUntilIdle();
        ASSERT_EQ(results.size(), 1u) << c.phase;
        ASSERT_TRUE(results[0].error) << c.phase;
        EXPECT_EQ(results[0].error->domain, "SpeedManagerErrors") << c.phase;
        EXPECT_EQ(results[0].error->code, SpeedTestError::kNoIntervalCode) << c.phase;
        EXPECT_EQ(server().requestsTo("POST", "/quarvo/speedtest/upload").size(), c.uploads) << c.phase;
        EXPECT_EQ(downloadEnds.size(), c.downloadEnds) << c.phase;
        EXPECT_TRUE(uploadEnds.empty()) << c.phase;
        // No speed was made up for the instant transfer.
        EXPECT_EQ(results[0].upload, 0) << c.phase;
        EXPECT_EQ(engine->uploadingSpeed(), 0) << c.phase;
        // Only this case has no download speed; in the other the probe was measured at 50 KiB/s.
        if (c.instantDownload) {
            EXPECT_EQ(results[0].download, 0) << c.phase;
        }
    }
}

TEST_F(SpeedTestManagerTest, EngineLetGoOfDuringARunCallsNothing) {
    start();
    // Waits for a first report, so that the engine is let go of with a transfer under way and not
    // before one began.
    ASSERT_TRUE(runUntil([&] { return !delegate->reports.empty(); }));
    // Drops the fixture's hold on the engine. The fixture's callbacks could still be called, so
    // the idle run that follows would show a late result.
    engine.reset();
    runUntilIdle();
    EXPECT_TRUE(results.empty());
}

}  // namespace
