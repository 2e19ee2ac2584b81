#include "platform/store/PersistentStoreCoordinator.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <cstdio>
#include <random>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/store/AttributeValues.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/store/StoreReadOut.h"

namespace platform {

namespace {
constexpr const char* kMetadataTable = "_metadata";
constexpr const char* kKeyColumn = "_pk";
// The file layout: 2 keeps a to-many relationship of a to-one inverse in the members' own rows.
constexpr const char* kStoreLayout = "2";
// Set in a file made in place of a damaged one once the damaged copy's records are saved into it.
constexpr const char* kReadOutMetadataKey = "damagedCopyReadOut";
// Starts that hand out a damaged copy that is still to be read out, before it is given up.
constexpr int kReadOutAttempts = 3;

std::string q(const std::string& name) { return SQLiteDatabase::quoteIdentifier(name); }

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

std::string joinTableName(const RelationshipDescription& r) { return r.entity->name() + "." + r.name; }

// A to-many relationship kept in its inverse to-one's column rather than in a table of its own.
bool isKeptByInverse(const RelationshipDescription& r) {
    return r.toMany && r.inverse && !r.inverse->toMany && r.inverse->inverse == &r;
}

// A to-one whose column keeps a to-many relationship, with a position column beside it.
bool isPlaced(const RelationshipDescription& r) { return !r.toMany && r.inverse && isKeptByInverse(*r.inverse); }

std::string positionColumn(const RelationshipDescription& r) { return r.name + ".position"; }

std::string newStoreIdentifier() {
    std::random_device random;
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", random(), random(), random(), random());
    return text;
}

// `keptText`: the value outlives the statement's next run, so that its text is bound without a copy.
void bindValue(SQLiteStatement& s, int index, const AttributeDescription& a, const Value& value, bool keptText = false) {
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
            // CBOR keeps every kind of value, key order included.
            auto bytes = Value::to_cbor(value);
            return s.bindBlob(index, bytes.data(), bytes.size());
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
        auto decoded = Value::from_cbor(raw.get_binary(), true, false);
        return decoded.is_discarded() ? Value() : decoded;
    }
    return attributevalues::normalized(a.type, raw);
}

bool sameMembers(const std::vector<std::weak_ptr<ManagedObject>>& a, const std::vector<std::weak_ptr<ManagedObject>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].lock() != b[i].lock()) return false;
    return true;
}

}  // namespace

std::shared_ptr<PersistentStoreCoordinator> PersistentStoreCoordinator::create(std::shared_ptr<ManagedObjectModel> model) {
    model->finalize();
    return std::shared_ptr<PersistentStoreCoordinator>(new PersistentStoreCoordinator(std::move(model)));
}

PersistentStoreCoordinator::PersistentStoreCoordinator(std::shared_ptr<ManagedObjectModel> model)
    : model_(std::move(model)) {}

PersistentStoreCoordinator::~PersistentStoreCoordinator() = default;

long long PersistentStoreCoordinator::committedTransactionCount() const {
    return previousCommits_ + (database_ ? database_->commitCount() : 0);
}

bool PersistentStoreCoordinator::checkpointLog() {
    if (!database_ || database_->isReadOnly()) return false;
    auto checkpoint = database_->prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    // One row: whether the checkpoint was kept from running to its end, the log's pages, the pages moved.
    return checkpoint && checkpoint->step() == SQLITE_ROW && checkpoint->columnInteger(0) == 0;
}

// MARK: opening and migration

bool PersistentStoreCoordinator::addSQLiteStore(const std::filesystem::path& path, StoreError* error,
                                                StoreOptions options) {
    if (database_) {
        if (error) *error = StoreError{"Store", 1, "The coordinator already has a store"};
        return false;
    }
    options_ = options;
    replacedFile_.reset();
    replacementReason_.clear();
    if (!options.replaceDamagedFile) return openFile(path, false, error);

    std::error_code ec;
    StoreError failure;
    path_ = path;
    // A damaged copy whose records an earlier start moved aside but did not finish reading out and saving.
    const bool unread = std::filesystem::exists(unreadNotePath(path), ec) && std::filesystem::exists(damagedCopyPath(path), ec);
    // A file of no bytes held a store once (a new one is made whole before anything is written into it): what
    // emptied it lost the store, and the person is told so like of a damaged one.
    std::error_code walMissing;
    const auto size = std::filesystem::file_size(path, ec);
    const auto logSize = std::filesystem::file_size(path.string() + "-wal", walMissing);
    const bool emptied = !ec && size == 0 && (walMissing || logSize == 0);
    if (std::filesystem::exists(damageNotePath(path), ec)) {
        failure = StoreError{"Store", SQLITE_CORRUPT, "an earlier operation found the file damaged"};
    } else if (emptied) {
        failure = StoreError{"Store", SQLITE_NOTADB, "the file is empty"};
    } else if (openFile(path, true, &failure)) {
        if (checkRecords(&failure)) {
            if (unread) resumeReadOut();
            return true;
        }
        database_.reset();
        tables_.clear();
    } else if (!SQLiteDatabase::isDamage(failure.code)) {
        if (error) *error = failure;
        return false;
    }
    // The file cannot be used: it goes aside, where its records are read out, and a new one takes its place.
    path_ = path;
    if (unread) {
        // This file was made from the copy that is still to be read out: the copy stays and is read again.
        database_.reset();
        tables_.clear();
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path.string() + suffix, ec);
        std::filesystem::remove(damageNotePath(path), ec);
        Log::error("Store: " + path.filename().string() + " is damaged (" + failure.description() +
                   "); the damaged copy before it is still to be read out, and a new file was made");
    } else {
        if (!moveAside(error)) return false;
        Log::error("Store: " + path.filename().string() + " is damaged (" + failure.description() +
                   "); it was moved to " + damagedCopyPath(path).filename().string() + " and a new file made");
    }
    if (!openFile(path, false, error)) return false;
    if (unread) {
        resumeReadOut();
    } else {
        replacedFile_ = damagedCopyPath(path);
    }
    replacementReason_ = failure.description();
    return true;
}

void PersistentStoreCoordinator::resumeReadOut() {
    std::error_code ec;
    const auto note = unreadNotePath(path_);
    const int attempts = static_cast<int>(text::integerValue(readFile(note).value_or("")));
    if (readOutDone_) {
        // The records were saved; only the note was left.
        std::filesystem::remove(note, ec);
        return;
    }
    if (attempts >= kReadOutAttempts) {
        // A copy whose reading ends the process every time (or is stopped every time) is given up.
        Log::error("Store: the damaged copy " + damagedCopyPath(path_).filename().string() + " was not read out in " +
                   std::to_string(attempts) + " starts; it is left as it is");
        std::filesystem::remove(note, ec);
        return;
    }
    writeFileAtomically(note, std::to_string(attempts + 1) + "\n", 0600);
    Log::info("Store: reading out " + damagedCopyPath(path_).filename().string() + " again: an earlier start did not finish");
    replacedFile_ = damagedCopyPath(path_);
    replacementReason_ = "an earlier start did not finish reading out the damaged copy";
}

bool PersistentStoreCoordinator::openFile(const std::filesystem::path& path, bool check, StoreError* error) {
    auto database = SQLiteDatabase::open(path, options_.busyTimeoutMilliseconds, error);
    if (!database) return false;
    if (check && !database->isCreating()) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec && size <= options_.quickCheckLimitBytes && !database->quickCheck(error)) return false;
    }
    database_ = std::move(database);
    path_ = path;
    prepareTables();
    if (!migrate(error)) {
        database_.reset();
        tables_.clear();
        return false;
    }
    database_->endCreation();  // a new file's tables exist: saves are durable from here on
    return true;
}

std::filesystem::path PersistentStoreCoordinator::damagedCopyPath(const std::filesystem::path& storeFile) {
    auto copy = storeFile;
    copy += ".damaged";
    return copy;
}

std::filesystem::path PersistentStoreCoordinator::damageNotePath(const std::filesystem::path& storeFile) {
    auto note = storeFile;
    note += ".damage-found";
    return note;
}

std::filesystem::path PersistentStoreCoordinator::unreadNotePath(const std::filesystem::path& storeFile) {
    auto note = storeFile;
    note += ".damaged-unread";
    return note;
}

bool PersistentStoreCoordinator::moveAside(StoreError* error) {
    database_.reset();
    tables_.clear();
    const auto copy = damagedCopyPath(path_);
    std::error_code ec;
    // One copy at most: an earlier one (with its companions) goes first.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(copy.string() + suffix, ec);
    // The copy is to be read out: a start stopped before that is done reads it again (the note goes first, so
    // that it never stands beside an earlier copy).
    writeFileAtomically(unreadNotePath(path_), "1\n", 0600);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::filesystem::path from = path_.string() + suffix;
        if (!std::filesystem::exists(from, ec)) continue;
        std::filesystem::rename(from, copy.string() + suffix, ec);
        if (ec && !*suffix) {
            if (error) *error = StoreError{"Store", 3, "The damaged file could not be moved aside: " + ec.message()};
            return false;
        }
        // A companion that cannot be moved must not be read into the new file.
        if (ec) std::filesystem::remove(from, ec);
    }
    std::filesystem::remove(damageNotePath(path_), ec);
    return true;
}

void PersistentStoreCoordinator::noteDamage(const StoreError& error) const {
    if (!options_.replaceDamagedFile || path_.empty() || !SQLiteDatabase::isDamage(error.code)) return;
    Log::error("Store: " + path_.filename().string() + " is damaged (" + error.description() +
               "); it is replaced at the next start");
    writeFileAtomically(damageNotePath(path_), error.description() + "\n", 0600);
}

std::vector<Value> PersistentStoreCoordinator::readRecordsOfReplacedFile(const std::string& entityName,
                                                                     std::size_t maximumRecords) const {
    auto* entity = model_->entity(entityName);
    if (!replacedFile_ || !entity) return {};
    if (!readOut_) readOut_ = std::make_unique<StoreReadOut>(*replacedFile_);
    return readOut_->read(*entity, maximumRecords);
}

void PersistentStoreCoordinator::finishReadOutWithNextSave() {
    if (replacedFile_) finishingReadOut_ = true;
}

bool PersistentStoreCoordinator::finishReadOut() {
    if (!finishingReadOut_ || !database_) return true;
    if (!database_->execute("BEGIN IMMEDIATE")) return false;
    if (!writeMetadata(kReadOutMetadataKey, "1") || !database_->execute("COMMIT")) {
        database_->execute("ROLLBACK");
        return false;
    }
    readOutCommitted();
    return true;
}

void PersistentStoreCoordinator::readOutCommitted() {
    finishingReadOut_ = false;
    readOut_.reset();
    std::error_code ec;
    std::filesystem::remove(unreadNotePath(path_), ec);
}

void PersistentStoreCoordinator::limitFileGrowth(bool limited) {
    if (!database_) return;
    database_->setMaximumPageCount(limited ? std::max<std::int64_t>(1, database_->pageCount()) : 4294967294LL);
}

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
        std::vector<std::string> columns;
        for (auto a : t.attributes) columns.push_back(q(a->name));
        for (auto r : t.toOnes) columns.push_back(q(r->name));
        for (auto r : t.placed) columns.push_back(q(positionColumn(*r)));
        auto table = q(entity->name());
        for (auto r : t.placed)
            t.positionSQL.push_back("UPDATE " + table + " SET " + q(positionColumn(*r)) + " = ? WHERE " + q(kKeyColumn) +
                                    " = ?");
        std::string names = q(kKeyColumn), marks = "?", sets;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            names += ", " + columns[i];
            marks += ", ?";
            sets += (i ? ", " : "") + columns[i] + " = ?";
        }
        t.insertSQL = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
        t.updateSQL = columns.empty() ? "" : "UPDATE " + table + " SET " + sets + " WHERE " + q(kKeyColumn) + " = ?";
        t.deleteSQL = "DELETE FROM " + table + " WHERE " + q(kKeyColumn) + " = ?";
        t.selectSQL = "SELECT " + names + " FROM " + table + " ORDER BY " + q(kKeyColumn);
        tables_.emplace(entity, std::move(t));
    }
}

bool PersistentStoreCoordinator::readMetadata(std::map<std::string, std::string>& metadata) {
    auto exists = database_->prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
    if (!exists) return false;
    exists->bindText(1, kMetadataTable);
    if (exists->step() != SQLITE_ROW) return true;
    auto read = database_->prepare(std::string("SELECT \"key\", \"value\" FROM ") + q(kMetadataTable));
    if (!read) return false;
    while (read->step() == SQLITE_ROW) metadata[read->columnText(0)] = read->columnText(1);
    return true;
}

bool PersistentStoreCoordinator::hasTable(const std::string& name, bool& exists) {
    auto s = database_->prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
    if (!s) return false;
    s->bindText(1, name);
    int rc = s->step();
    exists = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

bool PersistentStoreCoordinator::writeMetadata(const std::string& key, const std::string& value) {
    auto s = database_->cached("INSERT OR REPLACE INTO " + q(kMetadataTable) + " (\"key\", \"value\") VALUES (?, ?)");
    if (!s) return false;
    s->bindText(1, key);
    s->bindText(2, value);
    return s->run();
}

bool PersistentStoreCoordinator::migrate(StoreError* error) {
    auto fail = [&] {
        if (error) *error = database_->lastError();
        database_->execute("ROLLBACK");
        return false;
    };
    std::map<std::string, std::string> metadata;
    if (!readMetadata(metadata)) return fail();
    storeIdentifier_ = metadata["storeIdentifier"];
    readOutDone_ = metadata[kReadOutMetadataKey] == "1";
    nextKey_ = std::max<std::int64_t>(1, text::integerValue(metadata["nextKey"]));
    auto hash = model_->versionHash();
    std::set<const EntityDescription*> madeEmpty;  // tables made here: their keys start at 1
    if (metadata["versionHash"] != hash || metadata["storeLayout"] != kStoreLayout) {
        if (!database_->execute("BEGIN IMMEDIATE")) return fail();
        // The tables there are, read once (none in a new file).
        std::set<std::string> tableNames;
        if (!database_->isCreating()) {
            auto names = database_->prepare("SELECT name FROM sqlite_schema WHERE type = 'table'");
            if (!names) return fail();
            int rc;
            while ((rc = names->step()) == SQLITE_ROW) tableNames.insert(names->columnText(0));
            if (rc != SQLITE_DONE) return fail();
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
                madeEmpty.insert(entity);
                continue;
            }
            std::vector<std::string> existing;
            auto info = database_->prepare("SELECT name FROM pragma_table_info(?)");
            if (!info) return fail();
            info->bindText(1, entity->name());
            while (info->step() == SQLITE_ROW) existing.push_back(info->columnText(0));
            auto has = [&](const std::string& c) { return std::find(existing.begin(), existing.end(), c) != existing.end(); };
            for (auto a : table.attributes) {
                if (has(a->name)) continue;
                if (!database_->execute("ALTER TABLE " + name + " ADD COLUMN " + q(a->name) + " " + columnType(a->type)))
                    return fail();
                auto initial = attributevalues::normalized(a->type, a->defaultValue);
                if (initial.is_null()) continue;
                auto fill = database_->prepare("UPDATE " + name + " SET " + q(a->name) + " = ?");
                if (!fill) return fail();
                bindValue(*fill, 1, *a, initial);
                if (!fill->run()) return fail();
            }
            for (auto r : table.toOnes)
                if (!has(r->name) && !database_->execute("ALTER TABLE " + name + " ADD COLUMN " + q(r->name) + " INTEGER"))
                    return fail();
            for (auto r : table.placed)
                if (!has(positionColumn(*r)) &&
                    !database_->execute("ALTER TABLE " + name + " ADD COLUMN " + q(positionColumn(*r)) + " INTEGER"))
                    return fail();
        }
        for (auto entity : model_->entities()) {
            for (auto& r : entity->ownRelationships()) {
                if (!r->toMany) continue;
                auto join = joinTableName(*r);
                if (isKeptByInverse(*r)) {
                    if (!moveIntoMembers(*r)) return fail();
                    continue;
                }
                if (!database_->execute("CREATE TABLE IF NOT EXISTS " + q(join) +
                                        " (\"owner\" INTEGER NOT NULL, \"position\" INTEGER NOT NULL, "
                                        "\"target\" INTEGER NOT NULL)") ||
                    !database_->execute("CREATE INDEX IF NOT EXISTS " + q(join + ".owner") + " ON " + q(join) +
                                        " (\"owner\")"))
                    return fail();
            }
        }
        if (storeIdentifier_.empty()) storeIdentifier_ = newStoreIdentifier();
        if (!writeMetadata("modelName", model_->name()) || !writeMetadata("versionHash", hash) ||
            !writeMetadata("storeIdentifier", storeIdentifier_) || !writeMetadata("storeLayout", kStoreLayout))
            return fail();
        if (!database_->execute("COMMIT")) return fail();
    }
    // Keys continue after the largest one in the file, whatever the metadata says.
    for (auto& [entity, table] : tables_) {
        if (madeEmpty.count(entity)) continue;
        auto s = database_->prepare("SELECT max(" + q(kKeyColumn) + ") FROM " + q(entity->name()));
        if (!s) return fail();
        if (s->step() == SQLITE_ROW && !s->isNull(0)) nextKey_ = std::max(nextKey_, s->columnInteger(0) + 1);
    }
    return true;
}

bool PersistentStoreCoordinator::moveIntoMembers(const RelationshipDescription& r) {
    // A file of the earlier layout keeps the relationship in a table of its own: its owners and places move
    // into the members' rows (an owner only where the member's column has none), and the table goes.
    auto join = joinTableName(r);
    bool exists = false;
    if (!hasTable(join, exists)) return false;
    if (!exists) return true;
    for (auto& [entity, table] : tables_) {
        if (std::find(table.placed.begin(), table.placed.end(), r.inverse) == table.placed.end()) continue;
        auto name = q(entity->name()), owner = q(r.inverse->name), key = name + "." + q(kKeyColumn);
        if (!database_->execute("UPDATE " + name + " SET " + owner + " = (SELECT \"owner\" FROM " + q(join) +
                                " WHERE \"target\" = " + key + " ORDER BY rowid LIMIT 1) WHERE " + owner + " IS NULL") ||
            !database_->execute("UPDATE " + name + " SET " + q(positionColumn(*r.inverse)) + " = (SELECT \"position\" FROM " +
                                q(join) + " WHERE \"target\" = " + key + " AND \"owner\" = " + name + "." + owner +
                                " ORDER BY rowid LIMIT 1)"))
            return false;
    }
    return database_->execute("DROP TABLE " + q(join));
}

bool PersistentStoreCoordinator::checkRecords(StoreError* error) {
    // A key is unique across the whole store: a file where two records share one cannot be loaded. Checked with
    // the quick check, for the files it reads.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    if (ec || size > options_.quickCheckLimitBytes) return true;
    std::unordered_set<std::int64_t> keys;
    for (auto& [entity, table] : tables_) {
        auto s = database_->prepare("SELECT " + q(kKeyColumn) + " FROM " + q(entity->name()));
        if (!s) continue;
        while (s->step() == SQLITE_ROW) {
            if (keys.insert(s->columnInteger(0)).second) continue;
            if (error) *error = StoreError{"Store", SQLITE_CORRUPT, "two records share the key " + std::to_string(s->columnInteger(0))};
            return false;
        }
    }
    return true;
}

// MARK: loading

bool PersistentStoreCoordinator::loadObjects(std::vector<std::shared_ptr<ManagedObject>>& objects, StoreError* error) {
    objects.clear();
    if (!database_) return true;
    auto fail = [&] {
        const auto failure = database_->lastError();
        noteDamage(failure);
        if (error) *error = failure;
        objects.clear();
        return false;
    };
    std::unordered_map<std::int64_t, ManagedObject*> byKey;
    struct PendingToOne {
        ManagedObject* object;
        const RelationshipDescription* r;
        std::int64_t key;
    };
    std::vector<PendingToOne> toOnes;
    struct PendingMember {
        ManagedObject* member;
        const RelationshipDescription* placed;  // the member's to-one
        std::int64_t owner;
        std::optional<std::int64_t> position;
    };
    std::vector<PendingMember> members;
    for (auto& [entity, table] : tables_) {
        auto s = database_->prepare(table.selectSQL);
        if (!s) return fail();
        int rc;
        while ((rc = s->step()) == SQLITE_ROW) {
            auto key = s->columnInteger(0);
            auto object = entity->makeObject();
            object->bind(model_, *entity);
            object->objectID_ = ObjectID(entity->name(), key, false, storeIdentifier_);
            int column = 1;
            for (auto a : table.attributes) object->values_[a->index] = readValue(*s, column++, *a);
            for (auto r : table.toOnes) {
                if (!s->isNull(column)) toOnes.push_back({object.get(), r, s->columnInteger(column)});
                ++column;
            }
            for (std::size_t p = 0; p < table.placed.size(); ++p, ++column) {
                int ownerColumn = 1 + static_cast<int>(table.attributes.size()) +
                                  static_cast<int>(std::find(table.toOnes.begin(), table.toOnes.end(), table.placed[p]) -
                                                   table.toOnes.begin());
                if (s->isNull(ownerColumn)) continue;
                members.push_back({object.get(), table.placed[p], s->columnInteger(ownerColumn),
                                   s->isNull(column) ? std::nullopt : std::optional(s->columnInteger(column))});
            }
            if (!byKey.emplace(key, object.get()).second) {
                // A key in two records (a damaged file that SQLite finds sound): the file is not loaded.
                const StoreError failure{"Store", SQLITE_CORRUPT, "two records share the key " + std::to_string(key)};
                noteDamage(failure);
                if (error) *error = failure;
                objects.clear();
                return false;
            }
            objects.push_back(std::move(object));
        }
        if (rc != SQLITE_DONE) return fail();
    }
    std::sort(objects.begin(), objects.end(),
              [](auto& a, auto& b) { return a->objectID().key() < b->objectID().key(); });
    auto shared = [&](ManagedObject* o) {
        return std::static_pointer_cast<ManagedObject>(o->shared_from_this());
    };
    for (auto& p : toOnes) {
        auto target = byKey.find(p.key);
        if (target != byKey.end() && target->second->entity().isKindOfEntity(*p.r->destination))
            p.object->rawSetOne(*p.r, shared(target->second));
    }
    // Lists kept in their members' rows: by owner, in the places written (none last), then in key order.
    std::sort(members.begin(), members.end(), [](const PendingMember& a, const PendingMember& b) {
        if (a.owner != b.owner) return a.owner < b.owner;
        if (a.position.has_value() != b.position.has_value()) return a.position.has_value();
        if (a.position != b.position) return a.position < b.position;
        return a.member->objectID().key() < b.member->objectID().key();
    });
    for (auto& m : members) {
        auto owner = m.member->relations_[m.placed->index].one.lock();
        if (owner && owner->objectID().key() == m.owner) owner->rawAdd(*m.placed->inverse, shared(m.member));
    }
    for (auto entity : model_->entities()) {
        for (auto& r : entity->ownRelationships()) {
            if (!r->toMany || isKeptByInverse(*r)) continue;
            auto s = database_->prepare("SELECT \"owner\", \"target\" FROM " + q(joinTableName(*r)) +
                                        " ORDER BY \"owner\", \"position\"");
            if (!s) return fail();
            int rc;
            while ((rc = s->step()) == SQLITE_ROW) {
                auto owner = byKey.find(s->columnInteger(0));
                auto target = byKey.find(s->columnInteger(1));
                if (owner == byKey.end() || target == byKey.end()) continue;
                if (!owner->second->entity().isKindOfEntity(*entity) ||
                    !target->second->entity().isKindOfEntity(*r->destination))
                    continue;
                owner->second->rawAdd(*r, shared(target->second));
            }
            if (rc != SQLITE_DONE) return fail();
        }
    }
    // Complete inverse sides that the file lacks (a relationship added by a migration).
    for (auto& object : objects) {
        for (auto r : object->entity().relationships()) {
            if (!r->inverse) continue;
            auto& slot = object->relations_[r->index];
            std::vector<std::shared_ptr<ManagedObject>> targets;
            if (r->toMany) {
                for (auto& w : slot.list())
                    if (auto t = w.lock()) targets.push_back(std::move(t));
            } else if (auto t = slot.one.lock()) {
                targets.push_back(std::move(t));
            }
            for (auto& t : targets) {
                auto& back = t->relations_[r->inverse->index];
                if (r->inverse->toMany) t->rawAdd(*r->inverse, object);
                else if (!back.one.lock()) t->rawSetOne(*r->inverse, object);
            }
        }
    }
    return true;
}

// MARK: saving

bool PersistentStoreCoordinator::ensureWritable() {
    // A file that was read-only when opened may have become writable since.
    if (!database_->isReadOnly()) return true;
    StoreError ignored;
    auto reopened = SQLiteDatabase::open(path_, options_.busyTimeoutMilliseconds, &ignored);
    if (!reopened || reopened->isReadOnly()) return false;
    reopened->endCreation();
    previousCommits_ += database_->commitCount();
    for (auto& [entity, table] : tables_)
        table.insertStatement = table.updateStatement = table.deleteStatement = nullptr;
    database_ = std::move(reopened);
    return true;
}

SQLiteStatement* PersistentStoreCoordinator::rowStatement(SQLiteStatement*& statement, const std::string& sql,
                                                          bool clearBindings) {
    if (!statement) return statement = database_->cached(sql, clearBindings);
    if (clearBindings) statement->reset();
    else statement->resetKeepingBindings();
    return statement;
}

bool PersistentStoreCoordinator::saveChanges(const SaveChanges& changes, StoreError* error) {
    if (!database_) {
        if (error) *error = StoreError{"Store", 2, "The coordinator has no store"};
        return false;
    }
    ensureWritable();
    // Prepared once: a save's own statements are not parsed again for every save.
    auto statement = [this](const char* sql) {
        auto s = database_->cached(sql);
        return s && s->run();
    };
    if (!statement("BEGIN IMMEDIATE")) {
        const auto failure = database_->lastError();
        noteDamage(failure);
        if (error) *error = failure;
        return false;
    }
    auto nextKey = nextKey_;
    bool written = writeChanges(changes);
    // The records read out of a damaged copy are saved together with the mark that they were.
    if (written && finishingReadOut_) written = writeMetadata(kReadOutMetadataKey, "1");
    const bool failing = written && failingSaveCode_ != 0;
    if (written && !failing) written = statement("COMMIT");
    if (!written || failing) {
        const auto failure = failing ? StoreError{"SQLite", failingSaveCode_, sqlite3_errstr(failingSaveCode_)}
                                     : database_->lastError();
        noteDamage(failure);
        if (error) *error = failure;
        database_->execute("ROLLBACK");
        writeMark_ = 0;  // the keys given by the failed write are no one's
        nextKey_ = nextKey;
        return false;
    }
    if (finishingReadOut_) readOutCommitted();
    return true;
}

bool PersistentStoreCoordinator::writeChanges(const SaveChanges& changes) {
    static std::atomic<std::uint64_t> writes{0};
    writeMark_ = ++writes;
    places_.clear();
    struct ClearPlaces {
        decltype(places_)& places;
        ~ClearPlaces() { places.clear(); }
    } clearPlaces{places_};
    // Each inserted object carries the key it is given, marked with this write.
    for (auto object : changes.inserted) {
        object->newKey_ = nextKey_++;
        object->newKeyMark_ = writeMark_;
    }
    auto tableOf = [&](const ManagedObject& o) -> const Table* {
        auto it = tables_.find(&o.entity());
        return it == tables_.end() ? nullptr : &it->second;
    };
    if (!deleteRows(changes)) return false;
    for (auto object : changes.inserted) {
        auto table = tableOf(*object);
        if (!table || !writeRow(*table, *object, object->newKey_, true)) return false;
    }
    for (auto object : changes.updated) {
        auto table = tableOf(*object);
        if (!table || !writeRow(*table, *object, object->objectID().key(), false)) return false;
    }
    for (auto object : changes.inserted)
        for (auto r : object->entity().relationships())
            if (r->toMany && !isKeptByInverse(*r) && !writeToMany(*object, *r, object->newKey_, false))
                return false;
    std::unordered_set<const ManagedObject*> written;
    for (auto object : changes.updated) {
        for (auto r : object->entity().relationships()) {
            if (!r->toMany) continue;
            auto& snapshot = object->snapshot_;
            if (snapshot && sameMembers(snapshot->relations[r->index].list(), object->relations_[r->index].list()))
                continue;
            if (isKeptByInverse(*r)) {
                // Members whose rows this save writes carry their places already; the others get theirs here.
                if (written.empty()) {
                    written.insert(changes.inserted.begin(), changes.inserted.end());
                    written.insert(changes.updated.begin(), changes.updated.end());
                }
                if (!writePositions(*object, *r, written)) return false;
                continue;
            }
            if (!writeToMany(*object, *r, object->objectID().key(), true)) return false;
        }
    }
    // The next key is kept only when this save used keys (a key of a deleted record is not given again).
    return changes.inserted.empty() || writeMetadata("nextKey", std::to_string(nextKey_));
}

bool PersistentStoreCoordinator::deleteRows(const SaveChanges& changes) {
    // Before any row is written: a table that loses every row it holds is emptied in one statement, which
    // costs far less than removing the rows one by one (a content replacement deletes all of its records).
    std::unordered_map<const Table*, std::size_t> perTable;
    for (auto object : changes.deleted) {
        auto table = tables_.find(&object->entity());
        if (table == tables_.end()) return false;
        ++perTable[&table->second];
    }
    std::unordered_set<const Table*> emptied;
    for (auto [table, count] : perTable) {
        if (count < 2) continue;
        auto rows = database_->cached("SELECT count(*) FROM " + q(table->entity->name()));
        if (!rows || rows->step() != SQLITE_ROW) return false;
        const bool all = rows->columnInteger(0) == static_cast<std::int64_t>(count);
        rows->reset();
        if (!all) continue;
        if (!database_->execute("DELETE FROM " + q(table->entity->name()))) return false;
        emptied.insert(table);
    }
    for (auto object : changes.deleted) {
        auto& table = tables_.find(&object->entity())->second;
        auto key = object->objectID().key();
        if (!emptied.count(&table)) {
            auto s = rowStatement(table.deleteStatement, table.deleteSQL, true);
            if (!s) return false;
            s->bindInteger(1, key);
            if (!s->run()) return false;
        }
        for (auto r : object->entity().relationships()) {
            if (!r->toMany || isKeptByInverse(*r)) continue;
            auto clear = database_->cached("DELETE FROM " + q(joinTableName(*r)) + " WHERE \"owner\" = ?");
            if (!clear) return false;
            clear->bindInteger(1, key);
            if (!clear->run()) return false;
        }
    }
    return true;
}

std::optional<std::int64_t> PersistentStoreCoordinator::keyOf(const ManagedObject* o) const {
    if (!o) return std::nullopt;
    if (writeMark_ && o->newKeyMark_ == writeMark_) return o->newKey_;
    if (o->objectID().isTemporaryID() || o->isDeleted()) return std::nullopt;
    return o->objectID().key();
}

bool PersistentStoreCoordinator::writeRow(const Table& table, const ManagedObject& object, std::int64_t key,
                                          bool insert) {
    if (!insert && table.updateSQL.empty()) return true;
    // Every parameter is bound below: what the previous row left needs no clearing.
    auto s = insert ? rowStatement(table.insertStatement, table.insertSQL, false)
                    : rowStatement(table.updateStatement, table.updateSQL, false);
    if (!s) return false;
    int index = 1;
    if (insert) s->bindInteger(index++, key);
    // The object's values stay as they are until the row is written below.
    for (auto a : table.attributes) bindValue(*s, index++, *a, object.values_[a->index], true);
    for (auto r : table.toOnes) {
        auto target = object.relations_[r->index].one.lock();
        if (auto k = keyOf(target.get())) s->bindInteger(index, *k);
        else s->bindNull(index);
        ++index;
    }
    for (auto r : table.placed) {
        if (auto position = positionOf(object, *r)) s->bindInteger(index, *position);
        else s->bindNull(index);
        ++index;
    }
    if (!insert) s->bindInteger(index, key);
    return s->run();
}

std::optional<std::int64_t> PersistentStoreCoordinator::positionOf(const ManagedObject& member,
                                                                   const RelationshipDescription& placed) {
    auto& slot = member.relations_[placed.index];
    auto owner = slot.one.lock();
    if (!owner) return std::nullopt;
    if (places_[placed.inverse].insert(owner.get()).second) {
        // Each owner's list is read once per save, whatever the number of its members written: each member keeps
        // its place in its slot of `placed`, marked with this write.
        std::int64_t position = 0;
        for (auto& weak : owner->relations_[placed.inverse->index].list()) {
            if (auto m = weak.lock()) {
                auto& memberSlot = m->relations_[placed.index];
                memberSlot.position = position++;
                memberSlot.positionMark = writeMark_;
            }
        }
    }
    // A member missing from its owner's list has no place.
    return slot.positionMark == writeMark_ ? std::optional(slot.position) : std::nullopt;
}

bool PersistentStoreCoordinator::writePositions(const ManagedObject& owner, const RelationshipDescription& r,
                                                const std::unordered_set<const ManagedObject*>& written) {
    for (auto& weak : owner.relations_[r.index].list()) {
        auto member = weak.lock();
        if (!member || written.count(member.get()) || member->isDeleted() || member->objectID().isTemporaryID())
            continue;
        auto table = tables_.find(&member->entity());
        if (table == tables_.end()) continue;
        auto placed = std::find(table->second.placed.begin(), table->second.placed.end(), r.inverse);
        if (placed == table->second.placed.end()) continue;
        auto position = positionOf(*member, *r.inverse);
        auto s = database_->cached(table->second.positionSQL[placed - table->second.placed.begin()]);
        if (!s) return false;
        if (position) s->bindInteger(1, *position);
        else s->bindNull(1);
        s->bindInteger(2, member->objectID().key());
        if (!s->run()) return false;
    }
    return true;
}

bool PersistentStoreCoordinator::writeToMany(const ManagedObject& object, const RelationshipDescription& r,
                                             std::int64_t key, bool clearFirst) {
    auto table = q(joinTableName(r));
    if (clearFirst) {
        auto clear = database_->cached("DELETE FROM " + table + " WHERE \"owner\" = ?");
        if (!clear) return false;
        clear->bindInteger(1, key);
        if (!clear->run()) return false;
    }
    std::int64_t position = 0;
    const std::string insert = "INSERT INTO " + table + " (\"owner\", \"position\", \"target\") VALUES (?, ?, ?)";
    for (auto& weak : object.relations_[r.index].list()) {
        auto target = weak.lock();
        auto targetKey = keyOf(target.get());
        if (!targetKey) continue;
        auto s = database_->cached(insert);
        if (!s) return false;
        s->bindInteger(1, key);
        s->bindInteger(2, position++);
        s->bindInteger(3, *targetKey);
        if (!s->run()) return false;
    }
    return true;
}

}  // namespace platform
