#pragma once
#include <array>
#include <string_view>

namespace platform {

// The bytes that are ASCII letters, digits or one of `others`, as a table indexed by the byte: for the checks that
// read every byte of every request on its way out.
constexpr std::array<bool, 256> alphanumericBytesAnd(std::string_view others) {
    std::array<bool, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
    for (char c : others) table[static_cast<unsigned char>(c)] = true;
    return table;
}

}  // namespace platform
