/*
 * Hashes text byte by byte; empty text yields the start value, -2128831035 once signed.
 */
#include "data/StringHash.h"

std::int32_t StringHash::hash(std::string_view text) {
    std::uint32_t value = 2166136261u;
    // Read as unsigned: a negative char would sign-extend and disturb the upper 24 bits too.
    for (unsigned char c : text) {
        value ^= c;
        value *= 16777619u;
    }
    return static_cast<std::int32_t>(value);
}
