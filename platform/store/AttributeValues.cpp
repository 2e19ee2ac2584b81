/*
 * Converts loosely typed values to the kind an attribute type holds, and compares such values for
 * sorting. A conversion that does not fit gives null instead of an error. Comparison ranks values
 * by kind first and looks at their content only within one kind, so values of different kinds
 * still have an order. Comparing without regard to case uses the same folding that callers can ask
 * for directly.
 */
#include "platform/store/AttributeValues.h"

#include <cmath>

namespace platform::attributevalues {

namespace {
Value integerOf(const Value& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();  // signed and unsigned alike
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_float()) {
        double d = value.get<double>();
        // The bounds lie just inside the 64-bit range, because casting a double beyond it is
        // undefined. NaN and infinities have no integer either.
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return nullptr;
        // The cast cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<std::int64_t>(d);
    }
    return nullptr;
}

Value doubleOf(const Value& value) {
    if (value.is_number()) return value.get<double>();
    // A boolean is not a number to is_number(), so it needs a branch of its own.
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    return nullptr;
}
}  // namespace

Value normalized(AttributeType type, Value value) {
    if (value.is_null()) return nullptr;
    switch (type) {
        case AttributeType::String:
            if (value.is_string()) return value;
            if (value.is_number()) {
                if (auto text = values::textOf(value)) return *text;
            }
            // Booleans end here too: they are not written out as text.
            return nullptr;
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64: return integerOf(value);
        case AttributeType::Float:
        case AttributeType::Double:
        // A date is held as a plain number, so a date written as text gives null.
        case AttributeType::Date: return doubleOf(value);
        case AttributeType::Boolean:
            if (value.is_boolean()) return value;
            // Any number but zero is true, 0.5 included.
            if (value.is_number()) return value.get<double>() != 0;
            return nullptr;
        case AttributeType::Binary:
            if (value.is_binary()) return value;
            if (value.is_string()) return binaryOf(value.get<std::string>());
            return nullptr;
        case AttributeType::Transformable: return value;
    }
    return nullptr;
}

std::string bytesOf(const Value& binary) {
    // A value of another kind gives the same empty string as a binary without bytes.
    if (!binary.is_binary()) return {};
    auto& bytes = binary.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

Value binaryOf(const std::string& bytes) {
    return Value::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace platform::attributevalues

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace platform::attributevalues {

namespace {
int rank(const Value& v) {
    if (v.is_null()) return 0;
    // Sharing a rank makes booleans and numbers comparable: true equals 1 and sorts before 2.
    if (v.is_boolean() || v.is_number()) return 1;
    if (v.is_string()) return 2;
    return 3;
}
double numberOf(const Value& v) { return v.is_boolean() ? (v.get<bool>() ? 1.0 : 0.0) : v.get<double>(); }
}  // namespace

std::string folded(const std::string& text, bool caseInsensitive, bool diacriticInsensitive) {
    if (!caseInsensitive && !diacriticInsensitive) return text;
    auto unicode = icu::UnicodeString::fromUTF8(text);
    if (diacriticInsensitive) {
        UErrorCode status = U_ZERO_ERROR;
        auto nfd = icu::Normalizer2::getNFDInstance(status);
        // If ICU cannot decompose the text, it goes on with its diacritics in place.
        if (U_SUCCESS(status)) {
            auto decomposed = nfd->normalize(unicode, status);
            if (U_SUCCESS(status)) {
                icu::UnicodeString stripped;
                for (int32_t i = 0; i < decomposed.length();) {
                    UChar32 c = decomposed.char32At(i);
                    // Decomposition splits "é" into "e" and a combining accent; the accent is
                    // dropped and "e" remains.
                    if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
                    // Advances by two units for characters outside the basic plane, so surrogate
                    // pairs stay whole.
                    i += U16_LENGTH(c);
                }
                unicode = stripped;
            }
        }
    }
    if (caseInsensitive) unicode.foldCase();
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

int compare(const Value& a, const Value& b, bool caseInsensitive) {
    int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
        case 0: return 0;
        case 1: {
            // Integers are compared as integers because doubles lose precision above 2^53:
            // 9007199254740992 and 9007199254740993 would come out equal.
            if (a.is_number_integer() && b.is_number_integer() && !a.is_boolean() && !b.is_boolean()) {
                auto x = a.get<std::int64_t>(), y = b.get<std::int64_t>();
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            double x = numberOf(a), y = numberOf(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case 2: {
            // UTF-8 byte order is code-point order.
            auto& x = a.get_ref<const std::string&>();
            auto& y = b.get_ref<const std::string&>();
            // "Zebra" sorts before "apple" by bytes, since "Z" is 0x5A and "a" is 0x61, but after
            // it once both are folded.
            int c = caseInsensitive ? folded(x, true, false).compare(folded(y, true, false)) : x.compare(y);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default: {
            // Equality comes first because equal values can differ as text: [1] equals [1.0], yet
            // they are written differently.
            if (a == b) return 0;
            auto x = a.dump(), y = b.dump();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
}

}  // namespace platform::attributevalues
