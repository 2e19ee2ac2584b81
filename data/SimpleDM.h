#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/ReplyLimits.h"
#include "platform/net/URLConnection.h"

// A one-shot HTTP GET downloader with a cache in the documents folder: the body is kept under `filename`, the
// reply's headers beside it as a property list (`filename` + ".plist"). When the server's "Last-Modified"
// equals the stored one and the stored "Content-Length" equals the stored body's length, the transfer is
// cancelled and the stored bytes are served ("file not updated"). Downloads of an address already being
// fetched join it and send no request of their own.
//
// The result is delivered once, later on the main loop (at once, inside download(), when offline or without an
// address), to the event handler; `statuses` then holds exactly one entry: {"success": "file updated"},
// {"success": "file not updated"} or {"errorMessage": text}. A downloader keeps itself alive (in a process-wide
// list) until it has delivered. Main thread only.
//
// Cache names: `filename` must be one plain file name; one that could leave the documents folder ("", ".",
// "..", a "/" in it) or name the application's store is not used for caching (the download still runs).
// Names taken from addresses go through cacheFileNameForURL.
class SimpleDM : public platform::Object, public platform::URLConnectionDelegate {
public:
    static constexpr const char* kSuccessKey = "success";
    static constexpr const char* kErrorMessageKey = "errorMessage";
    static constexpr const char* kFileUpdated = "file updated";
    static constexpr const char* kFileNotUpdated = "file not updated";
    static constexpr double kDefaultTimeoutInterval = 25.0;
    static constexpr double kDefaultDeadlineInterval = 60.0;

    using Event = std::function<void(SimpleDM&)>;
    // The receiver's operation carried for it in addParam2 (the downloader never calls it).
    using ReceiverOperation = std::function<void(const std::optional<platform::Value>&)>;

    static std::shared_ptr<SimpleDM> create();

    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& filename() const { return filename_; }
    void setFilename(std::string filename) { filename_ = std::move(filename); }
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    // Seconds from the start after which the download fails, however steadily bytes arrive.
    double deadlineInterval() const { return deadlineInterval_; }
    void setDeadlineInterval(double seconds) { deadlineInterval_ = seconds; }
    // The largest body accepted (platform::ReplyLimits); XML files unless told otherwise. A longer one fails
    // like a broken connection and leaves the cached copy as it was.
    std::size_t maximumLength() const { return maximumLength_; }
    void setMaximumLength(std::size_t bytes) { maximumLength_ = bytes; }

    // The object that receives the result, held strongly until delivery, and the operation run on delivery.
    const std::shared_ptr<platform::Object>& eventObject() const { return eventObject_; }
    void setEventObject(std::shared_ptr<platform::Object> object) { eventObject_ = std::move(object); }
    void setEventSelector(Event event) { eventSelector_ = std::move(event); }

    // Carried for the receiver; never read here.
    const std::shared_ptr<platform::Object>& addParam1() const { return addParam1_; }
    void setAddParam1(std::shared_ptr<platform::Object> object) { addParam1_ = std::move(object); }
    const ReceiverOperation& addParam2() const { return addParam2_; }
    void setAddParam2(ReceiverOperation operation) { addParam2_ = std::move(operation); }

    const std::string& responseData() const { return responseData_; }
    const platform::Value& responseHeaderFields() const { return responseHeaderFields_; }
    int statusCode() const { return statusCode_; }
    const platform::Value& statuses() const { return statuses_; }
    const std::shared_ptr<platform::URLConnection>& connection() const { return connection_; }

    void download();

    // A cache name for a downloaded picture: the address's last path component reduced to letters, digits,
    // ".", "-" and "_", after a hash of the whole address, so that two addresses never share an entry and no
    // name can leave the folder or replace one of the application's own files.
    static std::string cacheFileNameForURL(const std::string& url);
    // The cache file for a name, or none when the name is not one plain, allowed file name.
    static std::optional<std::filesystem::path> cachePathForFileName(const std::string& filename);
    // Downloads under way (tests).
    static std::size_t downloadsUnderWay();

    // URLConnectionDelegate
    void didReceiveResponse(platform::URLConnection&, const platform::HttpResponse& response) override;
    void didReceiveData(platform::URLConnection&, const std::string& data) override;
    void connectionDidFinishLoading(platform::URLConnection&) override;
    void didFailWithError(platform::URLConnection&, const platform::HttpError& error) override;

private:
    SimpleDM() = default;
    void finishWithError(const char* key);
    void callEventObjects();
    void invokeEvent();
    bool storedCopyIsCurrent(const platform::HttpResponse& response, std::string& storedBody) const;
    void storeResponse() const;

    std::string url_;
    std::string filename_;
    double timeoutInterval_ = kDefaultTimeoutInterval;
    double deadlineInterval_ = kDefaultDeadlineInterval;
    std::size_t maximumLength_ = platform::ReplyLimits::kXMLFile;
    std::shared_ptr<platform::Object> eventObject_;
    Event eventSelector_;
    std::shared_ptr<platform::Object> addParam1_;
    ReceiverOperation addParam2_;
    std::string responseData_;
    platform::Value responseHeaderFields_ = platform::Value::object();
    int statusCode_ = 0;
    platform::Value statuses_ = platform::Value::object();
    std::shared_ptr<platform::URLConnection> connection_;
    bool delivered_ = false;
};
