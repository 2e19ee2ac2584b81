/*
 * Looks up headers and query parameters in a received request. The query is kept raw and is split
 * and decoded anew on each lookup, so an escaped "&" or "=" inside a value does not break it
 * apart. Absent and malformed parameters look the same to the caller.
 */
#include "sandbox/server/SandboxRequest.h"

#include "platform/foundation/Value.h"

namespace sandbox {

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding of one query part: "+" is a blank, "%XX" a byte; absent on a malformed escape.
std::optional<std::string> formDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] != '%') {
            out.push_back(text[i]);
        } else {
            // Both digits must lie within the text. "%2F" gives 2 * 16 + 15 = 47, a slash.
            if (i + 2 >= text.size()) return std::nullopt;
            int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
    }
    return out;
}
}  // namespace

std::optional<std::string> SandboxRequest::header(std::string_view name) const {
    for (auto& [field, value] : headers)
        if (platform::text::equalsIgnoringCase(field, name)) return value;
    return std::nullopt;
}

size_t SandboxRequest::headerCount(std::string_view name) const {
    size_t count = 0;
    for (auto& [field, value] : headers)
        if (platform::text::equalsIgnoringCase(field, name)) ++count;
    return count;
}

std::vector<std::string> SandboxRequest::queryValues(std::string_view name) const {
    std::vector<std::string> found;
    size_t start = 0;
    // The last pair sets start to one past the size, which ends the loop. For "a=1&a=2" start goes
    // 0, 4, 8 against a size of 7.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string_view pair = std::string_view(query).substr(start, end - start);
        size_t equals = pair.find('=');
        // Without "=" the substr runs to the end, so the whole pair is the key and its value is
        // empty.
        auto decodedKey = formDecoded(pair.substr(0, equals));
        auto decodedValue = formDecoded(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
        if (decodedKey && decodedValue && *decodedKey == name) found.push_back(*decodedValue);
        start = end + 1;
    }
    return found;
}

std::optional<std::string> SandboxRequest::queryValue(std::string_view name) const {
    // Pairs with a broken escape are left out of the list, so this is the first value that
    // decodes.
    auto found = queryValues(name);
    if (found.empty()) return std::nullopt;
    return found.front();
}

}  // namespace sandbox
