#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Reader of ".strings" files: `"KEY" = "text";` entries with /* */ and // comments, the escapes
// \" \\ \n \t \r \0, \Uxxxx / \uxxxx (UTF-16 units, surrogate pairs joined) and octal \ooo; unquoted
// words for keys and values; `"KEY";` alone maps the key to itself. The file may be UTF-8 (with or
// without a byte-order mark) or UTF-16 (either byte order, with a byte-order mark or recognised by its
// zero bytes). Texts are answered as UTF-8.
class StringsTable {
public:
    using Entries = std::map<std::string, std::string>;

    // Absent when the text is not a well-formed strings table; `error` then says where it went wrong.
    static std::optional<Entries> parse(std::string_view bytes, std::string* error = nullptr);

    // The file's bytes decoded to UTF-8 (byte-order mark removed); absent for malformed UTF-16.
    static std::optional<std::string> decodeText(std::string_view bytes);
};

}  // namespace platform
