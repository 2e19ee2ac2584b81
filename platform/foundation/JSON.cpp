#include "platform/foundation/JSON.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// What the pieces of a value take at most (64-bit, the list growth's slack counted in full).
constexpr std::size_t kSlotBytes = 2 * sizeof(Value);  // a value in its list or member, the list at twice its use
constexpr std::size_t kMemberBytes =                   // a member beside its value's slot: key text, room, index
    2 * sizeof(Value::object_t::value_type) + 4 * sizeof(std::uint32_t) - kSlotBytes;
constexpr std::size_t kContainerBytes = 64;  // the list or member table itself, with the allocator's header
constexpr std::size_t kShortText = 15;       // texts up to this long live inside the value
constexpr std::size_t kTextOverhead = 32;    // a longer text's own block: its end and the allocator's header

struct Shape {
    int deepest = 0;
    std::size_t bytes = 0;  // bound on the value's memory
};

// One pass over the text outside and inside strings: the deepest nesting of arrays and objects, and the bound on
// the value's memory. Exact in depth for JSON text; any text that is not JSON is refused by the parser whatever
// this answers.
Shape measure(std::string_view text, std::size_t stopAbove) {
    Shape shape;
    int depth = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n && shape.bytes <= stopAbove; ++i) {
        char c = text[i];
        switch (c) {
            case '"': {
                std::size_t start = ++i;
                while (i < n && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
                std::size_t length = std::min(i, n) - start;  // escapes only shorten it
                shape.bytes += kSlotBytes;
                if (length > kShortText) shape.bytes += length + kTextOverhead;
                break;
            }
            case '[':
            case '{':
                shape.bytes += kSlotBytes + kContainerBytes;
                shape.deepest = std::max(shape.deepest, ++depth);
                if (shape.deepest > kMaxJSONDepth) return shape;
                break;
            case ']':
            case '}': --depth; break;
            case ':': shape.bytes += kMemberBytes; break;
            case ',':
            case ' ':
            case '\t':
            case '\n':
            case '\r': break;
            default:
                // A number, true, false or null: one slot, however long its text.
                shape.bytes += kSlotBytes;
                while (i + 1 < n) {
                    char next = text[i + 1];
                    if (next == ',' || next == ']' || next == '}' || next == ':' || next == '"' || next == '[' ||
                        next == '{' || next == ' ' || next == '\t' || next == '\n' || next == '\r')
                        break;
                    ++i;
                }
                break;
        }
    }
    return shape;
}

}  // namespace

std::size_t jsonValueBytesBound(std::string_view text, std::size_t stopAbove) { return measure(text, stopAbove).bytes; }

Value parseJSON(std::string_view text, std::string* error, JSONRefusal* refusal) {
    auto refuse = [&](JSONRefusal why, std::string words) {
        if (error) *error = std::move(words);
        if (refusal) *refusal = why;
        return Value(Value::value_t::discarded);
    };
    if (refusal) *refusal = JSONRefusal::None;
    Shape shape = measure(text, kMaxJSONValueBytes);
    if (shape.deepest > kMaxJSONDepth)
        return refuse(JSONRefusal::TooDeep, "JSON nested deeper than " + std::to_string(kMaxJSONDepth) + " levels");
    if (shape.bytes > kMaxJSONValueBytes)
        return refuse(JSONRefusal::TooLarge, "JSON of more values than are read (" + std::to_string(text.size()) +
                                                 " bytes of text would take more than " +
                                                 std::to_string(kMaxJSONValueBytes / (1024 * 1024)) + " MB)");
    Value parsed = Value::parse(text, nullptr, false);
    if (parsed.is_discarded()) return refuse(JSONRefusal::NotJSON, "not JSON");
    return parsed;
}

std::size_t jsonObjectCount(const Value& value) {
    if (!value.is_object() && !value.is_array()) return 0;
    std::size_t count = value.is_object() ? 1 : 0;
    for (auto& child : value) count += jsonObjectCount(child);
    return count;
}

}  // namespace platform
