#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

// Typed writes of a record's attributes: an absent value clears the attribute.
namespace record {

inline void setText(platform::ManagedObject& object, std::string_view key, const std::optional<std::string>& text) {
    object.setValue(key, text ? platform::Value(*text) : platform::Value());
}

// A text read for the record (a reply's field) goes into it without another copy.
inline void setText(platform::ManagedObject& object, std::string_view key, std::optional<std::string>&& text) {
    object.setValue(key, text ? platform::Value(std::move(*text)) : platform::Value());
}

// A reply's field put in as its text, the reply's own text moved in when the field is one (the caller reads that
// field no more): a number or boolean goes in as its text, a missing field or the JSON null as `fallback` (none:
// cleared), a list or dictionary clears.
inline void takeText(platform::ManagedObject& object, std::string_view key, platform::Value* field,
                     const char* fallback = nullptr) {
    if (field && field->is_string()) return object.setValue(key, std::move(*field));
    if (!field || field->is_null())
        return object.setValue(key, fallback ? platform::Value(fallback) : platform::Value());
    auto text = platform::values::textOf(*field);
    object.setValue(key, text ? platform::Value(std::move(*text)) : platform::Value());
}

template <class N>
void setNumber(platform::ManagedObject& object, std::string_view key, std::optional<N> number) {
    object.setValue(key, number ? platform::Value(*number) : platform::Value());
}

}  // namespace record
