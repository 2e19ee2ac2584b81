/*
 * Looks up fields of parsed values by key or dotted path and answers pointers instead of copies,
 * null meaning nothing was found. The safe lookups also count an explicit null as nothing, while
 * the plain ones hand it back; the text functions build on either. The list functions let a caller
 * loop the same way over one record or many.
 */
#include "data/SafeValues.h"

using platform::Value;

const Value* SafeValues::safeValueForKey(const Value& dictionary, std::string_view key) {
    const Value* value = platform::values::find(dictionary, key);
    if (!value || value->is_null()) return nullptr;
    return value;
}

const Value* SafeValues::plainValueForKey(const Value& dictionary, std::string_view key) {
    return platform::values::find(dictionary, key);
}

Value* SafeValues::safeValueForKey(Value& dictionary, std::string_view key) {
    // The cast to const picks the other overload; without it this function would call itself
    // forever. Casting const away again is sound because the caller's dictionary was not const.
    return const_cast<Value*>(safeValueForKey(static_cast<const Value&>(dictionary), key));
}

Value* SafeValues::plainValueForKey(Value& dictionary, std::string_view key) {
    return const_cast<Value*>(plainValueForKey(static_cast<const Value&>(dictionary), key));
}

const Value* SafeValues::safeValueForKeyPath(const Value& dictionary, std::string_view keyPath) {
    const Value* current = &dictionary;
    while (current) {
        auto dot = keyPath.find('.');
        // For "a.b" the first turn looks up "a" and cuts the path to "b"; the second finds no dot,
        // takes the whole rest and stops. A key that itself holds a dot can't be reached this way.
        current = platform::values::find(*current, keyPath.substr(0, dot));
        if (dot == std::string_view::npos) break;
        keyPath.remove_prefix(dot + 1);
    }
    if (!current || current->is_null()) return nullptr;
    return current;
}

const Value* SafeValues::objectForCaseInsensitiveKey(const Value& dictionary, std::string_view key) {
    return platform::values::findCaseInsensitive(dictionary, key);
}

std::optional<std::string> SafeValues::text(const Value* value) {
    if (!value) return std::nullopt;
    return platform::values::textOf(*value);
}

std::optional<std::string> SafeValues::safeTextForKey(const Value& dictionary, std::string_view key) {
    return text(safeValueForKey(dictionary, key));
}

std::optional<std::string> SafeValues::plainTextForKey(const Value& dictionary, std::string_view key) {
    return text(plainValueForKey(dictionary, key));
}

std::vector<const Value*> SafeValues::listOrOne(const Value* value) {
    std::vector<const Value*> records;
    if (!value) return records;
    if (value->is_array()) {
        // The pointers lead into the array, so it must outlive them and not grow meanwhile. Null
        // elements are listed too; a text or number instead of a list gives no records.
        for (const auto& element : *value) records.push_back(&element);
    } else if (value->is_object()) {
        records.push_back(value);
    }
    return records;
}

std::vector<Value*> SafeValues::listOrOneToTake(Value* value) {
    std::vector<Value*> records;
    if (!value) return records;
    if (value->is_array()) {
        for (auto& element : *value) records.push_back(&element);
    } else if (value->is_object()) {
        records.push_back(value);
    }
    return records;
}

Value SelfServiceArray::addNotExistObjectFromArray(const Value& receiver, const Value& other) {
    Value result = receiver.is_array() ? receiver : Value::array();
    if (!other.is_array()) return result;
    for (const auto& element : other) {
        bool known = false;
        // Elements are compared with the receiver, not the growing result: [1,2] with [2,3,3]
        // gives [1,2,3,3]. A receiver that is no array counts as empty.
        if (receiver.is_array()) {
            for (const auto& existing : receiver) {
                if (existing == element) {
                    known = true;
                    break;
                }
            }
        }
        if (!known) result.push_back(element);
    }
    return result;
}
