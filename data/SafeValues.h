#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

// How fields of a back-end reply are read. Three ways:
//   safe       safeValueForKey: absent when the key is missing or its value is the JSON null;
//   plain      plainValueForKey: the value as it is, the JSON null included; absent only when missing;
//   any case   objectForCaseInsensitiveKey: the key matched without regard to case, null included.
// Fields with a leading "@" are always read plainly. None of them throws, whatever the reply holds.
class SafeValues {
public:
    static const platform::Value* safeValueForKey(const platform::Value& dictionary, std::string_view key);
    static const platform::Value* plainValueForKey(const platform::Value& dictionary, std::string_view key);
    // The same reads in a reply the caller owns, for taking values out of it.
    static platform::Value* safeValueForKey(platform::Value& dictionary, std::string_view key);
    static platform::Value* plainValueForKey(platform::Value& dictionary, std::string_view key);
    // "a.b.c" through nested dictionaries; absent when any step is missing or the end is the JSON null.
    static const platform::Value* safeValueForKeyPath(const platform::Value& dictionary, std::string_view keyPath);
    static const platform::Value* objectForCaseInsensitiveKey(const platform::Value& dictionary, std::string_view key);

    // The text of a value as the store keeps it: a text as is, a plain number or boolean as its text; absent for
    // none, the JSON null and containers.
    static std::optional<std::string> text(const platform::Value* value);
    static std::optional<std::string> safeTextForKey(const platform::Value& dictionary, std::string_view key);
    static std::optional<std::string> plainTextForKey(const platform::Value& dictionary, std::string_view key);

    // The list-or-one rule: a list as its elements, a single dictionary as a list of one, anything else as none.
    static std::vector<const platform::Value*> listOrOne(const platform::Value* value);
    // The same in a reply the caller owns.
    static std::vector<platform::Value*> listOrOneToTake(platform::Value* value);
};

// Operations on lists.
class SelfServiceArray {
public:
    // The receiver's elements, then each element of `other` that the receiver does not hold, in `other`'s order
    // (equal elements within `other` are all added).
    static platform::Value addNotExistObjectFromArray(const platform::Value& receiver, const platform::Value& other);
};
