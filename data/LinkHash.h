#pragma once
#include <cstdint>

class Link;

// The identity of a content link across content refreshes, the key of its read mark: the 32-bit wrapping sum of
// the string hashes (StringHash) of its texts and of its location's page, position and title, a missing text
// counting 0. The application address counts twice; the store address and the sort order do not count.
std::int32_t linkHash(const Link& link);
