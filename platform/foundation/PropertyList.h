#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"

namespace platform {

// Property lists (XML and binary) through libplist, to and from Value.
//
// Mapping: dictionary <-> object (key order kept), array <-> array, string <-> string, integer <-> integer,
// real <-> floating number, boolean <-> bool, data <-> Value binary (nlohmann binary_t; no base64 in the
// Value). A date is read as its ISO 8601 text in UTC ("2015-03-01T10:00:00Z") and written back as a string:
// the application keeps no dates in property lists. A JSON null has no property-list form: null entries of
// dictionaries and null elements of arrays are left out when writing; a null root writes nothing.
class PropertyList {
public:
    enum class Format { XML, Binary };
    enum class Error { None, Missing, Unreadable, NotADictionary };
    // The deepest nesting of dictionaries and arrays read; a deeper property list is unreadable.
    static constexpr int kMaxDepth = 128;

    struct Result {
        std::optional<Value> value;  // present when error == None
        Error error = Error::None;
        explicit operator bool() const { return value.has_value(); }
    };

    // Parses XML or binary bytes (recognised by the binary header); absent when they are not a property list or
    // nest deeper than kMaxDepth.
    static std::optional<Value> parse(std::string_view bytes);
    // The serialised form; absent when the value has no property-list form (a null root).
    static std::optional<std::string> serialize(const Value& value, Format format = Format::XML);

    // A file with any root: Missing when it does not exist, Unreadable when it cannot be read or parsed.
    static Result readFile(const std::filesystem::path& path);
    // As readFile, and NotADictionary when the root is not a dictionary.
    static Result readDictionary(const std::filesystem::path& path);
    // Writes atomically (mode 0600); false when the value cannot be serialised or the file not written.
    static bool writeFile(const std::filesystem::path& path, const Value& value, Format format = Format::XML,
                          WriteDurability durability = WriteDurability::Synced);

    // "missing", "unreadable", "not a dictionary" (empty for None).
    static std::string describe(Error error);
};

}  // namespace platform
