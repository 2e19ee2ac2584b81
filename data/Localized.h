#pragma once
#include <string>

// A key's text in the application's default strings table, with the empty fallback value the data layer
// uses everywhere (the platform then answers the key itself when the table lacks it).
std::string localized(const std::string& key);
