#include "platform/foundation/JSON.h"

#include <algorithm>

namespace platform {

namespace {

// The deepest nesting of arrays and objects, counted outside strings. Exact for JSON text; any text that is
// not JSON is refused by the parser whatever this answers.
int nestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > kMaxJSONDepth) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

Value parseJSON(std::string_view text, std::string* error) {
    if (nestingDepth(text) > kMaxJSONDepth) {
        if (error) *error = "JSON nested deeper than " + std::to_string(kMaxJSONDepth) + " levels";
        return Value(Value::value_t::discarded);
    }
    Value parsed = Value::parse(text, nullptr, false);
    if (parsed.is_discarded() && error) *error = "not JSON";
    return parsed;
}

}  // namespace platform
