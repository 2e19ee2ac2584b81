#pragma once
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

// Typed writes of a record's attributes: an absent value clears the attribute.
namespace record {

inline void setText(platform::ManagedObject& object, const std::string& key, const std::optional<std::string>& text) {
    object.setValue(key, text ? platform::Value(*text) : platform::Value());
}

// A text read for the record (a reply's field) goes into it without another copy.
inline void setText(platform::ManagedObject& object, const std::string& key, std::optional<std::string>&& text) {
    object.setValue(key, text ? platform::Value(std::move(*text)) : platform::Value());
}

template <class N>
void setNumber(platform::ManagedObject& object, const std::string& key, std::optional<N> number) {
    object.setValue(key, number ? platform::Value(*number) : platform::Value());
}

}  // namespace record
