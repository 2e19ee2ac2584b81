/*
 * Splits a URL text into checked parts, gives them out decoded, and builds new URLs from old ones.
 * Parsing cuts the fragment and query off the end, then the scheme and authority off the front,
 * and what remains is the path. Path, query and fragment are stored still escaped, so that an
 * escaped delimiter is not mistaken for a real one; the accessors split first and decode
 * afterwards. The appending methods work on a copy, escape what they add and then rebuild the full
 * text from the parts.
 */
#include "platform/foundation/URL.h"

#include <cctype>

#include "platform/foundation/Value.h"

namespace platform {

namespace {

// These characters stand for themselves everywhere in a URL, so escape() leaves them and encodes
// the rest.
bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelimiter(unsigned char c) {
    return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}
// Characters allowed to stand unescaped in a part ("extra" adds the part's own delimiters).
bool allowed(unsigned char c, std::string_view extra) {
    return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@' ||
           extra.find(static_cast<char>(c)) != std::string_view::npos;
}

// Answers -1 for anything but a hex digit, which the callers test before they use the value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every character is allowed or a well-formed %-escape.
bool validPart(std::string_view part, std::string_view extra) {
    for (size_t i = 0; i < part.size(); ++i) {
        auto c = static_cast<unsigned char>(part[i]);
        if (c == '%') {
            // Both digits have to lie inside the part: "%4" at its end is refused, "%41" passes.
            if (i + 2 >= part.size() || hexValue(part[i + 1]) < 0 || hexValue(part[i + 2]) < 0) return false;
            i += 2;
        } else if (!allowed(c, extra)) {
            return false;
        }
    }
    return true;
}

bool validScheme(std::string_view scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

}  // namespace

// Works byte by byte, so a UTF-8 character becomes several escapes: "é" turns into "%C3%A9".
// Delimiters such as '/', '&' and '=' are escaped too, which keeps a segment or query value in one
// piece.
std::string URL::escape(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Absent when a '%' lacks its two hex digits. A '+' stays a plus sign and is not read as a space.
std::optional<std::string> URL::unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return std::nullopt;
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    return out;
}

// Any malformed part makes the whole result absent. Relative texts are accepted: scheme,
// authority, query and fragment may each be missing.
std::optional<URL> URL::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    URL url;
    std::string_view rest = text;

    // fragment and query first, so that their "?" and ":" are not read as anything else
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment_ = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
        if (!validPart(*url.fragment_, "/?")) return std::nullopt;
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        // A '?' with nothing after it gives a present but empty query, so rebuild() still writes
        // the question mark.
        url.query_ = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
        if (!validPart(*url.query_, "/?")) return std::nullopt;
    }
    // scheme: letters before the first ":" that comes before any "/"
    auto colon = rest.find(':');
    auto slash = rest.find('/');
    // A colon behind a slash belongs to the path, as in "/a:b". Without a slash before it the
    // front is taken for a scheme, so "localhost:80" has the scheme "localhost" and the path "80".
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        auto scheme = rest.substr(0, colon);
        if (!validScheme(scheme)) return std::nullopt;
        url.scheme_ = text::lowercased(scheme);
        rest = rest.substr(colon + 1);
    }
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        auto end = rest.find('/');
        auto authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        url.authority_ = std::string(authority);

        // The last '@' ends the user part and its first ':' starts the password, which may hold
        // further colons. Both are stored decoded, unlike the host and path.
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            auto info = authority.substr(0, at);
            authority = authority.substr(at + 1);
            if (!validPart(info, "")) return std::nullopt;
            auto split = info.find(':');
            url.user_ = unescape(info.substr(0, split)).value_or("");
            if (split != std::string_view::npos) url.password_ = unescape(info.substr(split + 1)).value_or("");
        }
        std::string_view portText;
        // An address in brackets has colons of its own, so the port is looked for only behind the
        // bracket: "[::1]:8080" gives the host "::1" and the port 8080.
        if (!authority.empty() && authority[0] == '[') {
            auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            url.host_ = std::string(authority.substr(1, close - 1));
            for (char c : url.host_)
                if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
            auto after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return std::nullopt;
                portText = after.substr(1);
                if (portText.empty()) return std::nullopt;
            }
        } else {
            auto portColon = authority.rfind(':');
            if (portColon != std::string_view::npos) {
                portText = authority.substr(portColon + 1);
                authority = authority.substr(0, portColon);
                if (portText.empty()) return std::nullopt;
            }
            // validPart lets a colon through, so it is ruled out here: an unbracketed "::1" would
            // otherwise become the host ":" with port 1.
            if (!validPart(authority, "") || authority.find_first_of(":@") != std::string_view::npos)
                return std::nullopt;
            url.host_ = std::string(authority);
        }
        if (!portText.empty()) {
            // Five digits at most keep the sum within an int; 99999 still gets this far and fails
            // the range check below.
            if (portText.size() > 5) return std::nullopt;
            int port = 0;
            for (char c : portText) {
                if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
                port = port * 10 + (c - '0');
            }
            if (port > 65535) return std::nullopt;
            url.port_ = port;
        }
    }
    if (!validPart(rest, "/")) return std::nullopt;
    url.path_ = std::string(rest);
    url.text_ = std::string(text);
    return url;
}

// The host goes through parse(), so it may carry a port, as in "localhost:8080". Segments and
// query items are given unescaped, since the appending methods escape them.
std::optional<URL> URL::make(std::string_view scheme, std::string_view host,
                             const std::vector<std::string>& pathSegments,
                             const std::vector<std::pair<std::string, std::string>>& queryItems) {
    auto url = parse(std::string(scheme) + "://" + std::string(host));
    if (!url || url->host_.empty()) return std::nullopt;
    for (const auto& segment : pathSegments) *url = url->appendingPathComponent(segment);
    for (const auto& [name, value] : queryItems) *url = url->appendingQueryItem(name, value);
    return url;
}

// Once decoded, a "%2F" inside a segment looks like a separator; pathComponents() keeps the two
// apart.
std::string URL::path() const { return unescape(path_).value_or(path_); }

// Splits at '&' and at the first '=' before decoding, so an escaped "%26" stays inside its value.
// "a=1&&b" gives a with "1" and b with an empty value; repeated names are kept in order.
std::vector<std::pair<std::string, std::string>> URL::queryItems() const {
    std::vector<std::pair<std::string, std::string>> items;
    if (!query_ || query_->empty()) return items;
    std::string_view rest = *query_;
    while (true) {
        auto amp = rest.find('&');
        auto item = rest.substr(0, amp);
        if (!item.empty()) {
            auto eq = item.find('=');
            auto name = unescape(item.substr(0, eq)).value_or("");
            auto value = eq == std::string_view::npos ? std::string() : unescape(item.substr(eq + 1)).value_or("");
            items.emplace_back(std::move(name), std::move(value));
        }
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return items;
}

// Empty segments are dropped, so leading, doubled and trailing slashes leave no trace:
// "/a//b%2Fc/" gives "a" and "b/c".
std::vector<std::string> URL::pathComponents() const {
    std::vector<std::string> segments;
    std::string_view rest = path_;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        auto segment = rest.substr(0, slash);
        if (!segment.empty()) segments.push_back(unescape(segment).value_or(std::string(segment)));
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
    }
    return segments;
}

// A path of slashes alone answers "/", an empty path an empty string.
std::string URL::lastPathComponent() const {
    auto segments = pathComponents();
    return segments.empty() ? (path_.empty() ? "" : "/") : segments.back();
}

// Has to run after a change to the path or query, or the full text keeps its old content. The
// authority is written as one stored piece, so changing the host or port member alone would not
// show.
void URL::rebuild() {
    std::string text;
    if (!scheme_.empty()) text += scheme_ + ":";
    if (authority_) text += "//" + *authority_;
    text += path_;
    if (query_) text += "?" + *query_;
    if (fragment_) text += "#" + *fragment_;
    text_ = std::move(text);
}

URL URL::appendingPathComponent(std::string_view segment) const {
    URL url = *this;
    // Adds a slash only when the path does not end in one: "/a" and "/a/" with "b c" both become
    // "/a/b%20c".
    if (url.path_.empty() || url.path_.back() != '/') url.path_ += '/';
    url.path_ += escape(segment);
    url.rebuild();
    return url;
}

URL URL::appendingQueryItem(std::string_view name, std::string_view value) const {
    URL url = *this;
    std::string item = escape(name) + "=" + escape(value);
    // An empty query is replaced, not extended, which avoids a stray '&' right after the '?'.
    url.query_ = (url.query_ && !url.query_->empty()) ? *url.query_ + "&" + item : item;
    url.rebuild();
    return url;
}

}  // namespace platform
