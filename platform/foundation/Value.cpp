/*
 * Reads typed values out of dynamic dictionaries and converts between text and numbers without
 * consulting the locale. The keyed reads go through find, then check the stored type before
 * converting, so a mismatch gives an absent result instead of an exception. Pointers handed back
 * lead into the caller's container and last only while it is alive and unchanged. The text half
 * works on plain bytes, and textOf relies on its formatShortest for floating-point numbers.
 */
#include "platform/foundation/Value.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace platform {

namespace values {

const Value* find(const Value& dictionary, std::string_view key) {
    if (!dictionary.is_object()) return nullptr;
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &*it;
}

const Value* findCaseInsensitive(const Value& dictionary, std::string_view key) {
    if (!dictionary.is_object()) return nullptr;
    // The exact lookup comes first; the scan below answers the first key in order that matches
    // apart from case.
    if (auto exact = find(dictionary, key)) return exact;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        if (text::equalsIgnoringCase(it.key(), key)) return &it.value();
    }
    return nullptr;
}

bool contains(const Value& dictionary, std::string_view key) { return find(dictionary, key) != nullptr; }

bool isNull(const Value& dictionary, std::string_view key) {
    auto v = find(dictionary, key);
    return v && v->is_null();
}

std::optional<std::string> string(const Value& dictionary, std::string_view key) {
    auto v = find(dictionary, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<double> number(const Value& dictionary, std::string_view key) {
    auto v = find(dictionary, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<long long> integer(const Value& dictionary, std::string_view key) {
    auto v = find(dictionary, key);
    if (!v || !v->is_number()) return std::nullopt;
    if (v->is_number_float()) {
        double d = v->get<double>();
        // Casting a double outside the long long range is undefined, so the limits sit just inside
        // it (LLONG_MAX is about 9.22e18). What remains is cut toward zero: -3.9 gives -3.
        if (!std::isfinite(d) || d > 9.2e18 || d < -9.2e18) return std::nullopt;
        return static_cast<long long>(d);
    }
    if (v->is_number_unsigned()) {
        auto u = v->get<unsigned long long>();
        // 9223372036854775808 fits unsigned but not signed, and is absent rather than wrapped to a
        // negative number.
        if (u > static_cast<unsigned long long>(LLONG_MAX)) return std::nullopt;
        return static_cast<long long>(u);
    }
    return v->get<long long>();
}

std::optional<bool> boolean(const Value& dictionary, std::string_view key) {
    auto v = find(dictionary, key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    return std::nullopt;
}

const Value* dictionary(const Value& dict, std::string_view key) {
    auto v = find(dict, key);
    return (v && v->is_object()) ? v : nullptr;
}

const Value* array(const Value& dict, std::string_view key) {
    auto v = find(dict, key);
    return (v && v->is_array()) ? v : nullptr;
}

const Value* at(const Value& list, long long index) {
    // operator[] on a const list does not check its bounds, so the check comes first.
    if (!list.is_array() || index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(index)];
}

std::optional<std::string> textOf(const Value& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return std::string(value.get<bool>() ? "1" : "0");
    // Covers unsigned integers too. dump() writes all digits, where a detour through double would
    // round 9007199254740993.
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) return text::formatShortest(value.get<double>());
    return std::nullopt;
}

}  // namespace values

namespace text {

namespace {

// Fixed ASCII comparisons, since std::isspace depends on the locale and is undefined for negative
// char values.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view skipBlanks(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && isBlank(t[i])) ++i;
    return t.substr(i);
}

// The longest prefix of `t` that reads as a decimal number: [sign] digits [. digits] [e [sign] digits].
std::string_view numericPrefix(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digitsStart = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    size_t intDigits = i - digitsStart;
    size_t fracDigits = 0;
    if (i < t.size() && t[i] == '.') {
        size_t j = i + 1;
        while (j < t.size() && isDigit(t[j])) ++j;
        fracDigits = j - i - 1;
        // A point counts only with a digit on at least one side: "5." and ".5" are taken whole,
        // "." gives nothing.
        if (intDigits + fracDigits > 0) i = j;
    }
    if (intDigits + fracDigits == 0) return {};
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        size_t expStart = j;
        while (j < t.size() && isDigit(t[j])) ++j;
        // An exponent without digits is left out: in "3.5e+x" both j and expStart are 5, so i
        // stays at 3 and the prefix is "3.5".
        if (j > expStart) i = j;
    }
    return t.substr(0, i);
}

}  // namespace

double doubleValue(std::string_view text) {
    auto prefix = numericPrefix(skipBlanks(text));
    if (prefix.empty()) return 0;
    std::string_view body = prefix;
    bool negative = false;
    // from_chars accepts a minus but no plus, so the sign is taken off here and applied at the
    // end.
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    double result = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), result);
    if (ec == std::errc::result_out_of_range) result = HUGE_VAL;
    else if (ec != std::errc())
        result = 0;
    (void)ptr;
    return negative ? -result : result;
}

float floatValue(std::string_view text) { return static_cast<float>(doubleValue(text)); }

long long integerValue(std::string_view text) {
    auto t = skipBlanks(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    unsigned long long value = 0;
    bool overflow = false;
    for (; i < t.size() && isDigit(t[i]); ++i) {
        unsigned digit = static_cast<unsigned>(t[i] - '0');
        // Tests before multiplying, so value stays within LLONG_MAX. At 922337203685477580 a digit
        // 7 still fits, since (LLONG_MAX - 7) / 10 is that same number; an 8 sets overflow and the
        // result is clamped.
        if (value > (static_cast<unsigned long long>(LLONG_MAX) - digit) / 10) overflow = true;
        if (!overflow) value = value * 10 + digit;
    }
    // "-9223372036854775808" also comes this way, and LLONG_MIN is its exact value.
    if (overflow) return negative ? LLONG_MIN : LLONG_MAX;
    return negative ? -static_cast<long long>(value) : static_cast<long long>(value);
}

int intValue(std::string_view text) {
    long long v = integerValue(text);
    // Clamps instead of cutting bits: with a 32-bit int, "3000000000" gives 2147483647.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool boolValue(std::string_view text) {
    auto t = skipBlanks(text);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    while (i < t.size() && t[i] == '0') ++i;
    // "000" ends here as false, while "007" goes on to the 7 and is true.
    if (i >= t.size()) return false;
    char c = t[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string formatFixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The largest double has 309 digits before the point; with sign and point that leaves room for
    // 89 decimals. A text that does not fit gives "0".
    char buffer[400];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    return std::string(buffer, ptr);
}

std::string formatShortest(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Whole numbers below 1e15 stay out of the shortest form, which would write 100000 as "1e+05".
    if (value == std::floor(value) && std::fabs(value) < 1e15) return formatFixed(value, 0);
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "0";
    return std::string(buffer, ptr);
}

std::string lowercased(std::string_view text) {
    std::string out(text);
    // Bytes outside A-Z pass unchanged, so UTF-8 sequences stay intact.
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string uppercased(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string trimmed(std::string_view text) {
    // The second loop stops at b, so an all-blank text ends with b == e and gives an empty string.
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::string fillPlaceholder(std::string_view format, std::string_view argument) {
    // Searched once, before the argument goes in: "Hi %@, %@" with "50%@" gives "Hi 50%@, %@".
    // Without a placeholder the argument is dropped.
    auto pos = format.find("%@");
    if (pos == std::string_view::npos) return std::string(format);
    std::string out;
    out.reserve(format.size() + argument.size());
    out.append(format.substr(0, pos));
    out.append(argument);
    out.append(format.substr(pos + 2));
    return out;
}

}  // namespace text

}  // namespace platform
