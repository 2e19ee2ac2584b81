#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpError.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/URLConnection.h"

class SpeedTestManager;

// Why a speed-test run ended early: a refused transfer ("SpeedManagerErrors", code 123, the HTTP status
// under "httpStatusCode"), a transfer that took no measurable time ("SpeedManagerErrors", code 124) or a copy
// of the transfer's own failure (domain "URLConnection", code = the kind).
struct SpeedTestError {
    static constexpr const char* kDomain = "SpeedManagerErrors";
    static constexpr long kRefusedCode = 123;
    static constexpr long kNoIntervalCode = 124;
    static constexpr const char* kStatusCodeKey = "httpStatusCode";
    static constexpr const char* kConnectionDomain = "URLConnection";

    std::string domain;
    long code = 0;
    platform::Value userInfo = platform::Value::object();
    std::string description;
};

// Receiver of the running byte counts of a speed-test run.
class SpeedTestManagerDelegate {
public:
    virtual ~SpeedTestManagerDelegate() = default;
    // The bytes moved so far in the current transfer, the seconds since its timing began, and whether the
    // transfer is a download.
    virtual void speedtestFeedbackForManager(SpeedTestManager& manager, std::int32_t bytesWritten, double interval,
                                             bool forDownload) = 0;
};

// Measures the data speed against the operator's speed-test server: a 256 KiB probe download, a second
// download sized to last about ten seconds, a small upload and a large upload cut from the second download.
// Speeds are bytes per second. Everything runs on the main run loop; results come back through the three end
// callbacks, never inside the call that started the run.
//
// Choices where the protocol leaves room:
//  - A probe so fast that no test file is large enough keeps the probe's result and goes on to the upload.
//  - When no second download took place (a slow probe) the large upload would send nothing: the run ends
//    after the small upload with the small upload's speed.
//  - A transfer that ends with no time measured (an interval of zero or less) ends the run with the error
//    code 124; no speed is computed from it. Speeds are clamped to the 32-bit range.
//  - Transfers are timed on a monotonic clock, so a change of the device's time cannot distort a result.
//  - Nothing received is kept: every transfer's reply body is counted as it arrives and dropped (the probe, the
//    second download and the upload replies alike), so a run holds no more than its upload body whatever the
//    server sends. The large upload is therefore not cut from the second download: it sends generated test
//    bytes, as many as about ten seconds at the small upload's speed would move and never more than the second
//    download delivered.
//  - Every run starts with its counts at zero: a cancelled or failed run leaves nothing that the next run's
//    large upload could be sized from.
class SpeedTestManager : public platform::Object {
public:
    using PhaseEndBlock = std::function<void(double bytesPerSecond, const std::shared_ptr<platform::Object>& object)>;
    using CompletionBlock =
        std::function<void(double downloadSpeed, double uploadSpeed, const std::optional<SpeedTestError>& error)>;

    static constexpr const char* kProbeFile = "256k.txt";
    static constexpr const char* kSmallUploadFile = "smallfile.txt";
    static constexpr const char* kLargeUploadFile = "largefile.txt";
    static constexpr const char* kBoundary = "---------------------------147378098314664998827466414491";
    static constexpr double kDownloadTimeout = 120.0;
    // A whole test transfer, however slow, ends within this many seconds.
    static constexpr double kTransferDeadline = 300.0;
    // A transfer shorter than this is followed by a larger one.
    static constexpr double kShortTransferSeconds = 5.0;
    // The larger transfer is sized to last about this long.
    static constexpr double kTargetSeconds = 10.0;

    static std::shared_ptr<SpeedTestManager> create();
    SpeedTestManager() = default;
    ~SpeedTestManager() override;

    std::shared_ptr<SpeedTestManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SpeedTestManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    const PhaseEndBlock& downlEndBlock() const { return downlEndBlock_; }
    void setDownlEndBlock(PhaseEndBlock block) { downlEndBlock_ = std::move(block); }
    const PhaseEndBlock& uploadEndBlock() const { return uploadEndBlock_; }
    void setUploadEndBlock(PhaseEndBlock block) { uploadEndBlock_ = std::move(block); }
    const CompletionBlock& complitionBlock() const { return complitionBlock_; }
    void setComplitionBlock(CompletionBlock block) { complitionBlock_ = std::move(block); }

    std::shared_ptr<platform::URLConnection> connection() const { return connection_; }
    std::optional<double> startTime() const { return startTime_; }
    double timeIntervalOfDownloading() const { return timeIntervalOfDownloading_; }
    std::int32_t downloadingSpeed() const { return downloadingSpeed_; }
    std::int32_t uploadingSpeed() const { return uploadingSpeed_; }
    const std::string& currentDownloadedFile() const { return currentDownloadedFile_; }
    // Bytes received in this run: of the probe, of the second download and of the upload replies.
    std::int64_t downloadedDataSmallFileLength() const { return downloadedDataSmallFileLength_; }
    std::int64_t downloadedDataLargeFileLength() const { return downloadedDataLargeFileLength_; }
    std::int64_t downloadedDataLength() const { return downloadedDataLength_; }
    std::int32_t dataLength() const { return dataLength_; }
    bool isDownloadingTest() const { return isDownloadingTest_; }
    bool isUploadingTest() const { return isUploadingTest_; }

    // Starts a run with the probe download; the callbacks replace those of an earlier run.
    void testInternetSpeed(PhaseEndBlock downloadEnd, PhaseEndBlock uploadEnd, CompletionBlock fullEnd);
    // Stops the running transfer; no callback follows for this run. Speeds, callbacks and buffers stay.
    void cancel();

    // The second download's file for a wanted byte count; none beyond the largest file.
    static std::optional<std::string> fileNameWithDataSize(float bytes);
    // The multipart upload request.
    static platform::HttpRequest postRequestWithURL(const std::string& url, const std::string& data,
                                                    const std::string& fileName);

    // Steps of a run.
    void startDownloadTestForFileName(const std::string& name);
    void downloadTestFinishedForFile(const std::string& name);
    void startUploadTestForFile(const std::string& name);
    void uploadTestFinishedForFile(const std::string& name);
    void speedTestFinishedWithError(const std::optional<SpeedTestError>& error);

    // Connection callbacks.
    void didReceiveResponse(platform::URLConnection& connection, const platform::HttpResponse& response);
    void didReceiveData(platform::URLConnection& connection, const std::string& data);
    void didReceiveDataLength(platform::URLConnection& connection, std::size_t length);
    void didSendBodyData(platform::URLConnection& connection, long long totalBytesWritten);
    void connectionDidFinishLoading(platform::URLConnection& connection);
    void didFailWithError(platform::URLConnection& connection, const platform::HttpError& error);

private:
    class ConnectionDelegate;

    // Seconds on a monotonic clock (the manual clock under test).
    double now() const;
    // Bytes per second for a positive interval, truncated toward zero and held in the 32-bit range.
    static std::int32_t speedOf(double bytes, double seconds);
    // `count` test bytes for the large upload.
    static std::string testBytes(std::size_t count);
    // Ends the run with code 124 when the current transfer's interval is not positive; answers whether it did.
    bool endRunWithoutInterval();
    void startConnection(platform::HttpRequest request);
    void reportProgress(std::int32_t bytes);

    std::weak_ptr<SpeedTestManagerDelegate> delegate_;  // not owned
    PhaseEndBlock downlEndBlock_;
    PhaseEndBlock uploadEndBlock_;
    CompletionBlock complitionBlock_;
    std::shared_ptr<platform::URLConnection> connection_;
    std::optional<double> startTime_;
    double timeIntervalOfDownloading_ = 0;
    std::int32_t downloadingSpeed_ = 0;
    std::int32_t uploadingSpeed_ = 0;
    std::string currentDownloadedFile_;
    std::int64_t downloadedDataSmallFileLength_ = 0;
    std::int64_t downloadedDataLargeFileLength_ = 0;
    std::int64_t downloadedDataLength_ = 0;
    std::int32_t dataLength_ = 0;
    bool isDownloadingTest_ = false;
    bool isUploadingTest_ = false;
};
