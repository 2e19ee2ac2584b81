#pragma once
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

// The deepest nesting of arrays and objects accepted in JSON from outside. Far above anything the back end
// sends, and low enough that every recursive walk of a value (copies, comparisons, writing) stays shallow.
constexpr int kMaxJSONDepth = 128;

// Reads JSON text from outside. Answers a discarded value (`is_discarded()`) when the text is not JSON or nests
// arrays and objects deeper than kMaxJSONDepth; `error` then says why. Never throws.
Value parseJSON(std::string_view text, std::string* error = nullptr);

}  // namespace platform
