#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

// The deepest nesting of arrays and objects accepted in JSON from outside. Far above anything the back end
// sends, and low enough that every recursive walk of a value (copies, comparisons, writing) stays shallow.
constexpr int kMaxJSONDepth = 128;

// The most memory the value read from one JSON text may take. A text is measured before it is read (a bound
// on what its values, members and texts will take, the slack of growing lists included) and refused whole when
// the bound is above this: ten times the largest reply accepted (ReplyLimits::kJSON), so that a reply of
// many tiny items, which takes far more room as values than as text, is refused at once rather than read.
// Anything the back end really sends is far below it.
constexpr std::size_t kMaxJSONValueBytes = 20 * 1024 * 1024;

// Why a text was refused.
enum class JSONRefusal { None, NotJSON, TooDeep, TooLarge };

// Reads JSON text from outside. Answers a discarded value (`is_discarded()`) when the text is not JSON, nests
// arrays and objects deeper than kMaxJSONDepth or would take more than kMaxJSONValueBytes as a value; `error`
// then says why in words and `refusal` as a kind; `objects`, the objects the value holds (jsonObjectCount's answer,
// 0 for a refused text). Never throws. Time and memory grow in proportion to the text.
Value parseJSON(std::string_view text, std::string* error = nullptr, JSONRefusal* refusal = nullptr,
                std::size_t* objects = nullptr);

// The bound parseJSON measures a text by: what the value read from it takes at most, in bytes (text that is not
// JSON is measured as far as it goes). Stops counting once the bound passes `stopAbove`.
std::size_t jsonValueBytesBound(std::string_view text, std::size_t stopAbove = SIZE_MAX);

// The objects a value holds at any depth, itself included.
std::size_t jsonObjectCount(const Value& value);

// Whether two values are the same at every place, each number of the same kind (signed, unsigned, floating point)
// and each dictionary's members in the same order: stricter than ==, which takes 1 and 1.0 alike.
bool sameJSONValue(const Value& a, const Value& b);

}  // namespace platform
