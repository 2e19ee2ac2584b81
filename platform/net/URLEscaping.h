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

// The address in libcurl's normal form when it forms an absolute http or https address (a host is required;
// blanks and control characters are refused, bytes outside ASCII are escaped first); absent otherwise.
std::optional<std::string> normalizedHTTPURL(std::string_view url);

// "scheme://host:port" of an absolute address, in lower case with the scheme's default port filled in
// ("https://example.com:443"); absent when the address has no scheme or host.
std::optional<std::string> originOf(std::string_view url);
// `reference` (a redirect's "Location": absolute, or relative to `base`) made absolute; absent when it does
// not form.
std::optional<std::string> resolvedReference(std::string_view base, std::string_view reference);

}  // namespace urlescaping

}  // namespace platform
