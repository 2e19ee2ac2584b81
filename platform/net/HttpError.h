#pragma once
#include <string>

namespace platform {

// Why a transfer produced no usable reply. Every such failure comes with HTTP status 0.
class HttpError {
public:
    enum class Kind {
        BadURL,                  // the address does not form (a blank in it, no host, a scheme other than http(s))
        InvalidHeader,           // a header name that is not a token, or a value with CR, LF or NUL
        HostNotFound,            // the name does not resolve
        CannotConnect,           // refused or unreachable
        TimedOut,                // no progress within the request's time-out, or no whole reply by its deadline
        SecureConnectionFailed,  // TLS failure, the certificate included
        NetworkConnectionLost,   // the connection broke during the exchange
        TooManyRedirects,
        ReplyTooLarge,      // the body grew past the request's largest accepted length
        BadServerResponse,  // the reply is not HTTP
        Cancelled,
        Other,
        InsecureTransport,  // credentials or a session over plain http to another machine, or an https
                            // request redirected to plain http: refused, nothing goes out in clear
    };

    HttpError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    // A short English text: the kind's name and the detail ("timed out: no progress for 0.3 s").
    std::string description() const;
    static const char* nameOf(Kind kind);

private:
    Kind kind_;
    std::string message_;
};

}  // namespace platform
