#pragma once
// Small helpers that several of the account screens share.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Bundle.h"

// The main bundle's text for `key`, empty when the tables have none.
inline std::string localized(const std::string& key) { return platform::localizedString(key, ""); }

inline bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// `text` without any of `characters` (the line breaks and tabs a feed's fields carry).
inline std::string withoutCharacters(std::string text, std::string_view characters) {
    std::erase_if(text, [&](char c) { return characters.find(c) != std::string_view::npos; });
    return text;
}
