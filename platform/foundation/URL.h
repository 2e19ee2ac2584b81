#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// An address (RFC 3986): an absolute URL ("https://host:8080/a/b?x=1#top") or a relative reference ("a/b?x=1").
// parse() answers none when the text does not form an address: characters that must be escaped (blanks,
// quotes, angle brackets, non-ASCII), a malformed %-escape, a bad scheme or port, or an empty text.
// Path segments and query values given by callers are put in with percent-escaping (UTF-8), never as they are.
class URL {
public:
    static std::optional<URL> parse(std::string_view text);
    // "scheme://host" plus the escaped path segments (each escaped on its own) and the escaped query items.
    static std::optional<URL> make(std::string_view scheme, std::string_view host,
                                   const std::vector<std::string>& pathSegments = {},
                                   const std::vector<std::pair<std::string, std::string>>& queryItems = {});

    // Percent-escapes every byte except the unreserved characters A-Z a-z 0-9 - . _ ~ (so "/", "?", "&", "=",
    // "+", "#" and "%" are escaped too): safe for one path segment or one query name or value.
    static std::string escape(std::string_view text);
    // Decodes %XX escapes; "+" stays "+". Absent for a malformed escape.
    static std::optional<std::string> unescape(std::string_view text);

    const std::string& absoluteString() const { return text_; }
    const std::string& scheme() const { return scheme_; }  // lower-case; empty for a relative reference
    const std::string& host() const { return host_; }      // as written, without [] for IPv6
    std::optional<int> port() const { return port_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    std::string path() const;  // decoded; "" when there is none
    const std::string& percentEncodedPath() const { return path_; }
    std::optional<std::string> query() const { return query_; }  // as written (still escaped), without "?"
    std::optional<std::string> fragment() const { return fragment_; }
    // The query's name=value pairs, decoded ("+" stays "+"); a name without "=" has an empty value.
    std::vector<std::pair<std::string, std::string>> queryItems() const;
    std::vector<std::string> pathComponents() const;  // decoded segments, without empty ones
    std::string lastPathComponent() const;
    bool isAbsolute() const { return !scheme_.empty(); }

    // A copy with one more path segment (escaped) / one more query item (escaped).
    URL appendingPathComponent(std::string_view segment) const;
    URL appendingQueryItem(std::string_view name, std::string_view value) const;

    bool operator==(const URL& other) const { return text_ == other.text_; }

private:
    URL() = default;
    void rebuild();

    std::string text_;
    std::string scheme_;
    std::optional<std::string> authority_;  // present when the text has "//"
    std::string user_;
    std::string password_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace platform
