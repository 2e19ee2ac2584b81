#pragma once
#include <nlohmann/json.hpp>

#include "platform/foundation/ValueMap.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Dynamic values: replies, user info, property lists, configuration dictionaries.
// Key order is kept as it arrived; a key is found without reading the members before it (ValueMap).
using Value = nlohmann::basic_json<ValueMap>;

// Safe reads of outside data. None of them throws: a missing key, a non-dictionary or a wrong type answers
// absent (nullptr / std::nullopt). A JSON null is a present value: `contains` says yes, typed reads say absent.
namespace values {

const Value* find(const Value& dictionary, std::string_view key);
// Key lookup without regard to case (ASCII); an exact match wins over a case-insensitive one.
const Value* findCaseInsensitive(const Value& dictionary, std::string_view key);

bool contains(const Value& dictionary, std::string_view key);
bool isNull(const Value& dictionary, std::string_view key);

std::optional<std::string> string(const Value& dictionary, std::string_view key);
std::optional<double> number(const Value& dictionary, std::string_view key);
std::optional<long long> integer(const Value& dictionary, std::string_view key);
std::optional<bool> boolean(const Value& dictionary, std::string_view key);
const Value* dictionary(const Value& dictionary, std::string_view key);
const Value* array(const Value& dictionary, std::string_view key);

// Element `index` of a list, absent when out of range or not a list.
const Value* at(const Value& list, long long index);

// The value's text the way the platform's "description" writes it for plain values: a string as is,
// integers without decimals, other numbers in the shortest form, bools as 1/0; absent for containers and null.
std::optional<std::string> textOf(const Value& value);

}  // namespace values

// The platform's text-to-number reads: leading blanks skipped, optional sign, the longest numeric prefix,
// 0 when there is none (" 12abc" -> 12, "" -> 0, "3600.0" as integer -> 3600). Independent of the process locale.
namespace text {

long long integerValue(std::string_view text);
int intValue(std::string_view text);
double doubleValue(std::string_view text);
float floatValue(std::string_view text);
// Leading blanks, optional sign and zeros, then Y/y/T/t or a digit 1-9 is true.
bool boolValue(std::string_view text);

// C-locale fixed formatting: formatFixed(x, 2) is "%.2f" ("-0.00" kept), formatFixed(x, 6) is "%f".
std::string formatFixed(double value, int decimals);
// "%g"-like shortest form for numbers put into texts ("3.5", "12", "0.001").
std::string formatShortest(double value);

// ASCII case folding and comparison used for keys.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string trimmed(std::string_view text);

// Fills the first "%@" of `format` with `argument` literally. `argument` is never read as a format,
// and further placeholders in either text stay as they are.
std::string fillPlaceholder(std::string_view format, std::string_view argument);

}  // namespace text

}  // namespace platform
