#pragma once
// A reply record's fields read in one pass over its members. A mapping that reads a dozen fields of each of many
// records (a product, a quota) would otherwise look each field up by its name; here every member of the record is
// matched once against the names the mapping reads, through a small table made once per mapping.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "platform/foundation/Value.h"
#include "platform/store/NameIndex.h"

namespace reply {

// The names of the fields a mapping reads, in the order of its own list; made once (a function's static).
template <std::size_t N>
class FieldNames {
public:
    // A record's fields, by their place in the list: what SafeValues::plainValueForKey finds for each name (the
    // member itself, the JSON null included; none when missing or when the record is no dictionary).
    using Fields = std::array<platform::Value*, N>;
    using ConstFields = std::array<const platform::Value*, N>;

    explicit FieldNames(const std::array<std::string_view, N>& names) {
        for (std::size_t k = 0; k < N; ++k) {
            fields_[k] = {names[k], k};
            index_.emplace(names[k], &fields_[k]);  // a name listed twice: its first place
        }
    }
    FieldNames(std::initializer_list<std::string_view> names) : FieldNames(listed(names)) {}
    // The index points into the list: made once where it stays.
    FieldNames(const FieldNames&) = delete;
    FieldNames& operator=(const FieldNames&) = delete;

    // The place of `key` in the list, or N when the mapping does not read it.
    std::size_t indexOf(std::string_view key) const {
        const Field* field = index_.find(key);
        return field ? field->place : N;
    }

    std::string_view name(std::size_t i) const { return fields_[i].name; }

    // The fields of `record`: where a name occurs twice, its first member, as a look-up by name finds it.
    Fields read(platform::Value* record) const { return readIn<platform::Value>(record); }
    Fields read(platform::Value& record) const { return read(&record); }
    // The same in a reply only read.
    ConstFields read(const platform::Value* record) const { return readIn<const platform::Value>(record); }
    ConstFields read(const platform::Value& record) const { return read(&record); }

private:
    static_assert(N > 0 && N < 64, "a mapping reads a few fields");

    template <class V>
    std::array<V*, N> readIn(V* record) const {
        std::array<V*, N> fields{};
        if (!record || !record->is_object()) return fields;
        for (auto& [key, value] :
             record->template get_ref<std::conditional_t<std::is_const_v<V>, const platform::Value::object_t&,
                                                         platform::Value::object_t&>>()) {
            const std::size_t k = indexOf(key);
            if (k < N && !fields[k]) fields[k] = &value;
        }
        return fields;
    }

    static std::array<std::string_view, N> listed(std::initializer_list<std::string_view> names) {
        if (names.size() != N) std::abort();  // a mapping's list and its count disagree: a programming error
        std::array<std::string_view, N> list;
        std::copy(names.begin(), names.end(), list.begin());
        return list;
    }

    struct Field {
        std::string_view name;  // a view of the literal the mapping names
        std::size_t place;
    };
    std::array<Field, N> fields_{};
    platform::NameIndex<Field> index_;  // a reply's names are few and short: any name is found in a few instructions
};

}  // namespace reply
