#pragma once
#include <memory>
#include <string>

#include "platform/foundation/JSON.h"
#include "platform/net/HttpHeaders.h"

namespace platform {

// A reply body read as JSON (parseJSON's value, and why it was refused when it was), with the objects it holds
// (jsonObjectCount) counted where it was read.
struct ParsedJSONReply {
    Value value;
    std::string error;
    JSONRefusal refusal = JSONRefusal::None;
    std::size_t objects = 0;

    ParsedJSONReply() = default;
    ParsedJSONReply(ParsedJSONReply&&) noexcept = default;
    ParsedJSONReply& operator=(ParsedJSONReply&&) noexcept = default;
    // Frees the value from its leaves up: the library frees a nested value by first moving everything it holds onto
    // a list of its own, and replies are freed by the hundred on the network threads.
    ~ParsedJSONReply();
};

// A reply body read as JSON, its objects counted.
ParsedJSONReply readJSONReply(std::string_view body);

// An HTTP reply: status, headers (names without regard to case; repeated fields joined with ", "), body and the
// address that answered (after redirects). A status of 0 means no reply came.
class HttpResponse {
public:
    int statusCode() const { return statusCode_; }
    void setStatusCode(int status) { statusCode_ = status; }

    const HttpHeaders& headers() const { return headers_; }
    HttpHeaders& headers() { return headers_; }
    std::optional<std::string> header(std::string_view name) const { return headers_.value(name); }

    const std::string& body() const { return body_; }
    std::string& body() { return body_; }
    void setBody(std::string body) { body_ = std::move(body); }

    const std::string& url() const { return url_; }
    void setURL(std::string url) { url_ = std::move(url); }

    // The media type of "Content-Type" in lower case without parameters ("application/json"); empty when none.
    std::string mimeType() const;
    // The "charset" parameter of "Content-Type" in lower case; empty when none.
    std::string textEncodingName() const;
    // "Content-Length" when it is a decimal number, else -1.
    long long expectedContentLength() const;

    bool hasReply() const { return statusCode_ != 0; }

    // The body read as JSON, for a request that asked for it (HttpRequest::setParsesJSONReply) and got a 2xx
    // reply with a body; null otherwise.
    // Its reader may move the value out (a reply is read once).
    const std::shared_ptr<ParsedJSONReply>& parsedJSON() const { return parsedJSON_; }
    void setParsedJSON(std::shared_ptr<ParsedJSONReply> parsed) { parsedJSON_ = std::move(parsed); }

private:
    int statusCode_ = 0;
    HttpHeaders headers_;
    std::string body_;
    std::string url_;
    std::shared_ptr<ParsedJSONReply> parsedJSON_;
};

}  // namespace platform
