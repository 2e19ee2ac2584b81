/*
 * Maps attribute types to SQLite columns and carries values across that boundary in both
 * directions. Writing goes by the attribute's declared type, while reading starts from the type
 * SQLite reports for the cell and only then applies the attribute's. The two must change together:
 * whatever form binding gives a type, reading has to turn back. The only state kept between calls
 * is a per-thread encoding buffer.
 */
#include "platform/store/StoreFileLayout.h"

#include <sqlite3.h>

#include <cstdio>
#include <random>
#include <vector>

#include "platform/store/AttributeValues.h"
#include "platform/store/SQLiteStatement.h"

namespace platform::storefile {

const char* columnType(AttributeType type) {
    switch (type) {
        case AttributeType::String: return "TEXT";
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
        case AttributeType::Boolean: return "INTEGER";
        case AttributeType::Float:
        case AttributeType::Double:
        case AttributeType::Date: return "REAL";
        case AttributeType::Binary:
        case AttributeType::Transformable: return "BLOB";
    }
    return "";
}

std::string newStoreIdentifier() {
    std::random_device random;
    // Four 32-bit draws of eight zero-padded hex digits each, plus the terminator: 4 * 8 + 1 = 33.
    // A draw of 0x1F gives 0000001F, so the length never varies.
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", random(), random(), random(), random());
    return text;
}

void bindValue(SQLiteStatement& s, int index, const AttributeDescription& a, const Value& value, bool keptText) {
    // Handled before the type switch so that a null Transformable becomes SQL NULL, not an encoded
    // CBOR null.
    if (value.is_null()) return s.bindNull(index);
    switch (a.type) {
        case AttributeType::String:
            if (value.is_string()) {
                auto& text = value.get_ref<const std::string&>();
                return keptText ? s.bindTextKept(index, text) : s.bindText(index, text);
            }
            break;
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
            // A value of another kind leaves the switch and is bound as NULL: 3.0 is not an
            // integer here, whereas the floating types below accept 3 and bind 3.0.
            if (value.is_number_integer()) return s.bindInteger(index, value.get<std::int64_t>());
            break;
        case AttributeType::Boolean:
            if (value.is_boolean()) return s.bindInteger(index, value.get<bool>() ? 1 : 0);
            break;
        case AttributeType::Float:
        case AttributeType::Double:
        case AttributeType::Date:
            if (value.is_number()) return s.bindDouble(index, value.get<double>());
            break;
        case AttributeType::Binary:
            if (value.is_binary()) {
                auto& bytes = value.get_binary();
                return s.bindBlob(index, bytes.data(), bytes.size());
            }
            break;
        case AttributeType::Transformable: {
            // CBOR keeps every kind of value, key order included. Written into a buffer kept for this thread's
            // writes (the statement takes its own copy), not one made for every row.
            thread_local std::vector<std::uint8_t> bytes;
            // Clearing keeps the capacity, which the next row reuses.
            bytes.clear();
            Value::to_cbor(value, bytes);
            s.bindBlob(index, bytes.data(), bytes.size());
            if (bytes.capacity() > 64 * 1024) std::vector<std::uint8_t>().swap(bytes);  // a large value's room goes
            return;
        }
    }
    s.bindNull(index);
}

Value readValue(const SQLiteStatement& s, int column, const AttributeDescription& a) {
    Value raw;
    switch (s.columnType(column)) {
        case SQLITE_NULL: return nullptr;
        case SQLITE_INTEGER: raw = s.columnInteger(column); break;
        case SQLITE_FLOAT: raw = s.columnDouble(column); break;
        case SQLITE_TEXT: raw = s.columnText(column); break;
        default: raw = attributevalues::binaryOf(s.columnBlob(column)); break;
    }
    if (a.type == AttributeType::Transformable) {
        if (!raw.is_binary()) return raw;
        // With exceptions off, malformed or trailing bytes give a discarded value, answered below
        // as null.
        auto decoded = Value::from_cbor(raw.get_binary(), true, false);
        return decoded.is_discarded() ? Value() : decoded;
    }
    return attributevalues::normalized(a.type, raw);
}

}  // namespace platform::storefile
