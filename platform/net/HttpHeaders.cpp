#include "platform/net/HttpHeaders.h"

#include <algorithm>

namespace platform {

std::vector<HttpHeaders::Field>::iterator HttpHeaders::find(std::string_view name) {
    return std::find_if(fields_.begin(), fields_.end(),
                        [&](const Field& field) { return text::equalsIgnoringCase(field.first, name); });
}

std::vector<HttpHeaders::Field>::const_iterator HttpHeaders::find(std::string_view name) const {
    return std::find_if(fields_.begin(), fields_.end(),
                        [&](const Field& field) { return text::equalsIgnoringCase(field.first, name); });
}

void HttpHeaders::add(std::string_view name, std::string_view value) {
    auto field = find(name);
    if (field == fields_.end()) {
        fields_.emplace_back(std::string(name), std::string(value));
        return;
    }
    field->second.append(", ").append(value);
}

void HttpHeaders::set(std::string_view name, std::string_view value) {
    auto field = find(name);
    if (field == fields_.end())
        fields_.emplace_back(std::string(name), std::string(value));
    else
        field->second = std::string(value);
}

void HttpHeaders::remove(std::string_view name) {
    fields_.erase(std::remove_if(fields_.begin(), fields_.end(),
                                 [&](const Field& field) { return text::equalsIgnoringCase(field.first, name); }),
                  fields_.end());
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
    auto field = find(name);
    if (field == fields_.end()) return std::nullopt;
    return field->second;
}

bool HttpHeaders::contains(std::string_view name) const { return find(name) != fields_.end(); }

Value HttpHeaders::toValue() const {
    Value dictionary = Value::object();
    for (auto& [name, value] : fields_) dictionary[name] = value;
    return dictionary;
}

bool HttpHeaders::isValidName(std::string_view name) {
    if (name.empty()) return false;
    static constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";
    return std::all_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
               kTokenSymbols.find(c) != std::string_view::npos;
    });
}

bool HttpHeaders::isValidValue(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace platform
