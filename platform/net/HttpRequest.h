#pragma once
#include <string>
#include <string_view>

#include "platform/net/HttpHeaders.h"
#include "platform/net/ReplyLimits.h"

namespace platform {

// How a request may use cached replies. There is no local reply cache in this layer, so every policy loads from
// the origin; the value is kept for callers that read it back.
enum class CachePolicy {
    UseProtocolCachePolicy,
    ReloadIgnoringLocalCacheData,
    ReloadIgnoringLocalAndRemoteCacheData,
    ReturnCacheDataElseLoad,
};

// Which redirects a request follows. Only http and https targets are ever followed, at most
// kMaximumRedirects of them, and never from https to plain http (transportpolicy). A request that carries a
// session or credentials ("Cookie" or "Authorization") follows only redirects within its own origin whatever
// its policy says.
enum class RedirectPolicy {
    Follow,      // any http or https target
    SameOrigin,  // the same scheme, host and port only; a redirect elsewhere is answered as the reply itself
};

// A mutable HTTP request: method, address, ordered headers, body, time-out, overall deadline, the largest
// reply body it accepts, its redirect policy and cache policy.
// The address is a text; it is checked (and non-ASCII bytes escaped) when the request is sent.
class HttpRequest {
public:
    static constexpr double kDefaultTimeoutInterval = 60.0;
    static constexpr double kDefaultDeadlineInterval = 120.0;
    static constexpr int kMaximumRedirects = 5;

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

    // Seconds from the start after which the request fails even while data still trickles in.
    double deadlineInterval() const { return deadlineInterval_; }
    void setDeadlineInterval(double seconds) { deadlineInterval_ = seconds; }

    // The largest reply body accepted, in bytes after decompression (ReplyLimits); 0: no limit.
    std::size_t maximumBodyLength() const { return maximumBodyLength_; }
    void setMaximumBodyLength(std::size_t bytes) { maximumBodyLength_ = bytes; }

    RedirectPolicy redirectPolicy() const { return redirectPolicy_; }
    void setRedirectPolicy(RedirectPolicy policy) { redirectPolicy_ = policy; }
    // SameOrigin when the policy says so or the request carries a session or credentials.
    RedirectPolicy effectiveRedirectPolicy() const {
        if (headers_.contains("Cookie") || headers_.contains("Authorization")) return RedirectPolicy::SameOrigin;
        return redirectPolicy_;
    }

    CachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(CachePolicy policy) { cachePolicy_ = policy; }

    // The request carries credentials or a session: set for a password in the body; a "Cookie" or
    // "Authorization" header counts by itself. Such a request goes only over https or to a loopback host
    // (transportpolicy); any other is refused before it is sent, with HttpError::Kind::InsecureTransport.
    bool carriesCredentials() const {
        return carriesCredentials_ || headers_.contains("Cookie") || headers_.contains("Authorization");
    }
    void setCarriesCredentials(bool carries) { carriesCredentials_ = carries; }

    // The reply body is counted as it arrives and then dropped: a URL connection reports only the lengths of
    // its pieces (URLConnectionDelegate::didReceiveDataLength), and the HTTP client answers an empty body. For
    // transfers that measure rather than read (the data speed test).
    bool discardsReplyBody() const { return discardsReplyBody_; }
    void setDiscardsReplyBody(bool discards) { discardsReplyBody_ = discards; }

    // A successful (2xx) reply's body is read as JSON on the network thread (HttpResponse::parsedJSON), so that
    // the main thread only applies it. The HTTP client only; the body stays in the reply as well.
    bool parsesJSONReply() const { return parsesJSONReply_; }
    void setParsesJSONReply(bool parses) { parsesJSONReply_ = parses; }

    // Every part alike: the same request on the wire, sent the same way.
    bool operator==(const HttpRequest&) const = default;

private:
    std::string url_;
    std::string method_ = "GET";
    HttpHeaders headers_;
    std::string body_;
    double timeoutInterval_ = kDefaultTimeoutInterval;
    double deadlineInterval_ = kDefaultDeadlineInterval;
    std::size_t maximumBodyLength_ = ReplyLimits::kDefault;
    RedirectPolicy redirectPolicy_ = RedirectPolicy::Follow;
    CachePolicy cachePolicy_ = CachePolicy::UseProtocolCachePolicy;
    bool carriesCredentials_ = false;
    bool discardsReplyBody_ = false;
    bool parsesJSONReply_ = false;
};

}  // namespace platform
