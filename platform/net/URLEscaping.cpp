/*
 * Splits, escapes, normalizes and compares web addresses. plainHTTPURL is a strict reader for
 * addresses libcurl would leave unchanged; whatever it declines is not thereby invalid but goes to
 * libcurl's parser, after escapeNonASCII has made it ASCII. normalizedHTTPURL and originOf both
 * rely on this, so the strict reader must accept nothing that libcurl would rewrite or refuse, or
 * the two ways would give different answers for one address. resolvedReference uses libcurl alone,
 * as it has to merge two addresses.
 */
#include "platform/net/URLEscaping.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/foundation/Value.h"
#include "platform/net/ByteTables.h"

namespace platform::urlescaping {

namespace {
bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string escapeAll(std::string_view text) {
    // libcurl takes a length of 0 to mean that it should measure the text itself, which needs a
    // terminating zero that a string_view need not have, so empty text must not reach it.
    if (text.empty()) return "";
    // Nothing to escape (a number, a name): the text as it is, without a round through libcurl.
    if (std::all_of(text.begin(), text.end(), isUnreserved)) return std::string(text);
    // libcurl ignores the handle argument of curl_easy_escape; it escapes all but the unreserved bytes.
    std::unique_ptr<char, decltype(&curl_free)> escaped(curl_easy_escape(nullptr, text.data(),
                                                                         static_cast<int>(text.size())),
                                                        &curl_free);
    return escaped ? std::string(escaped.get()) : std::string();
}

using URLHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// One part of a parsed address, copied so that libcurl's own buffer can be freed at once. A part
// the address lacks, such as a port, is absent rather than an error.
std::optional<std::string> urlPart(CURLU* handle, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(handle, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string value = text;
    curl_free(text);
    return value;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

// Longer addresses go through libcurl, which has limits of its own.
constexpr std::size_t kLongestPlainURL = 4096;

// A decimal number from `least` to `most` without leading zeros.
bool isPlainNumber(std::string_view digits, unsigned least, unsigned most) {
    // Five digits at most keep `value` within 99999, so it cannot overflow before the range check.
    // "0" passes, "08" does not.
    if (digits.empty() || digits.size() > 5 || (digits[0] == '0' && digits.size() > 1)) return false;
    unsigned value = 0;
    for (char c : digits) {
        if (!isDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= least && value <= most;
}

// A host name libcurl keeps as it stands: no upper case (kept as given), no number it would rewrite ("127.1",
// "0x7f.1"), no empty label.
bool isPlainHost(std::string_view host) {
    if (host.empty()) return false;
    // The first character picks the rule: a lower-case letter starts a name, anything else must be
    // four plain numbers. "1a.example" is therefore declined, as is an IPv6 address in brackets,
    // and both are left to libcurl.
    if (isLowerLetter(host[0])) {
        char before = '.';
        for (char c : host) {
            if (c == '.' && before == '.') return false;
            if (c != '.' && c != '-' && !isDigit(c) && !isLowerLetter(c)) return false;
            before = c;
        }
        // The loop catches an empty label inside the name ("a..b"); a dot at the very end shows
        // only here.
        return before != '.';
    }
    int octets = 0;
    for (std::size_t start = 0;; ++octets) {
        std::size_t dot = host.find('.', start);
        if (!isPlainNumber(host.substr(start, dot - start), 0, 255)) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return octets == 3;
}

// Unreserved characters, sub-delimiters, ":" and "@": kept as they stand in a path or a query. A table: every
// request's address is read byte by byte on its way out.
constexpr std::array<bool, 256> kPlainPathBytes = alphanumericBytesAnd("-._~!$&'()*+,;=:@");

// Without the cast, a byte from 0x80 up could be a negative char and index outside the table.
bool isPlainPathByte(char c) { return kPlainPathBytes[static_cast<unsigned char>(c)]; }

// A path ("/" and on) or, with `inQuery`, a query's text after "?", that libcurl keeps as it stands.
bool isPlainPathOrQuery(std::string_view text, bool inQuery) {
    std::size_t segmentStart = 0;
    // Runs one step past the last character so that the final segment is checked too: in "/a/.."
    // the ".." is seen only when `i` equals the size.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool ends = i == text.size() || text[i] == '/';
        if (ends && !inQuery) {
            // "." and ".." segments are resolved away by libcurl; escaped dots may be one day.
            std::string_view segment = text.substr(segmentStart, i - segmentStart);
            if (segment == "." || segment == "..") return false;
            segmentStart = i + 1;
        }
        if (i == text.size()) break;
        const char c = text[i];
        if (c == '/' || (inQuery && c == '?') || isPlainPathByte(c)) continue;
        // Whatever is not plain must be a full escape, "%" and two hex digits. A space, a "#" or a
        // cut-off "%4" sends the whole address to libcurl.
        if (c != '%' || i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return false;
        if (!inQuery && text[i + 1] == '2' && (text[i + 2] == 'e' || text[i + 2] == 'E')) return false;
        // Steps over the two digits; the loop's own step then passes the last of them.
        i += 2;
    }
    return true;
}
}  // namespace

std::optional<PlainHTTPURL> plainHTTPURL(std::string_view url) {
    if (url.size() > kLongestPlainURL) return std::nullopt;
    PlainHTTPURL plain;
    std::string_view rest;
    if (url.rfind("https://", 0) == 0) {
        plain.scheme = url.substr(0, 5);
        rest = url.substr(8);
    } else if (url.rfind("http://", 0) == 0) {
        plain.scheme = url.substr(0, 4);
        rest = url.substr(7);
    } else {
        return std::nullopt;
    }
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;  // libcurl adds the "/"
    std::string_view authority = rest.substr(0, slash);
    const std::size_t colon = authority.find(':');
    plain.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
        plain.port = authority.substr(colon + 1);
        // An empty port ("a.b:") and one with leading zeros are declined as well.
        if (!isPlainNumber(plain.port, 1, 65535)) return std::nullopt;
    }
    if (!isPlainHost(plain.host)) return std::nullopt;
    std::string_view path = rest.substr(slash);
    const std::size_t question = path.find('?');
    if (question != std::string_view::npos) {
        std::string_view query = path.substr(question + 1);
        if (query.empty() || !isPlainPathOrQuery(query, true)) return std::nullopt;  // libcurl drops a bare "?"
        path = path.substr(0, question);
    }
    if (!isPlainPathOrQuery(path, false)) return std::nullopt;
    return plain;
}

std::string escapePathSegment(std::string_view segment) { return escapeAll(segment); }

std::string escapeQueryValue(std::string_view value) { return escapeAll(value); }

// Undoes percent escapes only; a "+" stays a "+". One broken escape makes the whole result absent,
// and "%00" yields a zero byte, so the result may hold any bytes.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter "A".
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

// Bytes from 0x80 up become escapes: the UTF-8 pair C3 A9 turns into "%C3%A9". ASCII, "%"
// included, is left alone, so escapes already present are not escaped again and a second pass
// changes nothing.
std::string escapeNonASCII(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> normalizedHTTPURL(std::string_view url) {
    if (plainHTTPURL(url)) return std::string(url);
    std::string escaped = escapeNonASCII(url);
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    // Flags of 0 make libcurl refuse schemes it does not support, and an address without any
    // scheme; the check below narrows the rest to http and https.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, escaped.c_str(), 0) != CURLUE_OK) return std::nullopt;

    char* part = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK) return std::nullopt;
    std::string scheme = text::lowercased(part);
    curl_free(part);
    if (scheme != "http" && scheme != "https") return std::nullopt;

    part = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK) return std::nullopt;
    bool hasHost = part && *part;
    curl_free(part);
    if (!hasHost) return std::nullopt;

    part = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_URL, &part, 0) != CURLUE_OK) return std::nullopt;
    std::string normal = part;
    curl_free(part);
    return normal;
}

std::string originOf(const PlainHTTPURL& plain) {
    std::string origin;
    // Ten more bytes cover "://", ":" and a port of up to five digits.
    origin.reserve(plain.scheme.size() + plain.host.size() + 10);
    origin.append(plain.scheme).append("://").append(plain.host).append(":");
    // plainHTTPURL yields only "http" or "https", so a length of 5 means https.
    if (plain.port.empty()) origin.append(plain.scheme.size() == 5 ? "443" : "80");
    else
        origin.append(plain.port);
    return origin;
}

std::optional<std::string> originOf(std::string_view url) {
    if (auto plain = plainHTTPURL(url)) return originOf(*plain);
    std::string escaped = escapeNonASCII(url);
    URLHandle handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, escaped.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    auto scheme = urlPart(handle.get(), CURLUPART_SCHEME);
    auto host = urlPart(handle.get(), CURLUPART_HOST);
    auto port = urlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || host->empty()) return std::nullopt;
    return text::lowercased(*scheme) + "://" + text::lowercased(*host) + ":" + port.value_or("");
}

std::optional<std::string> resolvedReference(std::string_view base, std::string_view reference) {
    std::string escapedBase = escapeNonASCII(base);
    std::string escapedReference = escapeNonASCII(reference);
    URLHandle handle(curl_url(), &curl_url_cleanup);
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, escapedBase.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    // With an address already set, a relative reference is resolved against it.
    if (curl_url_set(handle.get(), CURLUPART_URL, escapedReference.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return urlPart(handle.get(), CURLUPART_URL);
}

}  // namespace platform::urlescaping
