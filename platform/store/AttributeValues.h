#pragma once
#include "platform/foundation/Value.h"
#include "platform/store/EntityDescription.h"

namespace platform::attributevalues {

// The value an attribute of `type` holds for `value`: numbers for number types (texts are not parsed),
// text for String (numbers written in their shortest form), bytes for Binary (a text's bytes), anything
// for Transformable; none when the value does not convert. A value already of the type's kind is returned as it
// is (moved, when it is moved in).
Value normalized(AttributeType type, Value value);

// Bytes of a binary Value as a string, and back.
std::string bytesOf(const Value& binary);
Value binaryOf(const std::string& bytes);

}  // namespace platform::attributevalues

namespace platform::attributevalues {

// Order of values for sorting and comparisons: none first, then booleans and numbers (numerically),
// then texts (code-point order, optionally without regard to case), then anything else by its JSON text.
int compare(const Value& a, const Value& b, bool caseInsensitive = false);

// Case folding (full Unicode) and, when asked, removal of diacritics: the basis of [c] and [d].
std::string folded(const std::string& text, bool caseInsensitive, bool diacriticInsensitive);

}  // namespace platform::attributevalues
