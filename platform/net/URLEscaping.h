#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Percent-escaping for building addresses from outside values, on libcurl's URL functions.
namespace urlescaping {

// Every byte except the unreserved ones (A-Z a-z 0-9 - . _ ~) as %XX: for one path segment ("a/b" -> "a%2Fb").
std::string escapePathSegment(std::string_view segment);
// The same rule for a query name or value ("a&b=c" -> "a%26b%3Dc"; a blank is "%20").
std::string escapeQueryValue(std::string_view value);
// "%XX" decoded; absent when the text holds a malformed escape.
std::optional<std::string> unescape(std::string_view text);

// Bytes outside ASCII written as %XX (UTF-8 kept byte by byte); everything else unchanged. Used before an
// address is parsed, so that a path or query holding letters such as "ä" forms an address.
std::string escapeNonASCII(std::string_view url);

// The parts of an address that is plainly in libcurl's normal form already, read without libcurl (a request's
// address made by the program itself): a lower-case "http" or "https" scheme; a host name in lower case that begins
// with a letter, or four decimal octets without leading zeros; an optional port from 1 to 65535 without leading
// zeros; a path from "/" of unreserved characters, sub-delimiters, ":", "@" and "%XX" escapes, with no "." or ".."
// segment and no escaped dot; an optional query, not empty, of the same and "/" and "?"; no user and no fragment.
// Absent for any other address, which libcurl reads. The views point into `url`.
struct PlainHTTPURL {
    std::string_view scheme;
    std::string_view host;
    std::string_view port;  // empty: the scheme's default
};
std::optional<PlainHTTPURL> plainHTTPURL(std::string_view url);

// The address in libcurl's normal form when it forms an absolute http or https address (a host is required;
// blanks and control characters are refused, bytes outside ASCII are escaped first); absent otherwise.
std::optional<std::string> normalizedHTTPURL(std::string_view url);

// "scheme://host:port" of an absolute address, in lower case with the scheme's default port filled in
// ("https://example.com:443"); absent when the address has no scheme or host.
std::optional<std::string> originOf(std::string_view url);
// The same for an address read by plainHTTPURL.
std::string originOf(const PlainHTTPURL& plain);
// `reference` (a redirect's "Location": absolute, or relative to `base`) made absolute; absent when it does
// not form.
std::optional<std::string> resolvedReference(std::string_view base, std::string_view reference);

}  // namespace urlescaping

}  // namespace platform
