#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "framework/webservice/QXWebserviceError.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/URLConnection.h"

class QXBaseWebserviceRequest;

// Receiver of a request's result, on the main thread. Both operations are optional.
class QXWebserviceRequestDelegate {
public:
    virtual ~QXWebserviceRequestDelegate() = default;
    // `data` is the dictionary form of the reply; none when the body was empty or parsing was skipped.
    virtual void didReceiveData(QXBaseWebserviceRequest&, const std::optional<platform::Value>& data) {}
    virtual void didFailWithError(QXBaseWebserviceRequest&, const QXWebserviceError& error) {}
};

// One XML request of the framework: built at initialisation, executed once, its reply turned into the
// dictionary form (objectFromXMLData) and delivered exactly once to the delegate. While it runs it raises
// the framework's activity counts. Certificates are verified (the platform's HTTP client refuses a server
// it cannot trust; that failure is delivered as kConnectionFailedCode).
//
// Subclasses give the address and may change the method, headers, indication and parsing hooks.
class QXBaseWebserviceRequest : public platform::Object, public platform::URLConnectionDelegate {
public:
    static constexpr int kConnectionFailedCode = 0x1001;   // 4097
    static constexpr int kIncorrectResponseCode = 0x1002;  // 4098
    static constexpr int kHTTPStatusErrorBase = 0x1000;    // or-ed with the HTTP status
    static constexpr int kWebAppErrorCode = 0x2000;        // 8192
    static constexpr const char* kConnectionFailedKey = "quarvo_server_connection_failed";
    static constexpr const char* kIncorrectResponseKey = "quarvo_incorrect_server_response";
    static constexpr const char* kWebAppErrorText = "Web app error";
    static constexpr const char* kExceptionName = "QuarvoRequestException";
    static constexpr const char* kNotImplementedMessage = "Not implemented! Implement is subclass!";
    static constexpr const char* kXMLContentType = "text/xml; charset=UTF-8";
    static constexpr double kTimeout = 30.0;

    // Made and initialised: `T::requestWithParams<T>(params)`.
    template <class T = QXBaseWebserviceRequest>
    static std::shared_ptr<T> requestWithParams(const std::optional<platform::Value>& params = std::nullopt) {
        auto request = std::shared_ptr<T>(new T);
        request->initWithParams(params);
        return request;
    }
    ~QXBaseWebserviceRequest() override = default;

    // Builds the HTTP request; with parameters the body is their XML form (actionName is asked first).
    void initWithParams(const std::optional<platform::Value>& params);

    void setDelegate(std::weak_ptr<QXWebserviceRequestDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<QXWebserviceRequestDelegate> delegate() const { return delegate_.lock(); }

    // Starts the transfer on the main run loop. The transfer keeps the request alive until delivery.
    void execute();
    // The synchronous form (not for the main thread's own loop users): answers whether no error occurred.
    bool executeSync(QXWebserviceError* error = nullptr);

    const platform::HttpRequest& request() const { return request_; }
    const std::string& requestURL() const { return requestURL_; }
    const std::string& receivedData() const { return receivedData_; }
    const std::optional<platform::Value>& parsedData() const { return parsedData_; }
    // Hands the parsed reply over, to a delegate that consumes it; parsedData() is none afterwards.
    std::optional<platform::Value> takeParsedData() { return std::exchange(parsedData_, std::nullopt); }
    const platform::HttpResponse& urlResponse() const { return urlResponse_; }
    const platform::Value& tag() const { return tag_; }
    void setTag(platform::Value tag) { tag_ = std::move(tag); }

    // What subclasses override.
    virtual std::string constructURL() const;
    virtual std::string requestMethod() const { return "GET"; }
    virtual std::string requestContentType() const { return kXMLContentType; }
    virtual std::string requestAccept() const { return kXMLContentType; }
    virtual std::string actionName() const;  // raises in the base class
    virtual void startIndicating();          // raises both activity counts
    virtual void stopIndicating();           // lowers them
    virtual bool willStartDataParsing(const std::string& data) { return true; }
    virtual void didEndDataParsing(const std::optional<platform::Value>& parsed) {}
    virtual bool isSecured() const { return false; }
    // The dictionary form of the bytes; error kIncorrectResponseCode when they are not XML.
    virtual std::optional<platform::Value> parseData(const std::string& data, QXWebserviceError* error) const;

    static std::string baseServerAddress() { return ""; }
    static double requestTimeout() { return kTimeout; }

    // XML to the dictionary form: {root name: {child name: dictionary | list of dictionaries | text}}.
    // Repeated elements with children become a list; a leaf's text replaces what its parent held under the
    // same name. Attributes, comments and mixed text are ignored. None when the bytes are not XML.
    static std::optional<platform::Value> objectFromXMLData(const std::string& data);
    // The dictionary form back to XML: the first key names the root. None for anything but a dictionary.
    static std::optional<std::string> xmlDataFromDictionary(const platform::Value& dictionary);

    static QXWebserviceError genWSCommonError(int code, const std::string& key);
    // The error of a reply whose HTTP status lies outside 200-299.
    static QXWebserviceError statusError(int status);
    static QXWebserviceError genWSWebAppErrorFrom(const platform::Value& dictionary);
    static bool isServerErrorCode(int code) { return (code & ~kHTTPStatusErrorBase) >= 100; }
    // The address and the percent-escaped relative part joined; the address alone without one.
    static std::string absoluteURLFromServerAddress(const std::string& address,
                                                    const std::optional<std::string>& relative);
    // The platform's short text for an HTTP status ("not found").
    static std::string localizedStringForStatusCode(int status);
    // A keyed text: the application's strings table first, its answer looked up in the framework's.
    static std::string frameworkText(const std::string& key);

    // URL connection callbacks.
    void didReceiveResponse(platform::URLConnection&, const platform::HttpResponse& response) override;
    void didReceiveData(platform::URLConnection&, const std::string& data) override;
    void connectionDidFinishLoading(platform::URLConnection&) override;
    void didFailWithError(platform::URLConnection&, const platform::HttpError& error) override;

protected:
    QXBaseWebserviceRequest() = default;
    void start() { startIndicating(); }
    void finish() { stopIndicating(); }

private:
    void returnToDelegateWithData(const std::optional<platform::Value>& data);
    void returnToDelegateWithError(const QXWebserviceError& error);
    void deliver(const std::function<void(QXWebserviceRequestDelegate&)>& call);

    platform::HttpRequest request_;
    std::string receivedData_;
    std::optional<platform::Value> parsedData_;
    platform::HttpResponse urlResponse_;
    std::string requestURL_;
    std::weak_ptr<QXWebserviceRequestDelegate> delegate_;
    platform::Value tag_;
    std::shared_ptr<platform::URLConnection> connection_;
    bool delivered_ = false;
};
