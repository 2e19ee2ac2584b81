#include "data/SimpleDM.h"

#include <cstdio>
#include <vector>

#include "data/Localized.h"
#include "data/RequestFactory.h"
#include "data/SSErrorClassifier.h"
#include "data/StringHash.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/net/HttpRequest.h"

using platform::Value;

namespace {

using DownloadList = std::vector<std::shared_ptr<SimpleDM>>;

// Every downloader between download() and delivery, in start order.
DownloadList& downloads() {
    static platform::SharedInstance<DownloadList> list;
    return *list.get([] { return std::make_shared<DownloadList>(); });
}

bool isOnline() { return RequestFactory::internetConnectionStatus(); }

// The application's store (and its journal files) must never be replaced by a cache entry.
bool isReservedName(const std::string& name) { return name.rfind("AppDB.sqlite", 0) == 0; }

constexpr const char* kHeaderFileSuffix = ".plist";

}  // namespace

std::shared_ptr<SimpleDM> SimpleDM::create() {
    downloads();  // the shared list exists from the first downloader on
    return std::shared_ptr<SimpleDM>(new SimpleDM());
}

std::size_t SimpleDM::downloadsUnderWay() { return downloads().size(); }

std::string SimpleDM::cacheFileNameForURL(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    auto slash = path.find_last_of('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string safe;
    for (char c : last) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
        safe += allowed ? c : '_';
    }
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%08x-", static_cast<unsigned>(StringHash::hash(url)));
    return prefix + safe;
}

std::optional<std::filesystem::path> SimpleDM::cachePathForFileName(const std::string& filename) {
    if (filename.empty() || filename == "." || filename == ".." || isReservedName(filename)) return std::nullopt;
    if (filename.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return std::nullopt;
    return platform::Paths::documents() / filename;
}

void SimpleDM::download() {
    SELFSERVICE_MAIN_THREAD_ONLY("SimpleDM::download");
    auto self = this->self<SimpleDM>();
    if (!isOnline()) {
        finishWithError("CONNECTION_CHECK");
        invokeEvent();
        return;
    }
    if (url_.empty()) {
        finishWithError("BAD_LINK");
        invokeEvent();
        return;
    }
    auto& list = downloads();
    bool joined = false;
    for (auto& other : list) joined = joined || other->url_ == url_;
    list.push_back(self);
    if (joined) return;

    platform::HttpRequest request(url_);
    request.setTimeoutInterval(timeoutInterval_);
    request.setDeadlineInterval(deadlineInterval_);
    request.setMaximumBodyLength(maximumLength_);
    // The revalidation compares the stored "Content-Length" with the stored body, so the body must travel as
    // it is stored: no transfer compression.
    request.setHeader("Accept-Encoding", "identity");
    connection_ = platform::URLConnection::create(std::move(request), self);
}

bool SimpleDM::storedCopyIsCurrent(const platform::HttpResponse& response, std::string& storedBody) const {
    auto cacheFile = cachePathForFileName(filename_);
    if (!cacheFile) return false;
    auto storedHeaders = platform::PropertyList::readDictionary(cacheFile->string() + kHeaderFileSuffix);
    storedBody = platform::readFile(*cacheFile).value_or("");
    if (!storedHeaders) return false;
    const Value* storedModified = platform::values::findCaseInsensitive(*storedHeaders.value, "Last-Modified");
    auto newModified = response.header("Last-Modified");
    if (!storedModified || !storedModified->is_string() || !newModified) return false;
    if (storedModified->get<std::string>() != *newModified) return false;
    // The stored copy is written without waiting for the disk, so a power cut may leave it short or empty: it is
    // used only when its stored length says it is whole.
    const Value* storedLength = platform::values::findCaseInsensitive(*storedHeaders.value, "Content-Length");
    if (!storedLength) return false;
    auto length = platform::values::textOf(*storedLength);
    return length && !length->empty() &&
           platform::text::integerValue(*length) == static_cast<long long>(storedBody.size());
}

void SimpleDM::didReceiveResponse(platform::URLConnection& connection, const platform::HttpResponse& response) {
    responseHeaderFields_ = Value::object();
    responseData_.clear();
    statusCode_ = response.statusCode();
    responseHeaderFields_ = response.headers().toValue();

    std::string storedBody;
    if (!storedCopyIsCurrent(response, storedBody)) return;
    auto self = this->self<SimpleDM>();  // cancelling releases the connection's hold on us
    connection.cancel();
    connection_.reset();
    statuses_ = Value{{kSuccessKey, kFileNotUpdated}};
    responseData_ = std::move(storedBody);
    callEventObjects();
}

void SimpleDM::didReceiveData(platform::URLConnection&, const std::string& data) { responseData_ += data; }

void SimpleDM::connectionDidFinishLoading(platform::URLConnection&) {
    SELFSERVICE_MAIN_THREAD_ONLY("SimpleDM::connectionDidFinishLoading");
    auto self = this->self<SimpleDM>();
    connection_.reset();
    switch (statusCode_) {
        case 200:
        case 204:
            storeResponse();
            statuses_ = Value{{kSuccessKey, kFileUpdated}};
            break;
        case 401:
        case 403:
        case 903: finishWithError("INVALID_NAME_OR_PASSWORD"); break;
        case 500: finishWithError("SERVER_ERROR"); break;
        case 501:
        case 503: finishWithError("SERVICE_UNAVALIABLE"); break;
        default: finishWithError("INVALID_DATA"); break;
    }
    callEventObjects();
}

void SimpleDM::didFailWithError(platform::URLConnection&, const platform::HttpError& error) {
    auto self = this->self<SimpleDM>();
    // A refused certificate says so; any other failure to reach the server counts as the service being away.
    finishWithError(error.kind() == platform::HttpError::Kind::SecureConnectionFailed
                        ? SSErrorClassifier::kServerNotVerified
                        : "SERVICE_UNAVALIABLE");
    callEventObjects();
    connection_.reset();
}

void SimpleDM::storeResponse() const {
    auto cacheFile = cachePathForFileName(filename_);
    if (!cacheFile) return;
    // Failures to write are not reported: a missing copy only means a full download next time. The copy can be
    // fetched again and is checked against its stored length before use, so the write does not wait for the disk.
    if (platform::writeFileAtomically(*cacheFile, responseData_, 0600, platform::WriteDurability::Replaceable))
        platform::PropertyList::writeFile(cacheFile->string() + kHeaderFileSuffix, responseHeaderFields_,
                                          platform::PropertyList::Format::XML, platform::WriteDurability::Replaceable);
}

void SimpleDM::finishWithError(const char* key) { statuses_ = Value{{kErrorMessageKey, localized(key)}}; }

void SimpleDM::callEventObjects() {
    auto self = this->self<SimpleDM>();
    auto& list = downloads();
    DownloadList collected;
    for (auto& other : list) {
        if (other->url_ != url_) continue;
        if (other.get() != this) {
            other->statuses_ = statuses_;
            other->responseData_ = responseData_;
            other->statusCode_ = statusCode_;
            other->responseHeaderFields_ = responseHeaderFields_;
        }
        collected.push_back(other);
    }
    std::erase_if(list, [&](const std::shared_ptr<SimpleDM>& other) { return other->url_ == url_; });
    for (auto& downloader : collected) downloader->invokeEvent();
}

void SimpleDM::invokeEvent() {
    if (delivered_) return;
    delivered_ = true;
    auto event = std::move(eventSelector_);
    auto object = std::move(eventObject_);  // held until the event has run
    if (event) event(*this);
}
