// PersistentStoreCoordinator: the file's tables, their statements and metadata, and the migration of an older file
// in place (see the file layout in PersistentStoreCoordinator.h).
#include <algorithm>
#include <iterator>
#include <set>

#include "platform/store/AttributeValues.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/store/SQLiteStatement.h"
#include "platform/store/StoreFileLayout.h"

namespace platform {

using namespace storefile;

// Builds the column lists and SQL text from the model alone, without touching the file; migrate
// and the loads walk the result, so it has to run before them. Clearing the map destroys the old
// tables, so no pointer to one may be kept across a call.
void PersistentStoreCoordinator::prepareTables() {
    tables_.clear();
    for (auto entity : model_->entities()) {
        if (entity->isAbstract()) continue;
        Table t;
        t.entity = entity;
        for (auto a : entity->attributes())
            if (!a->transient) t.attributes.push_back(a);
        for (auto r : entity->relationships())
            if (!r->toMany) t.toOnes.push_back(r);
        for (auto r : t.toOnes)
            if (isPlaced(*r)) t.placed.push_back(r);
        // This order (attributes, to-ones, places) is a contract: readRecord counts columns by it,
        // and the row statements below follow it.
        std::vector<std::string> columns;
        for (auto a : t.attributes) columns.push_back(q(a->name));
        for (auto r : t.toOnes) columns.push_back(q(r->name));
        for (auto r : t.placed) columns.push_back(q(positionColumn(*r)));
        auto table = q(entity->name());
        for (auto r : t.placed)
            t.positionSQL.push_back("UPDATE " + table + " SET " + q(positionColumn(*r)) + " = ? WHERE " +
                                    q(kKeyColumn) + " = ?");
        // For columns a and b, `names` becomes the key, a, b, `marks` becomes ?, ?, ? and `sets`
        // becomes a = ?, b = ?; the key is left out of `sets` because an update finds its row by
        // it.
        std::string names = q(kKeyColumn), marks = "?", sets;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            names += ", " + columns[i];
            marks += ", ?";
            sets += (i ? ", " : "") + columns[i] + " = ?";
        }
        t.insertSQL = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
        // 999 parameters to a statement: the least any engine version allows.
        const std::string nextRow = ", (" + marks + ")";
        for (std::size_t b = 0; b < std::size(kInsertBatches); ++b) {
            // With 61 columns and the key, 16 rows take 62 * 16 = 992 parameters and fit. With 62
            // columns they would take 1008, so that text stays empty and only the 4-row statement
            // (252) is made.
            if ((columns.size() + 1) * kInsertBatches[b] > 999) continue;
            auto& batch = t.batchInsertSQL[b];
            batch.reserve(t.insertSQL.size() + (kInsertBatches[b] - 1) * nextRow.size());
            batch = t.insertSQL;
            for (std::size_t row = 1; row < kInsertBatches[b]; ++row) batch += nextRow;
        }
        // An entity without columns has nothing to update, and an UPDATE with an empty SET would
        // not parse. The key is the last parameter here, number 3 for two columns, while an insert
        // has it first.
        t.updateSQL = columns.empty() ? "" : "UPDATE " + table + " SET " + sets + " WHERE " + q(kKeyColumn) + " = ?";
        t.deleteSQL = "DELETE FROM " + table + " WHERE " + q(kKeyColumn) + " = ?";
        t.selectSQL = "SELECT " + names + " FROM " + table + " ORDER BY " + q(kKeyColumn);
        for (auto r : entity->relationships()) {
            if (!r->toMany || isKeptByInverse(*r)) continue;
            const std::string list = q(joinTableName(*r));
            t.lists.push_back({r,
                               "DELETE FROM " + list + " WHERE \"owner\" = ?",
                               "INSERT INTO " + list + " (\"owner\", \"position\", \"target\") VALUES (?, ?, ?)",
                               "SELECT count(*), max(\"position\") FROM " + list + " WHERE \"owner\" = ?",
                               {}});
            auto& added = t.lists.back();
            added.batchInsertSQL = added.insertSQL;
            for (std::size_t row = 1; row < kListBatch; ++row) added.batchInsertSQL += ", (?, ?, ?)";
        }
        tables_.emplace(entity, std::move(t));
    }
}

// A file without the metadata table, such as a new one, answers true with nothing added to the
// map; migrate then finds each value empty.
bool PersistentStoreCoordinator::readMetadata(std::map<std::string, std::string>& metadata) {
    auto exists = database_->prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
    if (!exists) return false;
    exists->bindText(1, kMetadataTable);
    if (exists->step() != SQLiteStatement::kRow) return true;
    auto read = database_->prepare(std::string("SELECT \"key\", \"value\" FROM ") + q(kMetadataTable));
    if (!read) return false;
    while (read->step() == SQLiteStatement::kRow) metadata[read->columnText(0)] = read->columnText(1);
    return true;
}

bool PersistentStoreCoordinator::writeMetadata(const std::string& key, const std::string& value) {
    // A key the file has is changed in place: its row keeps its place and the key's index is not written (a save that
    // gives keys writes the next one, so a replacement, a deletion and an insertion into the table and its index,
    // cost a page of the log more at every such save). A key the file has not is added.
    static const std::string update = "UPDATE " + q(kMetadataTable) + " SET \"value\" = ? WHERE \"key\" = ?";
    static const std::string insert = "INSERT INTO " + q(kMetadataTable) + " (\"key\", \"value\") VALUES (?, ?)";
    auto s = database_->cached(update);
    if (!s) return false;
    s->bindText(1, value);
    s->bindText(2, key);
    // SQLite counts a matched row as changed even when its value stays the same, so an unmoved
    // count means that the key is not in the table.
    const auto before = database_->totalChanges();
    if (!s->run()) return false;
    if (database_->totalChanges() != before) return true;
    s = database_->cached(insert);
    if (!s) return false;
    s->bindText(1, key);
    s->bindText(2, value);
    return s->run();
}

// Brings the file up to the model and sets the coordinator's identifier, read-out mark and next
// key from it. Expects tables_ to be prepared. A new file takes the same path as an old one, since
// it has no hash or layout that could match.
bool PersistentStoreCoordinator::migrate(StoreError* error) {
    auto fail = [&] {
        // Read before the ROLLBACK, which could put its own result in place of the error.
        if (error) *error = database_->lastError();
        database_->execute("ROLLBACK");
        return false;
    };
    // Both describe the tables as they stood before and must not outlive a change to them.
    emptyAt_.reset();
    knownRows_.reset();
    std::map<std::string, std::string> metadata;
    if (!readMetadata(metadata)) return fail();
    storeIdentifier_ = metadata["storeIdentifier"];
    readOutDone_ = metadata[kReadOutMetadataKey] == "1";
    // Never below 1, whatever the metadata gives; the scan at the end may raise it further.
    nextKey_ = std::max<std::int64_t>(1, text::integerValue(metadata["nextKey"]));
    auto hash = model_->versionHash();
    std::set<const EntityDescription*> madeEmpty;  // tables made here: their keys start at 1
    if (metadata["versionHash"] != hash || metadata["storeLayout"] != kStoreLayout) {
        // Takes the write lock at once, so that no other connection changes the tables between the
        // listing below and the changes based on it.
        if (!database_->execute("BEGIN IMMEDIATE")) return fail();
        // The tables there are, read once (none in a new file), and those made here as they are made.
        std::set<std::string> tableNames;
        if (!database_->isCreating()) {
            auto names = database_->prepare("SELECT name FROM sqlite_schema WHERE type = 'table'");
            if (!names) return fail();
            int rc;
            while ((rc = names->step()) == SQLiteStatement::kRow) tableNames.insert(names->columnText(0));
            if (rc != SQLiteStatement::kDone) return fail();
        }
        if (!database_->execute("CREATE TABLE IF NOT EXISTS " + q(kMetadataTable) +
                                " (\"key\" TEXT PRIMARY KEY, \"value\" TEXT)"))
            return fail();
        for (auto& [entity, table] : tables_) {
            auto name = q(entity->name());
            if (!tableNames.count(entity->name())) {
                // A new table is made whole, in one statement.
                std::string columns = q(kKeyColumn) + " INTEGER PRIMARY KEY";
                for (auto a : table.attributes) columns += ", " + q(a->name) + " " + columnType(a->type);
                for (auto r : table.toOnes) columns += ", " + q(r->name) + " INTEGER";
                for (auto r : table.placed) columns += ", " + q(positionColumn(*r)) + " INTEGER";
                if (!database_->execute("CREATE TABLE " + name + " (" + columns + ")")) return fail();
                tableNames.insert(entity->name());
                madeEmpty.insert(entity);
                continue;
            }
            std::vector<std::string> existing;
            auto info = database_->prepare("SELECT name FROM pragma_table_info(?)");
            if (!info) return fail();
            info->bindText(1, entity->name());
            while (info->step() == SQLiteStatement::kRow) existing.push_back(info->columnText(0));
            auto has = [&](const std::string& c) {
                return std::find(existing.begin(), existing.end(), c) != existing.end();
            };
            for (auto a : table.attributes) {
                if (has(a->name)) continue;
                if (!database_->execute("ALTER TABLE " + name + " ADD COLUMN " + q(a->name) + " " +
                                        columnType(a->type)))
                    return fail();
                // The column was just added, so it is null in every row, and one UPDATE without a
                // condition can give them all the default. A default of none leaves them null.
                auto initial = attributevalues::normalized(a->type, a->defaultValue);
                if (initial.is_null()) continue;
                auto fill = database_->prepare("UPDATE " + name + " SET " + q(a->name) + " = ?");
                if (!fill) return fail();
                bindValue(*fill, 1, *a, initial);
                if (!fill->run()) return fail();
            }
            // A new relationship column is left null, which a load reads as no destination.
            for (auto r : table.toOnes)
                if (!has(r->name) &&
                    !database_->execute("ALTER TABLE " + name + " ADD COLUMN " + q(r->name) + " INTEGER"))
                    return fail();
            for (auto r : table.placed)
                if (!has(positionColumn(*r)) &&
                    !database_->execute("ALTER TABLE " + name + " ADD COLUMN " + q(positionColumn(*r)) + " INTEGER"))
                    return fail();
        }
        // Follows the loop over the tables because moveIntoMembers writes to owner and place
        // columns which that loop may have just added. Own relationships are taken so that an
        // inherited one is handled once.
        for (auto entity : model_->entities()) {
            for (auto& r : entity->ownRelationships()) {
                if (!r->toMany) continue;
                auto join = joinTableName(*r);
                if (isKeptByInverse(*r)) {
                    if (!moveIntoMembers(*r, tableNames)) return fail();
                    continue;
                }
                // The index serves the statements that clear or count one owner's rows. It is not
                // unique, as an owner has a row for each member.
                if (!database_->execute("CREATE TABLE IF NOT EXISTS " + q(join) +
                                        " (\"owner\" INTEGER NOT NULL, \"position\" INTEGER NOT NULL, "
                                        "\"target\" INTEGER NOT NULL)") ||
                    !database_->execute("CREATE INDEX IF NOT EXISTS " + q(join + ".owner") + " ON " + q(join) +
                                        " (\"owner\")"))
                    return fail();
                tableNames.insert(join);
            }
        }
        // A file that has an identifier keeps it through a migration; the IDs of loaded objects
        // are built with it.
        if (storeIdentifier_.empty()) storeIdentifier_ = newStoreIdentifier();
        // The hash and layout are committed together with the changes they vouch for: a migration
        // that fails leaves the old values, and the next open tries it again.
        if (!writeMetadata("modelName", model_->name()) || !writeMetadata("versionHash", hash) ||
            !writeMetadata("storeIdentifier", storeIdentifier_) || !writeMetadata("storeLayout", kStoreLayout))
            return fail();
        if (!database_->execute("COMMIT")) return fail();
        // A new file: every table was made here, and holds no row until something is written.
        if (database_->isCreating() && madeEmpty.size() == tables_.size())
            emptyAt_ = {database_->totalChanges(), database_->dataVersion()};
    }
    // Keys continue after the largest one in the file, whatever the metadata says.
    for (auto& [entity, table] : tables_) {
        if (madeEmpty.count(entity)) continue;
        auto s = database_->prepare("SELECT max(" + q(kKeyColumn) + ") FROM " + q(entity->name()));
        if (!s) return fail();
        // max() over an empty table still gives a row, holding null. If the metadata says 5 and
        // the largest key found is 9, the next key becomes 10.
        if (s->step() == SQLiteStatement::kRow && !s->isNull(0)) nextKey_ = std::max(nextKey_, s->columnInteger(0) + 1);
    }
    return true;
}

// Runs inside migrate's transaction, once the members' columns exist. A false answer makes migrate
// roll back, which also brings back a dropped table.
bool PersistentStoreCoordinator::moveIntoMembers(const RelationshipDescription& r,
                                                 const std::set<std::string>& tableNames) {
    // A file of the earlier layout keeps the relationship in a table of its own: its owners and places move
    // into the members' rows (an owner only where the member's column has none), and the table goes.
    auto join = joinTableName(r);
    if (!tableNames.count(join)) return true;
    for (auto& [entity, table] : tables_) {
        if (std::find(table.placed.begin(), table.placed.end(), r.inverse) == table.placed.end()) continue;
        auto name = q(entity->name()), owner = q(r.inverse->name), key = name + "." + q(kKeyColumn);
        // The owner goes first because the place is looked up by it. If member 8 has rows for
        // owner 3 at place 0 and then owner 5 at place 2, an empty column takes owner 3 and place
        // 0; a column that already held 5 keeps it and takes place 2. A member with no matching
        // row gets a null place and loads after the placed ones.
        if (!database_->execute("UPDATE " + name + " SET " + owner + " = (SELECT \"owner\" FROM " + q(join) +
                                " WHERE \"target\" = " + key + " ORDER BY rowid LIMIT 1) WHERE " + owner +
                                " IS NULL") ||
            !database_->execute("UPDATE " + name + " SET " + q(positionColumn(*r.inverse)) +
                                " = (SELECT \"position\" FROM " + q(join) + " WHERE \"target\" = " + key +
                                " AND \"owner\" = " + name + "." + owner + " ORDER BY rowid LIMIT 1)"))
            return false;
    }
    return database_->execute("DROP TABLE " + q(join));
}

}  // namespace platform
