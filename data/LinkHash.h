#pragma once
#include <cstdint>
#include <optional>
#include <string>

class Link;

// The identity of a content link across content refreshes, the key of its read mark: the 32-bit wrapping sum of
// the string hashes (StringHash) of its texts and of its location's page, position and title, a missing text
// counting 0. The application address counts twice; the store address and the sort order do not count.
std::int32_t linkHash(const Link& link);
// The same sum with another short description in place of the link's own (the identity that earlier versions gave
// a service link once its product's description had been written into it).
std::int32_t linkHashWithShortDescription(const Link& link, const std::optional<std::string>& shortDescription);
