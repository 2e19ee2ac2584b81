/*
 * Looks a key up through the platform's localized strings, with an empty fallback.
 */
#include "data/Localized.h"

#include "platform/foundation/Bundle.h"

std::string localized(const std::string& key) { return platform::localizedString(key, ""); }
