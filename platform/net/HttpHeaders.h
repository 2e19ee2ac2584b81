#pragma once
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

// HTTP header fields in the order they were first given. Names compare without regard to case and keep the
// spelling of their first use. Adding a value to a name that is present joins the two with ", ". A name is found
// through an index once there are more than a few fields, so collecting n fields costs in proportion to n.
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    void add(std::string_view name, std::string_view value);
    void set(std::string_view name, std::string_view value);
    void remove(std::string_view name);

    std::optional<std::string> value(std::string_view name) const;
    // The value of `name` without a copy; null when absent. Valid until the fields change.
    const std::string* find(std::string_view name) const;
    bool contains(std::string_view name) const;

    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }
    size_t size() const { return fields_.size(); }
    // Room for `count` fields, so that adding that many moves none of them.
    void reserve(size_t count) { fields_.reserve(count); }

    // A dictionary of name to value (texts), in field order: what a header dictionary is stored as.
    Value toValue() const;

    // A header name is an HTTP token; a value holds no CR, LF or NUL (each would end or split the field).
    static bool isValidName(std::string_view name);
    static bool isValidValue(std::string_view value);

    HttpHeaders() = default;
    HttpHeaders(const HttpHeaders& other) : fields_(other.fields_) { reindex(); }
    HttpHeaders(HttpHeaders&&) noexcept = default;
    HttpHeaders& operator=(const HttpHeaders& other) {
        if (this != &other) {
            fields_ = other.fields_;
            reindex();
        }
        return *this;
    }
    HttpHeaders& operator=(HttpHeaders&&) noexcept = default;
    // The same fields in the same order, names spelt alike.
    bool operator==(const HttpHeaders& other) const { return fields_ == other.fields_; }

private:
    static constexpr size_t kIndexedAbove = 8;

    size_t positionOf(std::string_view name) const;  // fields_.size() when absent
    void append(std::string_view name, std::string_view value);
    void reindex();

    std::vector<Field> fields_;
    // Lower-cased name to position, once there are more than kIndexedAbove fields.
    std::unique_ptr<std::unordered_map<std::string, size_t>> index_;
};

}  // namespace platform
