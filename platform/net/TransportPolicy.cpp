/*
 * Decides from an address's scheme and host whether credentials may travel and whether a redirect
 * may be followed. Simple addresses are split by plainHTTPURL; the rest go through libcurl's
 * parser, by way of originOf for the scheme and hostOf for the host. An address that cannot be
 * read has neither, so it may not carry credentials.
 */
#include "platform/net/TransportPolicy.h"

#include <curl/curl.h>

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/URLEscaping.h"

namespace platform::transportpolicy {

namespace {

std::optional<std::string> schemeOf(std::string_view url) {
    auto origin = urlescaping::originOf(url);
    if (!origin) return std::nullopt;
    return origin->substr(0, origin->find(':'));
}

// A decimal number from 0 to 255 with no sign and at most three digits.
bool isOctet(std::string_view part) {
    // Three digits at most also keep `value` below 1000, so it cannot overflow. Leading zeros
    // pass: "001" is 1.
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= 255;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
    std::string name = text::lowercased(host);
    if (name == "localhost" || name == "::1" || name == "[::1]") return true;
    // 127.a.b.c
    if (name.rfind("127.", 0) != 0) return false;
    // Every part must be an octet and there must be four: "127.1" stops at two, "127.0.0.1." ends
    // in an empty part, and "127.0.0.1.example" fails at its fifth.
    int parts = 0;
    std::string_view rest(name);
    while (true) {
        auto dot = rest.find('.');
        if (!isOctet(rest.substr(0, dot))) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return parts == 4;
}

std::optional<std::string> hostOf(std::string_view url) {
    if (auto plain = urlescaping::plainHTTPURL(url)) return std::string(plain->host);
    std::string escaped = urlescaping::escapeNonASCII(url);
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, escaped.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    char* part = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK || !part) return std::nullopt;
    std::string host = text::lowercased(part);
    curl_free(part);
    if (host.empty()) return std::nullopt;
    return host;
}

namespace {

bool mayCarryCredentials(const urlescaping::PlainHTTPURL& plain) {
    return plain.scheme == "https" || isLoopbackHost(plain.host);
}

HttpError credentialsRefusal() {
    return HttpError(HttpError::Kind::InsecureTransport,
                     "credentials and sessions go only over https (or to this machine); nothing was sent");
}

}  // namespace

bool mayCarryCredentials(std::string_view url) {
    // An address of the program's own making is read once, without a copy (every request of a session asks).
    if (auto plain = urlescaping::plainHTTPURL(url)) return mayCarryCredentials(*plain);
    auto scheme = schemeOf(url);
    if (scheme == "https") return true;
    // An absent scheme differs from "http" too, so an unreadable address is refused here.
    if (scheme != "http") return false;
    auto host = hostOf(url);
    return host && isLoopbackHost(*host);
}

bool allowsRedirect(std::string_view from, std::string_view to) {
    // An absent scheme is not "https": from https, an unreadable target is refused, while from any
    // other start every target passes.
    return !(schemeOf(from) == "https" && schemeOf(to) != "https");
}

std::optional<HttpError> credentialsError(const HttpRequest& request) {
    if (!request.carriesCredentials() || mayCarryCredentials(request.url())) return std::nullopt;
    return credentialsRefusal();
}

std::optional<HttpError> credentialsError(const HttpRequest& request, const urlescaping::PlainHTTPURL& plain) {
    if (!request.carriesCredentials() || mayCarryCredentials(plain)) return std::nullopt;
    return credentialsRefusal();
}

}  // namespace platform::transportpolicy
