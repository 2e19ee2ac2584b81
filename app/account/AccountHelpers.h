#pragma once
// Small helpers that several of the account screens share.

#include <optional>
#include <string>

#include "platform/foundation/Bundle.h"

// The main bundle's text for `key`, empty when the tables have none.
inline std::string localized(const std::string& key) { return platform::localizedString(key, ""); }

inline bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }
