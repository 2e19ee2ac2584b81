/*
 * Measures download and upload speed as a chain of HTTP transfers, one at a time: each finished
 * transfer yields a speed, then starts the next one or ends the run. The connection's callbacks
 * keep the interval and the byte counts up to date, and the finishing steps read them before the
 * next transfer overwrites them. Callbacks count only when they come from the connection held in
 * connection_, which is how cancelled and replaced transfers fall silent. Success, refusal and
 * failure all close the run through speedTestFinishedWithError; cancel alone reports nothing.
 */
#include "framework/speedtest/SpeedTestManager.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "framework/core/QuarvoBundle.h"
#include "framework/core/QuarvoSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/net/HttpResponse.h"

// Forwards the connection's callbacks to the engine without keeping it alive, so that an engine let go of
// during a run is destroyed (and cancels its transfer) at once.
class SpeedTestManager::ConnectionDelegate : public platform::URLConnectionDelegate {
public:
    explicit ConnectionDelegate(std::weak_ptr<SpeedTestManager> manager) : manager_(std::move(manager)) {}

    void didReceiveResponse(platform::URLConnection& connection, const platform::HttpResponse& response) override {
        if (auto manager = manager_.lock()) manager->didReceiveResponse(connection, response);
    }
    void didReceiveData(platform::URLConnection& connection, const std::string& data) override {
        if (auto manager = manager_.lock()) manager->didReceiveData(connection, data);
    }
    void didReceiveDataLength(platform::URLConnection& connection, std::size_t length) override {
        if (auto manager = manager_.lock()) manager->didReceiveDataLength(connection, length);
    }
    void didSendBodyData(platform::URLConnection& connection, long long, long long totalBytesWritten,
                         long long) override {
        if (auto manager = manager_.lock()) manager->didSendBodyData(connection, totalBytesWritten);
    }
    void connectionDidFinishLoading(platform::URLConnection& connection) override {
        if (auto manager = manager_.lock()) manager->connectionDidFinishLoading(connection);
    }
    void didFailWithError(platform::URLConnection& connection, const platform::HttpError& error) override {
        if (auto manager = manager_.lock()) manager->didFailWithError(connection, error);
    }

private:
    std::weak_ptr<SpeedTestManager> manager_;
};

std::shared_ptr<SpeedTestManager> SpeedTestManager::create() { return std::make_shared<SpeedTestManager>(); }

SpeedTestManager::~SpeedTestManager() {
    complitionBlock_ = nullptr;
    if (connection_) connection_->cancel();
}

void SpeedTestManager::testInternetSpeed(PhaseEndBlock downloadEnd, PhaseEndBlock uploadEnd, CompletionBlock fullEnd) {
    downlEndBlock_ = std::move(downloadEnd);
    uploadEndBlock_ = std::move(uploadEnd);
    complitionBlock_ = std::move(fullEnd);
    cancel();
    // Nothing of an earlier, cancelled or failed run may reach this one.
    downloadedDataSmallFileLength_ = 0;
    downloadedDataLargeFileLength_ = 0;
    downloadedDataLength_ = 0;
    currentDownloadedFile_.clear();
    startTime_.reset();
    timeIntervalOfDownloading_ = 0;
    dataLength_ = 0;
    startDownloadTestForFileName(kProbeFile);
}

void SpeedTestManager::cancel() {
    // connection_ is emptied before the connection is cancelled, so a callback raised from within
    // that cancel finds no match and is ignored.
    if (auto connection = std::exchange(connection_, nullptr)) connection->cancel();
}

// Rounds the byte count to KiB and takes the first row whose bound lies above it: 1,310,720 bytes
// are 1280 KiB, past the 1M row's 1024 but under 2048, so the answer is 2M.txt. A count equal to a
// bound goes to the next row.
std::optional<std::string> SpeedTestManager::fileNameWithDataSize(float bytes) {
    if (std::isnan(bytes) || bytes >= static_cast<float>(102400 * 1024.0)) return std::nullopt;
    const long kib = std::lround(bytes * (1.0f / 1024.0f));
    // Upper bounds (exclusive, KiB) of each file's row.
    static const std::pair<long, const char*> rows[] = {
        {8, "8k.txt"},      {16, "16k.txt"},    {32, "32k.txt"},    {64, "64k.txt"},      {128, "128k.txt"},
        {256, "256k.txt"},  {512, "512k.txt"},  {1024, "1M.txt"},   {2048, "2M.txt"},     {3072, "3M.txt"},
        {4096, "4M.txt"},   {5120, "5M.txt"},   {7168, "6M.txt"},   {8192, "8M.txt"},     {9216, "9M.txt"},
        {10240, "10M.txt"}, {25600, "25M.txt"}, {51200, "50M.txt"}, {102400, "100M.txt"},
    };
    for (const auto& [bound, name] : rows)
        if (kib < bound) return std::string(name);
    // Reached when rounding lifts a count just under the limit to 102400 KiB, which no row's bound
    // exceeds.
    return std::nullopt;
}

platform::HttpRequest SpeedTestManager::postRequestWithURL(const std::string& url, const std::string& data,
                                                           const std::string& fileName) {
    platform::HttpRequest request(url, "POST");
    const std::string boundary = kBoundary;
    request.addHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    std::string body;
    body.reserve(data.size() + 256);
    // Each delimiter is the header's boundary with two more dashes in front, and the closing one
    // has two behind it as well. The line break before the closing one belongs to the delimiter,
    // not to the data.
    body += "\r\n--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"testfile\"; filename=\"" + fileName + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += data;
    body += "\r\n--" + boundary + "--\r\n";
    request.setBody(std::move(body));
    return request;
}

// Starts the probe or the sized second download. dataLength_ goes back to zero because it covers a
// single transfer; the clock starts later, when didReceiveResponse sees status 200.
void SpeedTestManager::startDownloadTestForFileName(const std::string& name) {
    isDownloadingTest_ = true;
    isUploadingTest_ = false;
    currentDownloadedFile_ = name;
    dataLength_ = 0;
    std::string base = QuarvoSettings::speedtestDownloadURL().value_or("");
    if (!base.empty() && base.back() != '/') base += '/';
    platform::HttpRequest request(base + name, "GET");
    request.setTimeoutInterval(kDownloadTimeout);
    request.setCachePolicy(platform::CachePolicy::ReloadIgnoringLocalCacheData);
    startConnection(std::move(request));
}

// Takes the speed of the finished download, then asks for a larger file or closes the download
// phase. Only the probe can lead to another download, so the second one's speed stands however
// short it was.
void SpeedTestManager::downloadTestFinishedForFile(const std::string& name) {
    if (endRunWithoutInterval()) return;
    downloadingSpeed_ = speedOf(dataLength_, timeIntervalOfDownloading_);
    platform::Log::info("Download Speed bps: " + std::to_string(downloadingSpeed_));
    // A probe of 262,144 bytes done in 2 s moves 131,072 bytes per second; ten seconds' worth is
    // 1,310,720 bytes, so 2M.txt follows. For that probe size, any time under 5 s asks for more
    // than 512 KiB, so the table cannot answer with the probe's own name again.
    if (name == kProbeFile && timeIntervalOfDownloading_ < kShortTransferSeconds) {
        const double perSecond = dataLength_ / timeIntervalOfDownloading_;
        if (auto next = fileNameWithDataSize(static_cast<float>(perSecond * kTargetSeconds))) {
            platform::Log::info("Download large file: " + *next);
            startDownloadTestForFileName(*next);
            return;
        }
    }
    auto keepAlive = self<SpeedTestManager>();  // a callback may let go of the engine
    if (downlEndBlock_) downlEndBlock_(downloadingSpeed_, nullptr);
    startUploadTestForFile(kSmallUploadFile);
}

// Builds the body for the named upload, sends it and starts its clock. When the large upload is
// sized, dataLength_ and the interval still describe the small one, so they may be overwritten
// only after that.
void SpeedTestManager::startUploadTestForFile(const std::string& name) {
    isDownloadingTest_ = false;
    isUploadingTest_ = true;
    currentDownloadedFile_ = name;
    std::string bytes;
    if (name == kSmallUploadFile) {
        auto bundle = QuarvoBundle::quarvoBundle();
        auto path = bundle ? bundle->pathForResource("smallfile", "txt") : std::nullopt;
        if (path) bytes = platform::readFile(*path).value_or("");
    } else {
        // The small upload's interval is positive here (a run without one has ended).
        const double wanted = static_cast<float>(dataLength_) / timeIntervalOfDownloading_ * kTargetSeconds;
        const double available = static_cast<double>(downloadedDataLargeFileLength_);
        // At 100,000 bytes in 2 s the wanted size is 500,000 bytes; if the second download
        // delivered 300,000, that smaller count is sent.
        bytes = testBytes(static_cast<size_t>(std::min(std::round(wanted), available)));
    }
    auto request = postRequestWithURL(QuarvoSettings::speedtestUploadURL().value_or(""), bytes, name);
    // Counts the payload without its multipart framing, and has to be read before the swap empties
    // the string.
    dataLength_ = static_cast<std::int32_t>(bytes.size());
    std::string().swap(bytes);  // the request holds its own copy
    startConnection(std::move(request));
    // Set here rather than at the response, because an upload's bytes go out before the server's
    // reply is complete.
    startTime_ = now();
}

void SpeedTestManager::uploadTestFinishedForFile(const std::string& name) {
    // Measured afresh at the end, so the upload's interval runs until the connection has finished,
    // not just until the last byte was sent.
    timeIntervalOfDownloading_ = now() - startTime_.value_or(now());
    if (endRunWithoutInterval()) return;
    uploadingSpeed_ = speedOf(dataLength_, timeIntervalOfDownloading_);
    platform::Log::info("Upload Speed bps: " + std::to_string(uploadingSpeed_));
    // Without a second download there is nothing to size the large upload by.
    if (name == kSmallUploadFile && timeIntervalOfDownloading_ < kShortTransferSeconds &&
        downloadedDataLargeFileLength_ > 0) {
        platform::Log::info(std::string("Upload large file: ") + kLargeUploadFile);
        startUploadTestForFile(kLargeUploadFile);
        return;
    }
    auto keepAlive = self<SpeedTestManager>();
    if (uploadEndBlock_) uploadEndBlock_(uploadingSpeed_, nullptr);
    speedTestFinishedWithError(std::nullopt);
}

// Common end of a run, with or without an error. The counts are cleared and connection_ is dropped
// before the completion is called, so a run started from inside that callback is not disturbed by
// anything done here.
void SpeedTestManager::speedTestFinishedWithError(const std::optional<SpeedTestError>& error) {
    downloadedDataSmallFileLength_ = 0;
    downloadedDataLargeFileLength_ = 0;
    downloadedDataLength_ = 0;
    currentDownloadedFile_.clear();
    connection_ = nullptr;
    if (complitionBlock_) {
        auto keepAlive = self<SpeedTestManager>();
        auto block = complitionBlock_;  // the callback may start a new run and replace it
        block(downloadingSpeed_, uploadingSpeed_, error);
    }
}

void SpeedTestManager::didReceiveResponse(platform::URLConnection& connection, const platform::HttpResponse& response) {
    if (&connection != connection_.get() || !response.hasReply()) return;
    if (response.statusCode() == 200) {
        // Download timing begins at the response, which leaves connecting and waiting for the
        // server out of the speed.
        if (isDownloadingTest_) startTime_ = now();
        return;
    }
    // The refused transfer is still open, and speedTestFinishedWithError drops the connection
    // without cancelling it.
    cancel();
    SpeedTestError error{SpeedTestError::kDomain, SpeedTestError::kRefusedCode, platform::Value::object(),
                         "The speed-test server refused the transfer."};
    error.userInfo[SpeedTestError::kStatusCodeKey] = response.statusCode();
    speedTestFinishedWithError(error);
}

void SpeedTestManager::didReceiveData(platform::URLConnection& connection, const std::string& data) {
    didReceiveDataLength(connection, data.size());
}

// Adds the length to the current transfer's count and to one of the run's 64-bit totals. The
// second download's total later tells uploadTestFinishedForFile whether a large upload follows,
// and caps its size.
void SpeedTestManager::didReceiveDataLength(platform::URLConnection& connection, std::size_t length) {
    if (&connection != connection_.get()) return;
    timeIntervalOfDownloading_ = now() - startTime_.value_or(now());
    const long long grown = static_cast<long long>(dataLength_) + static_cast<long long>(length);
    dataLength_ = static_cast<std::int32_t>(std::min<long long>(grown, std::numeric_limits<std::int32_t>::max()));
    if (isDownloadingTest_)
        (currentDownloadedFile_ == kProbeFile ? downloadedDataSmallFileLength_ : downloadedDataLargeFileLength_) +=
            static_cast<std::int64_t>(length);
    else
        downloadedDataLength_ += static_cast<std::int64_t>(length);
    reportProgress(dataLength_);
}

// totalBytesWritten is already a running total, so it is passed on as it stands, and dataLength_,
// which was set to the payload's size, is left alone.
void SpeedTestManager::didSendBodyData(platform::URLConnection& connection, long long totalBytesWritten) {
    if (&connection != connection_.get()) return;
    timeIntervalOfDownloading_ = now() - startTime_.value_or(now());
    reportProgress(
        static_cast<std::int32_t>(std::min<long long>(totalBytesWritten, std::numeric_limits<std::int32_t>::max())));
}

void SpeedTestManager::connectionDidFinishLoading(platform::URLConnection& connection) {
    if (&connection != connection_.get()) return;
    platform::Log::info("Connection finished.");
    // Copied, because the finishing steps take the name by reference while they replace or clear
    // currentDownloadedFile_.
    const std::string file = currentDownloadedFile_;
    if (isDownloadingTest_) {
        timeIntervalOfDownloading_ = now() - startTime_.value_or(now());
        downloadTestFinishedForFile(file);
    } else {
        uploadTestFinishedForFile(file);
    }
}

void SpeedTestManager::didFailWithError(platform::URLConnection& connection, const platform::HttpError& error) {
    if (&connection != connection_.get()) return;
    platform::Log::error(className() + ": Connection failed. ERROR: " + error.description());
    speedTestFinishedWithError(SpeedTestError{SpeedTestError::kConnectionDomain, static_cast<long>(error.kind()),
                                              platform::Value::object(), error.description()});
}

double SpeedTestManager::now() const {
    // The wall clock may be set back or forward while bytes flow; a steady clock only moves on. Tests run
    // the whole program on their manual clock, which only they move.
    auto clock = platform::Clock::current();
    if (clock->isManual()) return clock->now();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::int32_t SpeedTestManager::speedOf(double bytes, double seconds) {
    if (bytes <= 0 || !(seconds > 0)) return 0;
    const double speed = bytes / seconds;
    // Converting a double beyond the 32-bit range to an integer is undefined, so such a speed,
    // infinity included, is answered with 2,147,483,647 instead.
    if (!(speed < static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(speed);
}

std::string SpeedTestManager::testBytes(std::size_t count) {
    static constexpr std::string_view kPattern = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\n";
    std::string bytes;
    // Repeats the 63-byte pattern and trims the last piece: 100 bytes are one full pattern and its
    // first 37 characters.
    bytes.reserve(count);
    while (bytes.size() < count) bytes.append(kPattern.substr(0, std::min(kPattern.size(), count - bytes.size())));
    return bytes;
}

// Guards the divisions by the interval. Both finishing steps call it before taking a speed and
// must return when it answers true, since the run is then closed and its completion has been
// called.
bool SpeedTestManager::endRunWithoutInterval() {
    if (timeIntervalOfDownloading_ > 0) return false;
    platform::Log::error(className() + ": no time measured for " + currentDownloadedFile_ + "; the run ends");
    speedTestFinishedWithError(SpeedTestError{SpeedTestError::kDomain, SpeedTestError::kNoIntervalCode,
                                              platform::Value::object(), "The transfer took no measurable time."});
    return true;
}

void SpeedTestManager::startConnection(platform::HttpRequest request) {
    if (connection_) connection_->cancel();
    // The test files and the upload replies are counted as they arrive and never kept, so their size needs no
    // limit: the network layer drops every byte once counted.
    request.setMaximumBodyLength(platform::ReplyLimits::kUnlimited);
    request.setDiscardsReplyBody(true);
    request.setDeadlineInterval(kTransferDeadline);
    auto delegate = std::make_shared<ConnectionDelegate>(weakSelf<SpeedTestManager>());
    // connection_ is set before start(), so callbacks raised while starting already pass the
    // identity check.
    connection_ = platform::URLConnection::create(std::move(request), delegate, false);
    connection_->start();
}

void SpeedTestManager::reportProgress(std::int32_t bytes) {
    if (auto delegate = delegate_.lock())
        delegate->speedtestFeedbackForManager(*this, bytes, timeIntervalOfDownloading_, isDownloadingTest_);
}
