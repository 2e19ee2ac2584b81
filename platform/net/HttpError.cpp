/*
 * Turns a transfer failure into short English text: a fixed phrase for its kind, followed by the
 * error's own detail when there is one.
 */
#include "platform/net/HttpError.h"

namespace platform {

const char* HttpError::nameOf(Kind kind) {
    switch (kind) {
        case Kind::BadURL: return "bad URL";
        case Kind::InvalidHeader: return "invalid header";
        case Kind::HostNotFound: return "host not found";
        case Kind::CannotConnect: return "cannot connect";
        case Kind::TimedOut: return "timed out";
        case Kind::SecureConnectionFailed: return "secure connection failed";
        case Kind::NetworkConnectionLost: return "network connection lost";
        case Kind::TooManyRedirects: return "too many redirects";
        case Kind::ReplyTooLarge: return "reply too large";
        case Kind::BadServerResponse: return "bad server response";
        case Kind::Cancelled: return "cancelled";
        case Kind::Other: return "network error";
        case Kind::InsecureTransport: return "insecure connection refused";
    }
    // Every enumerator returns above, so only a value outside the enumeration, such as one cast
    // from an integer, gets here.
    return "network error";
}

std::string HttpError::description() const {
    std::string text = nameOf(kind_);
    // An empty message leaves the bare phrase, with no trailing colon.
    if (!message_.empty()) text += ": " + message_;
    return text;
}

}  // namespace platform
