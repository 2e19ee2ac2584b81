/*
 * Carries one request from parameters to result. initWithParams fixes the HTTP request, asking the
 * overridable hooks for address, method and headers; execute then sends it and the connection
 * callbacks gather the body, check the status and parse. Each of those endings passes through
 * deliver, which lets one result out and lowers the activity counts that start raised. executeSync
 * does the same work in a single call but reports through its return value and error argument,
 * without the delegate.
 */
#include "framework/webservice/QXBaseWebserviceRequest.h"

#include <map>

#include "framework/core/QXAppState.h"
#include "framework/core/QuarvoBundle.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Exception.h"
#include "platform/net/HttpClient.h"
#include "platform/net/URLEscaping.h"
#include "platform/xml/XMLDictionary.h"
#include "platform/xml/XMLDocument.h"

using platform::Value;

namespace {

constexpr const char* kErrorDomain = "QXBaseWebserviceRequest";

// Writes a value's contents below an existing element. Array items go into the same parent, so
// {"a": [{"b": "1"}, {"b": "2"}]} gives one a element with two b elements. A plain value passed in
// directly, such as a text inside an array, adds nothing.
void addXMLElementsFromObject(const Value& object, platform::XMLElement parent) {
    if (object.is_object()) {
        for (auto& [key, value] : object.items()) {
            if (value.is_object() || value.is_array()) {
                // When no child element could be made for the key, its whole subtree is left out.
                if (auto child = parent.addChild(key)) addXMLElementsFromObject(value, child);
            } else {
                // A value without a text form still gets its element, with empty text.
                parent.addChild(key, platform::values::textOf(value).value_or(""));
            }
        }
    } else if (object.is_array()) {
        for (auto& item : object) addXMLElementsFromObject(item, parent);
    }
}

}  // namespace

// ---- Building

void QXBaseWebserviceRequest::initWithParams(const std::optional<Value>& params) {
    // Runs after construction, through requestWithParams, so the virtual hooks below reach the
    // subclass; called from the base constructor they would reach the base versions.
    request_ = platform::HttpRequest();
    if (params) {
        // The result is not used; the call is there for its exception. A subclass that takes
        // parameters must override actionName, or initialisation stops here before a body is
        // built.
        actionName();
        // Parameters that have no XML form, such as an empty dictionary, leave the body unset and
        // the request is still built.
        if (auto body = xmlDataFromDictionary(*params)) request_.setBody(*body);
    }
    requestURL_ = constructURL();
    request_.setURL(requestURL_);
    request_.setCachePolicy(platform::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    request_.setTimeoutInterval(kTimeout);
    request_.setMaximumBodyLength(platform::ReplyLimits::kXMLFile);
    request_.setMethod(requestMethod());
    request_.setHeader("Content-Type", requestContentType());
    request_.setHeader("Accept", requestAccept());
    receivedData_.clear();
}

std::string QXBaseWebserviceRequest::constructURL() const { return baseServerAddress(); }

std::string QXBaseWebserviceRequest::actionName() const { platform::raise(kExceptionName, kNotImplementedMessage); }

// An override must stay balanced with stopIndicating, because each run calls the pair once and the
// wait box depends on the count.
void QXBaseWebserviceRequest::startIndicating() {
    QXAppState::instance()->incrementNetworkActivityCount();
    QXAppState::instance()->incrementWaitViewCount();
}

void QXBaseWebserviceRequest::stopIndicating() {
    QXAppState::instance()->decrementNetworkActivityCount();
    QXAppState::instance()->decrementWaitViewCount();
}

// ---- Running

void QXBaseWebserviceRequest::execute() {
    // The counts go up before the connection exists, so whichever callback ends the transfer has a
    // raised count to lower.
    start();
    // A request that cannot be sent (no address, an address that does not form) fails through the
    // connection's failure callback on a later turn, like any other connection failure.
    connection_ = platform::URLConnection::create(request_, self<QXBaseWebserviceRequest>());
}

void QXBaseWebserviceRequest::didReceiveResponse(platform::URLConnection& connection,
                                                 const platform::HttpResponse& response) {
    urlResponse_ = response;
    int status = response.statusCode();
    if (status >= 200 && status <= 299) {
        // A response starts the body afresh, dropping bytes gathered before it.
        receivedData_.clear();
        return;
    }
    // Cancelled before delivery, since deliver releases connection_ and then runs the delegate's
    // code. The body of a refused reply is not parsed.
    connection.cancel();
    returnToDelegateWithError(statusError(status));
}

QXWebserviceError QXBaseWebserviceRequest::statusError(int status) {
    // Statuses lie below 0x1000, so the or acts as an addition: 404 is 0x194 and gives 0x1194,
    // which is 4500.
    QXWebserviceError error{kErrorDomain, kHTTPStatusErrorBase | status, Value::object()};
    error.userInfo[QXWebserviceError::kLocalizedDescriptionKey] =
        QuarvoBundle::localizedString(localizedStringForStatusCode(status));
    return error;
}

void QXBaseWebserviceRequest::didReceiveData(platform::URLConnection&, const std::string& data) {
    // The body may come in several pieces, so each is appended and parsing waits for the end of
    // the transfer.
    receivedData_ += data;
}

void QXBaseWebserviceRequest::connectionDidFinishLoading(platform::URLConnection&) {
    // An empty body counts as success without data, as does a subclass declining to parse.
    if (receivedData_.empty()) {
        returnToDelegateWithData(std::nullopt);
        return;
    }
    if (!willStartDataParsing(receivedData_)) {
        returnToDelegateWithData(std::nullopt);
        return;
    }
    // Cleared first so that a failed parse leaves no older result in parsedData().
    parsedData_.reset();
    QXWebserviceError error;
    auto parsed = parseData(receivedData_, &error);
    if (!parsed) {
        returnToDelegateWithError(error);
        return;
    }
    parsedData_ = std::move(parsed);
    // The subclass hook runs before the delegate, so whatever it prepares is ready at delivery.
    didEndDataParsing(parsedData_);
    // The delegate receives a reference to the member itself. Once it calls takeParsedData, its
    // data argument is empty too, so it should use the value it took.
    returnToDelegateWithData(parsedData_);
}

void QXBaseWebserviceRequest::didFailWithError(platform::URLConnection&, const platform::HttpError&) {
    // The platform's own error is dropped; the delegate sees code 4097 and the framework's text
    // whatever the cause.
    returnToDelegateWithError(genWSCommonError(kConnectionFailedCode, kConnectionFailedKey));
}

bool QXBaseWebserviceRequest::executeSync(QXWebserviceError* errorOut) {
    start();
    auto result = platform::HttpClient::shared()->sendSynchronously(request_);
    receivedData_ = result.response.body();
    urlResponse_ = result.response;
    std::optional<QXWebserviceError> error;
    const int status = urlResponse_.statusCode();
    // Status 0 is let through here, so a call that produced no HTTP status is judged by its body
    // and transport error below.
    if (status != 0 && (status < 200 || status > 299)) {
        // As on the asynchronous path: a reply outside 200-299 is an error, whatever its body holds.
        receivedData_.clear();
        error = statusError(status);
    } else if (receivedData_.empty() && !result.error) {
        // As on the asynchronous path: an empty reply carries nothing to read and is no error.
    } else if (!receivedData_.empty()) {
        if (willStartDataParsing(receivedData_)) {
            QXWebserviceError parseError;
            parsedData_ = parseData(receivedData_, &parseError);
            if (parsedData_) {
                didEndDataParsing(parsedData_);
            } else {
                error = parseError;
            }
        } else if (result.error) {
            error = genWSCommonError(kConnectionFailedCode, kConnectionFailedKey);
        }
    } else {
        // Reached when there is no body and the transport reported an error.
        error = genWSCommonError(kConnectionFailedCode, kConnectionFailedKey);
    }
    // The caller's error object is written on failure only; after success it keeps its earlier
    // content.
    if (error && errorOut) *errorOut = *error;
    finish();
    return !error;
}

// ---- Delivery

void QXBaseWebserviceRequest::returnToDelegateWithData(const std::optional<Value>& data) {
    deliver([&](QXWebserviceRequestDelegate& d) { d.didReceiveData(*this, data); });
}

void QXBaseWebserviceRequest::returnToDelegateWithError(const QXWebserviceError& error) {
    deliver([&](QXWebserviceRequestDelegate& d) { d.didFailWithError(*this, error); });
}

void QXBaseWebserviceRequest::deliver(const std::function<void(QXWebserviceRequestDelegate&)>& call) {
    // The first result wins and later callbacks are ignored. The flag is set before the delegate
    // runs, so a callback arriving during delivery is stopped as well. It is not reset, so a
    // request object delivers for one execute.
    if (delivered_) return;
    delivered_ = true;
    // Dropping the connection may release the last owner of this request, while its members are
    // still needed below. Locals are destroyed in reverse order, so finishing lowers the counts
    // before keepAlive lets go.
    auto keepAlive = self<QXBaseWebserviceRequest>();
    connection_.reset();
    // The counts fall also when the delegate raises; the exception then goes on its way.
    struct Finish {
        QXBaseWebserviceRequest& request;
        ~Finish() { request.finish(); }
    } finishing{*this};
    // The delegate is held weakly; if it is gone, the result is dropped and the counts still fall.
    if (auto d = delegate()) call(*d);
}

// ---- Parsing and errors

std::optional<Value> QXBaseWebserviceRequest::parseData(const std::string& data, QXWebserviceError* error) const {
    auto parsed = objectFromXMLData(data);
    if (!parsed && error) *error = genWSCommonError(kIncorrectResponseCode, kIncorrectResponseKey);
    return parsed;
}

std::optional<Value> QXBaseWebserviceRequest::objectFromXMLData(const std::string& data) {
    return platform::XMLDictionary::read(data);
}

std::optional<std::string> QXBaseWebserviceRequest::xmlDataFromDictionary(const Value& dictionary) {
    if (!dictionary.is_object() || dictionary.empty()) return std::nullopt;
    // Only the first entry is written: {"login": {"user": "a"}} gives a login root holding a user
    // element, and further top-level keys are ignored. If the first value is plain text, the root
    // stays empty.
    auto first = dictionary.items().begin();
    auto document = platform::XMLDocument::create(first.key());
    // No document is made when the key cannot serve as a root, and the caller then gets none.
    if (!document) return std::nullopt;
    addXMLElementsFromObject(first.value(), document->root());
    return document->xmlData();
}

QXWebserviceError QXBaseWebserviceRequest::genWSCommonError(int code, const std::string& key) {
    QXWebserviceError error{kErrorDomain, code, Value::object()};
    error.userInfo[QXWebserviceError::kLocalizedDescriptionKey] = frameworkText(key);
    return error;
}

QXWebserviceError QXBaseWebserviceRequest::genWSWebAppErrorFrom(const Value& dictionary) {
    // The reply's dictionary itself becomes userInfo, so its fields stay readable to the delegate;
    // anything else is replaced by an empty dictionary. The next line overwrites an entry already
    // held under the description key.
    QXWebserviceError error{kErrorDomain, kWebAppErrorCode, dictionary.is_object() ? dictionary : Value::object()};
    error.userInfo[QXWebserviceError::kLocalizedDescriptionKey] = kWebAppErrorText;
    return error;
}

std::string QXBaseWebserviceRequest::frameworkText(const std::string& key) {
    // An application text for the key wins; without one the key itself reaches the framework's table.
    return QuarvoBundle::localizedString(platform::localizedString(key, ""));
}

std::string QXBaseWebserviceRequest::absoluteURLFromServerAddress(const std::string& address,
                                                                  const std::optional<std::string>& relative) {
    // Without a relative part the address comes back unescaped. Otherwise the two are joined as
    // they are, with no slash added between them, and the escaping runs over the whole joined
    // text.
    if (!relative) return address;
    return platform::urlescaping::escapeNonASCII(address + *relative);
}

// Looks for the exact status first and then falls back to its hundred: 404 gives "not found", 418
// gives "client error" and 306 gives "redirected". statusError uses the answer as a key into the
// framework's strings, so changing a text here also changes the key looked up.
std::string QXBaseWebserviceRequest::localizedStringForStatusCode(int status) {
    static const std::map<int, const char*> texts = {{100, "continue"},
                                                     {101, "switching protocols"},
                                                     {200, "no error"},
                                                     {201, "created"},
                                                     {202, "accepted"},
                                                     {203, "non-authoritative information"},
                                                     {204, "no content"},
                                                     {205, "reset content"},
                                                     {206, "partial content"},
                                                     {300, "multiple choices"},
                                                     {301, "moved permanently"},
                                                     {302, "found"},
                                                     {303, "see other"},
                                                     {304, "not modified"},
                                                     {305, "needs proxy"},
                                                     {307, "temporarily redirected"},
                                                     {400, "bad request"},
                                                     {401, "unauthorized"},
                                                     {402, "payment required"},
                                                     {403, "forbidden"},
                                                     {404, "not found"},
                                                     {405, "method not allowed"},
                                                     {406, "unacceptable"},
                                                     {407, "proxy authentication required"},
                                                     {408, "request timed out"},
                                                     {409, "conflict"},
                                                     {410, "no longer exists"},
                                                     {411, "length required"},
                                                     {412, "precondition failed"},
                                                     {413, "request too large"},
                                                     {414, "requested URL too long"},
                                                     {415, "unsupported media type"},
                                                     {416, "requested range not satisfiable"},
                                                     {417, "expectation failed"},
                                                     {500, "internal server error"},
                                                     {501, "unimplemented"},
                                                     {502, "bad gateway"},
                                                     {503, "service unavailable"},
                                                     {504, "gateway timed out"},
                                                     {505, "unsupported version"}};
    auto found = texts.find(status);
    if (found != texts.end()) return found->second;
    if (status >= 100 && status < 200) return "informational";
    if (status >= 200 && status < 300) return "success";
    if (status >= 300 && status < 400) return "redirected";
    if (status >= 400 && status < 500) return "client error";
    // Also the answer for values outside 100 to 599, such as 0 or 600.
    return "server error";
}
