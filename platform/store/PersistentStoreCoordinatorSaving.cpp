// PersistentStoreCoordinator: writing a save's changes into the file in one transaction.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>

#include "platform/foundation/ThreadCheck.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/store/SQLiteStatement.h"
#include "platform/store/StoreFileLayout.h"

namespace platform {

using namespace storefile;

namespace {

// Whether two to-many lists hold the same members in the same order.
bool sameMembers(const std::vector<std::weak_ptr<ManagedObject>>& a,
                 const std::vector<std::weak_ptr<ManagedObject>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].lock() != b[i].lock()) return false;
    return true;
}

// How many members at the head of `now` are those of `saved`, in the same places, when `now` only adds members after
// them: each of them saved with its key then and keeping it (not deleted, not new). Otherwise none.
std::optional<std::size_t> savedHead(const std::vector<std::weak_ptr<ManagedObject>>& saved,
                                     const std::vector<std::weak_ptr<ManagedObject>>& now) {
    if (saved.size() > now.size()) return std::nullopt;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        auto member = saved[i].lock();
        if (!member || member != now[i].lock() || member->isDeleted() || member->objectID().isTemporaryID())
            return std::nullopt;
    }
    return saved.size();
}

}  // namespace

SQLiteStatement* PersistentStoreCoordinator::rowStatement(SQLiteStatement*& statement, const std::string& sql,
                                                          bool clearBindings) {
    if (!statement) return statement = database_->cached(sql, clearBindings);
    if (clearBindings) statement->reset();
    else
        statement->resetKeepingBindings();
    return statement;
}

void PersistentStoreCoordinator::prepareSaveStatements() {
    SELFSERVICE_MAIN_THREAD_ONLY("PersistentStoreCoordinator::prepareSaveStatements");
    if (!database_ || database_->isReadOnly()) return;  // a file made writable later is opened again
    for (const char* sql : {"BEGIN IMMEDIATE", "COMMIT"}) database_->cached(sql);
    database_->cached("UPDATE " + q(kMetadataTable) + " SET \"value\" = ? WHERE \"key\" = ?");
    for (auto& [entity, table] : tables_) {
        rowStatement(table.insertStatement, table.insertSQL, false);
        for (std::size_t b = 0; b < std::size(kInsertBatches); ++b)
            if (!table.batchInsertSQL[b].empty())
                rowStatement(table.batchInsertStatement[b], table.batchInsertSQL[b], false);
        if (!table.updateSQL.empty()) rowStatement(table.updateStatement, table.updateSQL, false);
        rowStatement(table.deleteStatement, table.deleteSQL, true);
        for (auto& sql : table.positionSQL) database_->cached(sql);
        for (auto& list : table.lists) {
            database_->cached(list.clearSQL);
            database_->cached(list.insertSQL);
            database_->cached(list.batchInsertSQL);
            database_->cached(list.rowsSQL);
        }
    }
}

bool PersistentStoreCoordinator::saveChanges(const SaveChanges& changes, StoreError* error) {
    SELFSERVICE_MAIN_THREAD_ONLY("PersistentStoreCoordinator::saveChanges");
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
    // The row counts hold for this save when nothing wrote through the connection since they were noted.
    dataVersionChecked_ = false;
    rowDeltas_.reset();
    if (knownRows_ && knownRows_->totalChanges == database_->totalChanges()) rowDeltas_.emplace();
    else
        knownRows_.reset();
    bool written = writeChanges(changes);
    // The records read out of a damaged copy are saved together with the mark that they were.
    if (written && finishingReadOut_) written = writeMetadata(kReadOutMetadataKey, "1");
    const bool failing = written && failingSaveCode_ != 0;
    if (written && !failing) written = statement("COMMIT");
    auto listRowsWritten = std::move(listRowsWritten_);
    listRowsWritten_.clear();
    if (!written || failing) {
        const auto failure = failing ? SQLiteDatabase::engineError(failingSaveCode_) : database_->lastError();
        noteDamage(failure);
        if (error) *error = failure;
        database_->execute("ROLLBACK");
        writeMark_ = 0;  // the keys given by the failed write are no one's
        nextKey_ = nextKey;
        // Rolled back: the tables hold what they held.
        if (rowDeltas_ && knownRows_) knownRows_->totalChanges = database_->totalChanges();
        rowDeltas_.reset();
        return false;
    }
    if (rowDeltas_ && knownRows_) {
        for (auto [table, delta] : *rowDeltas_) knownRows_->rows[table] += delta;
        knownRows_->totalChanges = database_->totalChanges();
    }
    rowDeltas_.reset();
    for (auto& [list, rows] : listRowsWritten) {
        if (rows) listRows_[list] = *rows;
        else
            listRows_.erase(list);
    }
    if (finishingReadOut_) readOutCommitted();
    return true;
}

bool PersistentStoreCoordinator::writeChanges(const SaveChanges& changes) {
    static std::atomic<std::uint64_t> writes{0};
    writeMark_ = ++writes;
    if (static_cast<std::uint32_t>(writeMark_) == 0) writeMark_ = ++writes;  // a member's mark is never 0
    places_.clear();
    listRowsWritten_.clear();
    listRowsToWrite_.clear();
    struct ClearPlaces {
        decltype(places_)& places;
        decltype(listRowsToWrite_)& rows;
        ~ClearPlaces() {
            places.clear();
            rows.clear();
        }
    } clearPlaces{places_, listRowsToWrite_};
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
    if (!insertRows(changes.inserted)) return false;
    // An updated object whose row holds what it held (only lists kept elsewhere changed) keeps its row.
    std::vector<const ManagedObject*> rewritten;
    rewritten.reserve(changes.updated.size());
    for (auto object : changes.updated) {
        auto table = tableOf(*object);
        if (!table) return false;
        if (!rowChanged(*table, *object)) continue;
        if (!writeRow(*table, *object, object->objectID().key(), false)) return false;
        rewritten.push_back(object);
    }
    for (auto object : changes.inserted) {
        auto table = tableOf(*object);
        for (auto& list : table->lists)
            if (!writeToMany(*object, list, object->newKey_, false)) return false;
    }
    ObjectSet written;
    for (auto object : changes.updated) {
        for (auto r : object->entity().relationships()) {
            if (!r->toMany) continue;
            // A relationship missing from the saved state has not changed since the last save.
            const ManagedObject::RelationSlot* saved = nullptr;
            if (auto& snapshot = object->snapshot_) {
                saved = snapshot->saved(r->index);
                if (!saved || sameMembers(saved->list(), object->relations_[r->index].list())) continue;
            }
            if (isKeptByInverse(*r)) {
                // Members whose rows this save writes carry their places already; the others get theirs here.
                if (written.empty()) {
                    written.reserve(changes.inserted.size() + rewritten.size());
                    for (auto o : changes.inserted) written.insert(o);
                    for (auto o : rewritten) written.insert(o);
                }
                if (!writePositions(*object, *r, written)) return false;
                continue;
            }
            auto list = tableOf(*object)->list(*r);
            if (!list) return false;
            // A list that only grew since its save (a user's numbers, one by one) gets the rows of its new members;
            // its saved rows stay. Rewriting the whole list at every save cost the square of its length.
            const auto key = object->objectID().key();
            auto head = saved ? savedHead(saved->list(), object->relations_[r->index].list()) : std::nullopt;
            if (head) {
                auto rows = rowsOf(*list, key);
                if (!rows) return false;
                // The file holds exactly the saved members' rows, at places 0 to head - 1 (a member deleted since
                // leaves its row until the list is written whole).
                if (*rows != *head) head.reset();
            }
            if (!writeToMany(*object, *list, key, !head, head.value_or(0), true)) return false;
        }
    }
    if (!writeListRows()) return false;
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
        auto held = knownRowsOf(*table);
        if (!held) {
            auto rows = database_->cached("SELECT count(*) FROM " + q(table->entity->name()));
            if (!rows || rows->step() != SQLiteStatement::kRow) return false;
            held = rows->columnInteger(0);
            rows->reset();
        }
        if (*held != static_cast<std::int64_t>(count)) continue;
        if (!database_->execute("DELETE FROM " + q(table->entity->name()))) return false;
        if (rowDeltas_) (*rowDeltas_)[table] -= *held;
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
            if (rowDeltas_) (*rowDeltas_)[&table] -= database_->changes();
        }
        for (auto& list : table.lists) {
            auto clear = database_->cached(list.clearSQL);
            if (!clear) return false;
            clear->bindInteger(1, key);
            if (!clear->run()) return false;
            listRowsWritten_[{&list, key}] = 0;
        }
    }
    return true;
}

bool PersistentStoreCoordinator::rowChanged(const Table& table, const ManagedObject& object) {
    auto& snapshot = object.snapshot_;
    if (!snapshot || snapshot->hasValues) return true;
    for (auto r : table.toOnes) {
        auto saved = snapshot->saved(r->index);
        if (saved && saved->one.lock() != object.relations_[r->index].one.lock()) return true;
    }
    // A member's place follows its owner's list: when that list changed, its owner's write places the members whose
    // rows are not written.
    return false;
}

std::optional<std::int64_t> PersistentStoreCoordinator::keyOf(const ManagedObject* o) const {
    if (!o) return std::nullopt;
    if (writeMark_ && o->newKeyMark_ == writeMark_) return o->newKey_;
    if (o->objectID().isTemporaryID() || o->isDeleted()) return std::nullopt;
    return o->objectID().key();
}

bool PersistentStoreCoordinator::insertRows(const std::vector<ManagedObject*>& inserted) {
    // A statement's own work (its start, its cursor, its end) costs as much as writing a small row: the rows of a
    // table go in statements of several rows, in the order they were inserted, and the last few one by one.
    std::vector<std::pair<const Table*, std::vector<const ManagedObject*>>> byTable;
    for (auto object : inserted) {
        auto found = tables_.find(&object->entity());
        if (found == tables_.end()) return false;
        auto table = &found->second;
        auto group = std::find_if(byTable.begin(), byTable.end(), [&](auto& g) { return g.first == table; });
        if (group == byTable.end()) group = byTable.insert(byTable.end(), {table, {}});
        group->second.push_back(object);
    }
    for (auto& [table, objects] : byTable) {
        if (rowDeltas_) (*rowDeltas_)[table] += static_cast<std::int64_t>(objects.size());
        std::size_t next = 0;
        for (std::size_t b = 0; b < std::size(kInsertBatches); ++b) {
            const auto rows = kInsertBatches[b];
            if (table->batchInsertSQL[b].empty()) continue;
            for (; objects.size() - next >= rows; next += rows) {
                // Every parameter is bound below: what the previous batch left needs no clearing.
                auto s = rowStatement(table->batchInsertStatement[b], table->batchInsertSQL[b], false);
                if (!s) return false;
                int index = 1;
                for (std::size_t i = next; i < next + rows; ++i)
                    index = bindRow(*s, index, *table, *objects[i], objects[i]->newKey_, true);
                if (!s->run()) return false;
            }
        }
        for (; next < objects.size(); ++next)
            if (!writeRow(*table, *objects[next], objects[next]->newKey_, true)) return false;
    }
    return true;
}

bool PersistentStoreCoordinator::writeRow(const Table& table, const ManagedObject& object, std::int64_t key,
                                          bool insert) {
    if (!insert && table.updateSQL.empty()) return true;
    // Every parameter is bound below: what the previous row left needs no clearing.
    auto s = insert ? rowStatement(table.insertStatement, table.insertSQL, false)
                    : rowStatement(table.updateStatement, table.updateSQL, false);
    if (!s) return false;
    bindRow(*s, 1, table, object, key, insert);
    return s->run();
}

int PersistentStoreCoordinator::bindRow(SQLiteStatement& s, int index, const Table& table, const ManagedObject& object,
                                        std::int64_t key, bool insert) {
    if (insert) s.bindInteger(index++, key);
    // The object's values stay as they are until the row is written.
    for (auto a : table.attributes) bindValue(s, index++, *a, object.values_[a->index], true);
    for (auto r : table.toOnes) {
        auto target = object.relations_[r->index].one.lock();
        if (auto k = keyOf(target.get())) s.bindInteger(index, *k);
        else
            s.bindNull(index);
        ++index;
    }
    for (auto r : table.placed) {
        if (auto position = positionOf(object, *r)) s.bindInteger(index, *position);
        else
            s.bindNull(index);
        ++index;
    }
    if (!insert) s.bindInteger(index++, key);
    return index;
}

std::optional<std::int64_t> PersistentStoreCoordinator::positionOf(const ManagedObject& member,
                                                                   const RelationshipDescription& placed) {
    auto& slot = member.relations_[placed.index];
    auto owner = slot.one.lock();
    if (!owner) return std::nullopt;
    if (places_[placed.inverse].insert(owner.get())) {
        // Each owner's list is read once per save, whatever the number of its members written: each member keeps
        // its place in its slot of `placed`, marked with this write.
        std::int32_t position = 0;
        for (auto& weak : owner->relations_[placed.inverse->index].list()) {
            if (auto m = weak.lock()) {
                auto& memberSlot = m->relations_[placed.index];
                memberSlot.position = position++;
                memberSlot.positionMark = static_cast<std::uint32_t>(writeMark_);
            }
        }
    }
    // A member missing from its owner's list has no place.
    return slot.positionMark == static_cast<std::uint32_t>(writeMark_) ? std::optional<std::int64_t>(slot.position)
                                                                       : std::nullopt;
}

bool PersistentStoreCoordinator::writePositions(const ManagedObject& owner, const RelationshipDescription& r,
                                                const ObjectSet& written) {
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
        else
            s->bindNull(1);
        s->bindInteger(2, member->objectID().key());
        if (!s->run()) return false;
    }
    return true;
}

std::optional<std::size_t> PersistentStoreCoordinator::rowsOf(const Table::List& list, std::int64_t key) {
    // A long list that grows by a few members a save (a user's numbers during a log-in) would otherwise be read
    // whole at every save.
    if (auto known = listRows_.find({&list, key}); known != listRows_.end()) return known->second;
    auto s = database_->cached(list.rowsSQL);
    if (!s) return std::nullopt;
    s->bindInteger(1, key);
    if (s->step() != SQLiteStatement::kRow) return std::nullopt;
    const auto count = s->columnInteger(0);
    // Places 0 to count - 1, each once, when the last is count - 1 (no list is written with a place twice).
    const bool inPlace = count == 0 || (!s->isNull(1) && s->columnInteger(1) == count - 1);
    s->reset();
    return inPlace ? static_cast<std::size_t>(count) : std::numeric_limits<std::size_t>::max();
}

bool PersistentStoreCoordinator::writeToMany(const ManagedObject& object, const Table::List& list, std::int64_t key,
                                             bool clearFirst, std::size_t from, bool placed) {
    if (clearFirst) {
        // The rows this save has for the lists so far go in first: every list's table sees its rows added and cleared
        // in the order the save makes them.
        if (!writeListRows()) return false;
        auto clear = database_->cached(list.clearSQL);
        if (!clear) return false;
        clear->bindInteger(1, key);
        if (!clear->run()) return false;
    }
    // The members before `from` all have their rows, one place each. The new rows go in with the others of the list
    // (writeListRows).
    auto& members = object.relations_[list.relationship->index].list();
    auto position = static_cast<std::int64_t>(from);
    std::vector<std::array<std::int64_t, 3>>* rowsToWrite = nullptr;
    for (std::size_t i = from; i < members.size(); ++i) {
        auto target = members[i].lock();
        auto targetKey = keyOf(target.get());
        if (!targetKey) continue;
        if (!rowsToWrite) {
            auto found = std::find_if(listRowsToWrite_.begin(), listRowsToWrite_.end(),
                                      [&](auto& pending) { return pending.first == &list; });
            if (found == listRowsToWrite_.end()) found = listRowsToWrite_.insert(found, {&list, {}});
            rowsToWrite = &found->second;
        }
        rowsToWrite->push_back({key, position++, *targetKey});
    }
    auto& rows = listRowsWritten_[{&list, key}];
    if (clearFirst || placed) rows = static_cast<std::size_t>(position);
    else
        rows.reset();
    return true;
}

bool PersistentStoreCoordinator::writeListRows() {
    // A list's rows go in statements of several rows (a user's numbers, a number's accounts: one statement each
    // would cost as much again as the rows).
    for (auto& [list, rows] : listRowsToWrite_) {
        std::size_t next = 0;
        for (; rows.size() - next >= kListBatch; next += kListBatch) {
            // Every parameter is bound below: what the previous batch left needs no clearing.
            auto s = database_->cached(list->batchInsertSQL, false);
            if (!s) return false;
            int index = 1;
            for (std::size_t i = next; i < next + kListBatch; ++i)
                for (auto value : rows[i]) s->bindInteger(index++, value);
            if (!s->run()) return false;
        }
        for (; next < rows.size(); ++next) {
            auto s = database_->cached(list->insertSQL, false);
            if (!s) return false;
            int index = 1;
            for (auto value : rows[next]) s->bindInteger(index++, value);
            if (!s->run()) return false;
        }
    }
    listRowsToWrite_.clear();
    return true;
}

}  // namespace platform
