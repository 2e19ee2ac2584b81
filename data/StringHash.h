#pragma once
#include <cstdint>
#include <string_view>

// The 32-bit hash of a text that read marks and cache names are built from. It is part of the stored data
// (read marks live in the store), so it must give the same value for the same text in every run and every
// version: 32-bit FNV-1a over the text's UTF-8 bytes. Never change it.
class StringHash {
public:
    static std::int32_t hash(std::string_view text);
};
