/*
 * Keeps header fields in a vector and finds them by name without regard to case. Reads, additions
 * and replacements locate their field through one lookup, which scans a short list and asks a hash
 * map once the list is longer. The map stores positions in the vector, so whatever shifts fields
 * must rebuild it, while an addition at the end only extends it. The checks on names and values
 * stand apart: adding or setting a field does not run them.
 */
#include "platform/net/HttpHeaders.h"

#include <algorithm>
#include <array>

#include "platform/net/ByteTables.h"

namespace platform {

size_t HttpHeaders::positionOf(std::string_view name) const {
    if (index_) {
        auto found = index_->find(text::lowercased(name));
        return found == index_->end() ? fields_.size() : found->second;
    }
    for (size_t i = 0; i < fields_.size(); ++i)
        if (text::equalsIgnoringCase(fields_[i].first, name)) return i;
    return fields_.size();
}

// Expects a name that is not present yet: add() and set() look first, which keeps names unique.
void HttpHeaders::append(std::string_view name, std::string_view value) {
    fields_.emplace_back(std::string(name), std::string(value));
    // The field is already in the vector, so its position is the size less one. The ninth field
    // finds no index and has one built over all nine; the tenth is simply inserted.
    if (index_) index_->emplace(text::lowercased(name), fields_.size() - 1);
    else if (fields_.size() > kIndexedAbove)
        reindex();
}

void HttpHeaders::reindex() {
    if (fields_.size() <= kIndexedAbove) {
        index_.reset();
        return;
    }
    index_ = std::make_unique<std::unordered_map<std::string, size_t>>();
    index_->reserve(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) index_->emplace(text::lowercased(fields_[i].first), i);
}

// After "Accept" with "a", adding "accept" with "b" leaves one field, "Accept" with "a, b".
void HttpHeaders::add(std::string_view name, std::string_view value) {
    size_t position = positionOf(name);
    if (position == fields_.size()) return append(name, value);
    fields_[position].second.append(", ").append(value);
}

void HttpHeaders::set(std::string_view name, std::string_view value) {
    size_t position = positionOf(name);
    if (position == fields_.size()) return append(name, value);
    fields_[position].second = std::string(value);
}

void HttpHeaders::remove(std::string_view name) {
    size_t before = fields_.size();
    fields_.erase(std::remove_if(fields_.begin(), fields_.end(),
                                 [&](const Field& field) { return text::equalsIgnoringCase(field.first, name); }),
                  fields_.end());
    // Erasing moves later fields down, which makes their stored positions stale. At eight fields
    // or fewer the index is dropped and lookups scan again.
    if (fields_.size() != before) reindex();
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
    size_t position = positionOf(name);
    if (position == fields_.size()) return std::nullopt;
    return fields_[position].second;
}

const std::string* HttpHeaders::find(std::string_view name) const {
    size_t position = positionOf(name);
    return position == fields_.size() ? nullptr : &fields_[position].second;
}

bool HttpHeaders::contains(std::string_view name) const { return positionOf(name) != fields_.size(); }

Value HttpHeaders::toValue() const {
    Value dictionary = Value::object();
    for (auto& [name, value] : fields_) dictionary[name] = value;
    return dictionary;
}

namespace {

// The bytes of a token: letters, digits and "!#$%&'*+-.^_`|~". A table, since every header name of every request
// is checked byte by byte on its way out.
constexpr std::array<bool, 256> kHeaderTokenBytes = alphanumericBytesAnd("!#$%&'*+-.^_`|~");

}  // namespace

bool HttpHeaders::isValidName(std::string_view name) {
    // all_of holds for an empty range, so the empty name needs its own refusal.
    if (name.empty()) return false;
    // A plain char may be signed; without the cast a byte from 0x80 up could index before the
    // table.
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return kHeaderTokenBytes[static_cast<unsigned char>(c)]; });
}

bool HttpHeaders::isValidValue(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

}  // namespace platform
