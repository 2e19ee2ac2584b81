#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <memory>

#include "platform/foundation/Paths.h"

namespace platform {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the property-list date epoch.
constexpr long long kDateEpochOffset = 978307200;

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

std::string isoDate(long long unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// Whether dictionaries and arrays nest at most `levels` deep from `node` (itself included); looks no deeper.
bool nestsWithin(plist_t node, int levels) {
    auto type = plist_get_node_type(node);
    if (type != PLIST_DICT && type != PLIST_ARRAY) return true;
    if (levels == 0) return false;
    if (type == PLIST_ARRAY) {
        uint32_t count = plist_array_get_size(node);
        for (uint32_t i = 0; i < count; ++i)
            if (!nestsWithin(plist_array_get_item(node, i), levels - 1)) return false;
        return true;
    }
    bool within = true;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    for (plist_t item = nullptr; within;) {
        plist_dict_next_item(node, it, nullptr, &item);
        if (!item) break;
        within = nestsWithin(item, levels - 1);
    }
    free(it);
    return within;
}

Value toValue(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            Value dict = Value::object();
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            while (true) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    free(key);
                    break;
                }
                dict[key ? key : ""] = toValue(item);
                free(key);
            }
            free(it);
            return dict;
        }
        case PLIST_ARRAY: {
            Value list = Value::array();
            uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i) list.push_back(toValue(plist_array_get_item(node, i)));
            return list;
        }
        case PLIST_STRING: {
            // Read with its length: a string may hold NUL characters, which the copying getter refuses with an
            // assertion (the whole process goes).
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return text ? std::string(text, static_cast<size_t>(length)) : std::string();
        }
        case PLIST_KEY: {
            char* text = nullptr;
            plist_get_key_val(node, &text);
            std::string out = text ? text : "";
            free(text);
            return out;
        }
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return b != 0;
        }
        case PLIST_UINT: {
            // Integers are kept as 64-bit patterns; negative numbers come back through the signed reading.
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return static_cast<long long>(u);
        }
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return static_cast<long long>(u);
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return d;
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            Value::binary_t data(std::vector<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytes),
                                                           reinterpret_cast<std::uint8_t*>(bytes) + length));
            free(bytes);
            return Value::binary(std::move(data));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return isoDate(static_cast<long long>(sec) + kDateEpochOffset);
        }
        default: return nullptr;
    }
}

// Null has no property-list form: answers nullptr for it, and containers leave such members out.
plist_t toPlist(const Value& value) {
    switch (value.type()) {
        case Value::value_t::object: {
            plist_t dict = plist_new_dict();
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (plist_t item = toPlist(it.value())) plist_dict_set_item(dict, it.key().c_str(), item);
            }
            return dict;
        }
        case Value::value_t::array: {
            plist_t list = plist_new_array();
            for (const auto& element : value) {
                if (plist_t item = toPlist(element)) plist_array_append_item(list, item);
            }
            return list;
        }
        case Value::value_t::string: return plist_new_string(value.get_ref<const std::string&>().c_str());
        case Value::value_t::boolean: return plist_new_bool(value.get<bool>() ? 1 : 0);
        case Value::value_t::number_integer: return plist_new_uint(static_cast<uint64_t>(value.get<long long>()));
        case Value::value_t::number_unsigned: {
            // Above the signed range the binary writer keeps the full unsigned value; the XML form is signed
            // on reading, so such numbers are written as reals to keep their magnitude.
            auto u = value.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(LLONG_MAX)) return plist_new_real(static_cast<double>(u));
            return plist_new_uint(u);
        }
        case Value::value_t::number_float: return plist_new_real(value.get<double>());
        case Value::value_t::binary: {
            const auto& bytes = value.get_binary();
            return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        default: return nullptr;
    }
}

// A big-endian unsigned number of `size` bytes at `at`; none when it does not fit in the bytes.
std::optional<uint64_t> bigEndian(std::string_view bytes, uint64_t at, unsigned size) {
    if (size == 0 || size > 8 || at > bytes.size() || bytes.size() - at < size) return std::nullopt;
    uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Whether a binary property list holds a UTF-16 string with a NUL character. The library reads such a string
// as a key only to stop the process on it, so these lists are refused before it reads them. A list whose
// tables do not fit its bytes answers false here and is refused by the library.
bool hasUtf16Nul(std::string_view bytes) {
    constexpr size_t kTrailer = 32;
    if (bytes.size() < 8 + kTrailer) return false;
    const uint64_t trailer = bytes.size() - kTrailer;
    const unsigned offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    auto count = bigEndian(bytes, trailer + 8, 8), table = bigEndian(bytes, trailer + 24, 8);
    if (!count || !table || offsetSize == 0 || offsetSize > 8 || *table > trailer) return false;
    const uint64_t objects = std::min<uint64_t>(*count, (trailer - *table) / offsetSize);
    for (uint64_t i = 0; i < objects; ++i) {
        auto offset = bigEndian(bytes, *table + i * offsetSize, offsetSize);
        if (!offset || *offset >= trailer) continue;
        auto marker = static_cast<unsigned char>(bytes[*offset]);
        if ((marker >> 4) != 0x6) continue;  // not a UTF-16 string
        uint64_t units = marker & 0xF, at = *offset + 1;
        if (units == 0xF) {  // the length follows as an integer object
            auto intMarker = bigEndian(bytes, at, 1);
            if (!intMarker || (*intMarker >> 4) != 0x1 || (*intMarker & 0xF) > 3) continue;
            unsigned size = 1u << (*intMarker & 0xF);
            auto length = bigEndian(bytes, at + 1, size);
            if (!length) continue;
            units = *length, at += 1 + size;
        }
        for (uint64_t u = 0; u < units && at + 2 * u + 1 < trailer; ++u)
            if (bytes[at + 2 * u] == 0 && bytes[at + 2 * u + 1] == 0) return true;
    }
    return false;
}

}  // namespace

std::optional<Value> PropertyList::parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > UINT32_MAX) return std::nullopt;
    plist_t root = nullptr;
    auto length = static_cast<uint32_t>(bytes.size());
    bool binary = plist_is_binary(bytes.data(), length);
    // XML cannot carry a NUL character: such a text is no property list (and would reach the library's NUL checks).
    if (!binary && bytes.find('\0') != std::string_view::npos) return std::nullopt;
    if (binary && hasUtf16Nul(bytes)) return std::nullopt;
    if (binary) plist_from_bin(bytes.data(), length, &root);
    else
        plist_from_xml(bytes.data(), length, &root);
    if (!root) return std::nullopt;
    PlistHandle handle(root);
    if (!nestsWithin(root, kMaxDepth)) return std::nullopt;
    return toValue(root);
}

std::optional<std::string> PropertyList::serialize(const Value& value, Format format) {
    plist_t root = toPlist(value);
    if (!root) return std::nullopt;
    PlistHandle handle(root);
    char* out = nullptr;
    uint32_t length = 0;
    if (format == Format::Binary) plist_to_bin(root, &out, &length);
    else
        plist_to_xml(root, &out, &length);
    if (!out) return std::nullopt;
    std::string bytes(out, length);
    if (format == Format::Binary) plist_to_bin_free(out);
    else
        plist_to_xml_free(out);
    return bytes;
}

PropertyList::Result PropertyList::readFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return {std::nullopt, Error::Missing};
    auto bytes = platform::readFile(path);
    if (!bytes || std::filesystem::is_directory(path, ec)) return {std::nullopt, Error::Unreadable};
    auto value = parse(*bytes);
    if (!value) return {std::nullopt, Error::Unreadable};
    return {std::move(value), Error::None};
}

PropertyList::Result PropertyList::readDictionary(const std::filesystem::path& path) {
    auto result = readFile(path);
    if (result.value && !result.value->is_object()) return {std::nullopt, Error::NotADictionary};
    return result;
}

bool PropertyList::writeFile(const std::filesystem::path& path, const Value& value, Format format,
                             WriteDurability durability) {
    auto bytes = serialize(value, format);
    return bytes && writeFileAtomically(path, *bytes, 0600, durability);
}

std::string PropertyList::describe(Error error) {
    switch (error) {
        case Error::None: return "";
        case Error::Missing: return "missing";
        case Error::Unreadable: return "unreadable";
        case Error::NotADictionary: return "not a dictionary";
    }
    return "";
}

}  // namespace platform
