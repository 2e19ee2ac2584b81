#pragma once
// The coordinator's file layout (see PersistentStoreCoordinator.h): the names of its tables and columns, and how
// attribute values are bound into statements and read back. Shared by the coordinator's opening, migration,
// loading and saving; nothing outside the coordinator uses it.
#include <string>

#include "platform/foundation/Value.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/SQLiteDatabase.h"

namespace platform {

class SQLiteStatement;

namespace storefile {

inline constexpr const char* kMetadataTable = "_metadata";
inline constexpr const char* kKeyColumn = "_pk";
// The file layout: 2 keeps a to-many relationship of a to-one inverse in the members' own rows.
inline constexpr const char* kStoreLayout = "2";
// Set in a file made in place of a damaged one once the damaged copy's records are saved into it.
inline constexpr const char* kReadOutMetadataKey = "damagedCopyReadOut";

inline std::string q(const std::string& name) { return SQLiteDatabase::quoteIdentifier(name); }

// The column type of an attribute type.
const char* columnType(AttributeType type);

inline std::string joinTableName(const RelationshipDescription& r) { return r.entity->name() + "." + r.name; }

// A to-many relationship kept in its inverse to-one's column rather than in a table of its own.
inline bool isKeptByInverse(const RelationshipDescription& r) {
    return r.toMany && r.inverse && !r.inverse->toMany && r.inverse->inverse == &r;
}

// A to-one whose column keeps a to-many relationship, with a position column beside it.
inline bool isPlaced(const RelationshipDescription& r) { return !r.toMany && r.inverse && isKeptByInverse(*r.inverse); }

inline std::string positionColumn(const RelationshipDescription& r) { return r.name + ".position"; }

std::string newStoreIdentifier();

// `keptText`: the value outlives the statement's next run, so that its text is bound without a copy.
void bindValue(SQLiteStatement& s, int index, const AttributeDescription& a, const Value& value, bool keptText = false);
Value readValue(const SQLiteStatement& s, int column, const AttributeDescription& a);

}  // namespace storefile
}  // namespace platform
