#pragma once
#include <string>
#include <string_view>

#include "platform/net/HttpHeaders.h"

namespace platform {

// How a request may use cached replies. There is no local reply cache in this layer, so every policy loads from
// the origin; the value is kept for callers that read it back.
enum class CachePolicy {
    UseProtocolCachePolicy,
    ReloadIgnoringLocalCacheData,
    ReloadIgnoringLocalAndRemoteCacheData,
    ReturnCacheDataElseLoad,
};

// A mutable HTTP request: method, address, ordered headers, body, time-out and cache policy.
// The address is a text; it is checked (and non-ASCII bytes escaped) when the request is sent.
class HttpRequest {
public:
    static constexpr double kDefaultTimeoutInterval = 60.0;

    HttpRequest() = default;
    explicit HttpRequest(std::string url, std::string method = "GET")
        : url_(std::move(url)), method_(std::move(method)) {}

    const std::string& url() const { return url_; }
    void setURL(std::string url) { url_ = std::move(url); }

    const std::string& method() const { return method_; }
    void setMethod(std::string method) { method_ = std::move(method); }

    const HttpHeaders& headers() const { return headers_; }
    HttpHeaders& headers() { return headers_; }
    // Adds a value: a name already present gets ", " and the new value appended.
    void addHeader(std::string_view name, std::string_view value) { headers_.add(name, value); }
    void setHeader(std::string_view name, std::string_view value) { headers_.set(name, value); }
    std::optional<std::string> header(std::string_view name) const { return headers_.value(name); }

    const std::string& body() const { return body_; }
    void setBody(std::string body) { body_ = std::move(body); }

    // Seconds without any progress (connecting, sending or receiving) after which the request fails.
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

    CachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(CachePolicy policy) { cachePolicy_ = policy; }

private:
    std::string url_;
    std::string method_ = "GET";
    HttpHeaders headers_;
    std::string body_;
    double timeoutInterval_ = kDefaultTimeoutInterval;
    CachePolicy cachePolicy_ = CachePolicy::UseProtocolCachePolicy;
};

}  // namespace platform
