// PersistentStoreCoordinator: reading every record of the file into new objects, with their relationships.
#include <algorithm>
#include <unordered_map>

#include "platform/foundation/ThreadCheck.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/store/SQLiteStatement.h"
#include "platform/store/StoreFileLayout.h"
#include "platform/store/StoreRecovery.h"

namespace platform {

using namespace storefile;

// What a load has read so far: the objects by key, and the relationships to link once every record is read.
struct PersistentStoreCoordinator::Loading {
    std::vector<std::shared_ptr<ManagedObject>>& objects;
    // Plain pointers to objects that the vector above owns. Sorting that vector moves its shared
    // pointers, not the objects, so the entries stay valid.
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
    // A key found in a second record (a damaged file that SQLite finds sound).
    std::optional<std::int64_t> sharedKey;
    std::unordered_map<const Table*, std::int64_t> rows;  // each table's, as read

    static std::shared_ptr<ManagedObject> shared(ManagedObject* o) {
        return std::static_pointer_cast<ManagedObject>(o->shared_from_this());
    }
};

// Replaces the contents of `objects` with new objects for the file's records. Without an open
// store it succeeds with an empty list, and a failure empties the list too, so no partial load is
// handed out.
bool PersistentStoreCoordinator::loadObjects(std::vector<std::shared_ptr<ManagedObject>>& objects, StoreError* error) {
    SELFSERVICE_MAIN_THREAD_ONLY("PersistentStoreCoordinator::loadObjects");
    objects.clear();
    if (!database_) return true;
    if (holdsNoRecords()) {  // no table has a row to read
        std::unordered_map<const Table*, std::int64_t> none;
        for (auto& [entity, table] : tables_) none[&table] = 0;
        noteKnownRows(std::move(none));
        return true;
    }
    Loading loading{objects, {}, {}, {}, {}, {}};
    // The records come first: the join tables hold only keys, which are looked up among the
    // objects read.
    if (!readRecords(loading) || !readJoinTables(loading)) {
        // SQLite reports no error for a key held by two records, so that failure is made here;
        // otherwise the connection's last error is taken before anything else runs on it.
        const auto failure = loading.sharedKey ? StoreRecovery::sharedKey(*loading.sharedKey) : database_->lastError();
        noteDamage(failure);
        if (error) *error = failure;
        objects.clear();
        return false;
    }
    completeInverses(objects);
    noteKnownRows(std::move(loading.rows));
    return true;
}

bool PersistentStoreCoordinator::readRecords(Loading& loading) {
    for (auto& [entity, table] : tables_) {
        auto s = database_->prepare(table.selectSQL);
        if (!s) return false;
        int rc;
        std::int64_t rows = 0;
        while ((rc = s->step()) == SQLiteStatement::kRow) {
            if (!readRecord(*entity, table, *s, loading)) return false;
            ++rows;
        }
        // Leaving the loop may mean an error as well as the end of the table; without this check a
        // partial table would pass for a whole one.
        if (rc != SQLiteStatement::kDone) return false;
        loading.rows[&table] = rows;
    }
    // Each table came in key order, but keys are shared out across the tables: keys 1 and 4 from
    // one table and 2 and 3 from another end up as 1, 2, 3, 4.
    std::sort(loading.objects.begin(), loading.objects.end(),
              [](auto& a, auto& b) { return a->objectID().key() < b->objectID().key(); });
    linkToOnes(loading);
    linkMembers(loading);
    return true;
}

// Reads the columns by position, in the order prepareTables gave selectSQL: key, attributes,
// to-ones, places. Relationships are only queued, and a false answer means that the key was
// already taken.
bool PersistentStoreCoordinator::readRecord(const EntityDescription& entity, const Table& table,
                                            const SQLiteStatement& s, Loading& loading) {
    auto key = s.columnInteger(0);
    auto object = entity.makeObject();
    object->bind(model_, entity);
    object->objectID_ = ObjectID(entity.name(), key, false, storeIdentifier_);
    int column = 1;
    for (auto a : table.attributes) object->values_[a->index] = readValue(s, column++, *a);
    for (auto r : table.toOnes) {
        if (!s.isNull(column)) loading.toOnes.push_back({object.get(), r, s.columnInteger(column)});
        ++column;
    }
    for (std::size_t p = 0; p < table.placed.size(); ++p, ++column) {
        // Finds the to-one's own column for this place column. With 3 attributes and the second
        // to-one placed, it is 1 + 3 + 1 = 5, column 0 being the key.
        int ownerColumn = 1 + static_cast<int>(table.attributes.size()) +
                          static_cast<int>(std::find(table.toOnes.begin(), table.toOnes.end(), table.placed[p]) -
                                           table.toOnes.begin());
        if (s.isNull(ownerColumn)) continue;
        loading.members.push_back({object.get(), table.placed[p], s.columnInteger(ownerColumn),
                                   s.isNull(column) ? std::nullopt : std::optional(s.columnInteger(column))});
    }
    if (!loading.byKey.emplace(key, object.get()).second) {
        // A key in two records: the file is not loaded.
        loading.sharedKey = key;
        // The new object dies on this return while queued links may still point to it, so the
        // caller must give up the load without linking.
        return false;
    }
    loading.objects.push_back(std::move(object));
    return true;
}

// Sets only the to-one side. A key without a record, or one whose record is of an unsuitable
// entity, leaves the relationship empty and does not fail the load.
void PersistentStoreCoordinator::linkToOnes(Loading& loading) {
    for (auto& p : loading.toOnes) {
        auto target = loading.byKey.find(p.key);
        if (target != loading.byKey.end() && target->second->entity().isKindOfEntity(*p.r->destination))
            p.object->rawSetOne(*p.r, Loading::shared(target->second));
    }
}

// Must follow linkToOnes, as the owner is taken from the to-one linked there: a member whose link
// was dropped joins no list.
void PersistentStoreCoordinator::linkMembers(Loading& loading) {
    // Lists kept in their members' rows: by owner, in the places written (none last), then in key order.
    using PendingMember = Loading::PendingMember;
    // For owner 7 with members 12 at place 1, 15 at place 0 and 9 without a place, the order
    // becomes 15, 12, 9.
    std::sort(loading.members.begin(), loading.members.end(), [](const PendingMember& a, const PendingMember& b) {
        if (a.owner != b.owner) return a.owner < b.owner;
        if (a.position.has_value() != b.position.has_value()) return a.position.has_value();
        if (a.position != b.position) return a.position < b.position;
        return a.member->objectID().key() < b.member->objectID().key();
    });
    for (auto& m : loading.members) {
        auto owner = m.member->relations_[m.placed->index].one.lock();
        if (owner && owner->objectID().key() == m.owner) owner->rawAdd(*m.placed->inverse, Loading::shared(m.member));
    }
}

// Goes through each entity's own relationships, so that a table shared with sub-entities is read
// once. A row naming a key without a record is passed over, and the rest of the list closes up.
bool PersistentStoreCoordinator::readJoinTables(Loading& loading) {
    auto& byKey = loading.byKey;
    for (auto entity : model_->entities()) {
        for (auto& r : entity->ownRelationships()) {
            if (!r->toMany || isKeptByInverse(*r)) continue;
            auto s = database_->prepare("SELECT \"owner\", \"target\" FROM " + q(joinTableName(*r)) +
                                        " ORDER BY \"owner\", \"position\"");
            if (!s) return false;
            int rc;
            while ((rc = s->step()) == SQLiteStatement::kRow) {
                auto owner = byKey.find(s->columnInteger(0));
                auto target = byKey.find(s->columnInteger(1));
                if (owner == byKey.end() || target == byKey.end()) continue;
                if (!owner->second->entity().isKindOfEntity(*entity) ||
                    !target->second->entity().isKindOfEntity(*r->destination))
                    continue;
                owner->second->rawAdd(*r, Loading::shared(target->second));
            }
            if (rc != SQLiteStatement::kDone) return false;
        }
    }
    return true;
}

// Follows each link an object has and gives the target a link back. A to-one that already has a
// live destination keeps it: if A lists M but M points to B, M stays with B.
void PersistentStoreCoordinator::completeInverses(const std::vector<std::shared_ptr<ManagedObject>>& objects) {
    // The inverse sides that the file lacks (a relationship added by a migration).
    for (auto& object : objects) {
        for (auto r : object->entity().relationships()) {
            if (!r->inverse) continue;
            auto& slot = object->relations_[r->index];
            // Holds the targets apart from the slot, because adding a link back can change the
            // very list being walked when an object is related to itself.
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
                else if (!back.one.lock())
                    t->rawSetOne(*r->inverse, object);
            }
        }
    }
}

}  // namespace platform
