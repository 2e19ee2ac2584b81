/*
 * Reads facts out of a reply's headers and handles its body as JSON. The header readers work from
 * the stored text at each call and answer an empty string or -1 when the field is missing or
 * unusable. The JSON part parses a body into a result object, whose destructor takes nested values
 * apart from the bottom up.
 */
#include "platform/net/HttpResponse.h"

#include <charconv>

namespace platform {

std::string HttpResponse::mimeType() const {
    const std::string* type = headers_.find("Content-Type");
    if (!type) return "";
    std::string_view media(*type);
    // Without a ';' find gives npos, and substr then takes the whole text.
    media = media.substr(0, media.find(';'));
    constexpr std::string_view kBlanks = " \t\n\r\f\v";  // as text::trimmed
    const size_t first = media.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return "";
    media = media.substr(first, media.find_last_not_of(kBlanks) - first + 1);
    return text::lowercased(media);
}

std::string HttpResponse::textEncodingName() const {
    auto type = headers_.value("Content-Type");
    if (!type) return "";
    std::string lower = text::lowercased(*type);
    // Each round takes the text between one ';' and the next, or up to the end after the last:
    // "text/html; Charset=\"UTF-8\"" gives "utf-8".
    for (size_t start = lower.find(';'); start != std::string::npos; start = lower.find(';', start + 1)) {
        std::string parameter = text::trimmed(lower.substr(start + 1, lower.find(';', start + 1) - start - 1));
        if (parameter.rfind("charset=", 0) != 0) continue;
        std::string value = text::trimmed(parameter.substr(8));
        // The size test keeps a lone quote from counting as both ends, which would make the length
        // wrap around.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return "";
}

long long HttpResponse::expectedContentLength() const {
    auto length = headers_.value("Content-Length");
    if (!length) return -1;
    std::string digits = text::trimmed(*length);
    long long value = -1;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be consumed, so "12a" gives -1, as does "10, 10" from a repeated field.
    // A number too large for long long sets the error.
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0) return -1;
    return value;
}

namespace {

// Empties the lists and dictionaries `value` holds, the deepest first, so that each is freed holding nothing; no
// deeper than a value read from outside goes (what lies below is freed as usual).
void emptyFromTheLeaves(Value& value, int depth = 0) {
    // Bounds the recursion, and with it the stack used.
    if (depth > kMaxJSONDepth) return;
    if (value.is_object()) {
        auto& members = value.get_ref<Value::object_t&>();
        for (auto& member : members)
            if (member.second.is_structured()) emptyFromTheLeaves(member.second, depth + 1);
        // The members were emptied first, so clearing here frees only shallow values.
        members.clear();
    } else if (value.is_array()) {
        auto& items = value.get_ref<Value::array_t&>();
        for (auto& item : items)
            if (item.is_structured()) emptyFromTheLeaves(item, depth + 1);
        items.clear();
    }
}

}  // namespace

ParsedJSONReply::~ParsedJSONReply() { emptyFromTheLeaves(value); }

ParsedJSONReply readJSONReply(std::string_view body) {
    ParsedJSONReply read;
    read.value = parseJSON(body, &read.error, &read.refusal, &read.objects);
    return read;
}

}  // namespace platform
