/*
 * Keeps one in-memory object per stored record, tracks what was inserted, updated or deleted since
 * the last save, and writes those changes out through the store coordinator. The store is read
 * once, on first need, into a registry that owns the objects; per-entity lists of raw pointers
 * beside it serve fetches and scans. Changes put an object in one of three change sets and, for
 * saved objects, keep a snapshot from which rollback restores it. Deleting works in steps: collect
 * the cascade, check Deny rules, mark, then detach from the graph. Saving runs the willSave hooks
 * first, then hands sorted change lists to the coordinator and settles identifiers, flags and sets
 * only after the write succeeds.
 */
#include "platform/store/ManagedObjectContext.h"

#include <algorithm>
#include <deque>

#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"

namespace platform {

namespace {
// Bounds hooks that keep changing further objects. After the last round callWillSave simply
// returns, so the save goes on and objects first changed in that round are written without a
// willSave call of their own.
constexpr int kMaxWillSaveRounds = 100;

StoreError storeError(int code, std::string message) { return StoreError{"Store", code, std::move(message)}; }

// Puts objects in registration order, each object's sequence read once (not at every comparison).
void sortBySequence(std::vector<ManagedObject*>& list, std::uint64_t ManagedObject::*sequence) {
    // The comparison looks at the number alone. std::sort is not stable, but that does not matter
    // here, since registerObject gives each registration a new number.
    std::vector<std::pair<std::uint64_t, ManagedObject*>> keyed;
    keyed.reserve(list.size());
    for (auto o : list) keyed.emplace_back(o->*sequence, o);
    std::sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) list[i] = keyed[i].second;
}
}  // namespace

// The context has to live in a shared_ptr, because registerObject and the change notices call
// shared_from_this.
std::shared_ptr<ManagedObjectContext> ManagedObjectContext::create(
    std::shared_ptr<PersistentStoreCoordinator> coordinator) {
    if (!coordinator) raise("InvalidArgumentException", "A context needs a store coordinator");
    return std::shared_ptr<ManagedObjectContext>(new ManagedObjectContext(std::move(coordinator)));
}

// Callers may still hold objects when the context goes. Their owner_ is a raw pointer and would
// dangle if it were not cleared here.
ManagedObjectContext::~ManagedObjectContext() {
    for (auto& [id, object] : registered_) {
        object->context_.reset();
        object->owner_ = nullptr;
    }
}

// MARK: registry

bool ManagedObjectContext::ensureLoaded(StoreError* error) {
    // The flag is set only after a successful load, so a failed one leaves the registry as it was
    // and the next call tries again.
    if (loaded_) return true;
    std::vector<std::shared_ptr<ManagedObject>> objects;
    if (!coordinator_->loadObjects(objects, error)) return false;
    for (auto& object : objects) {
        // An object already registered under this identifier wins: it may carry unsaved changes
        // and be referred to by others. The newly loaded copy is left out.
        if (findRegistered(object->objectID())) continue;
        registerObject(object, false);
    }
    loaded_ = true;
    return true;
}

// The object must already have its entity and its identifier, since both the registry key and the
// per-entity list are derived from them. Each registration gives a new sequence, also to an object
// that was registered before.
void ManagedObjectContext::registerObject(const std::shared_ptr<ManagedObject>& object, bool inserted) {
    object->context_ = std::static_pointer_cast<ManagedObjectContext>(shared_from_this());
    object->owner_ = this;
    object->sequence_ = nextSequence_++;
    object->inserted_ = inserted;
    object->updated_ = false;
    object->deleted_ = false;
    registered_[registryKey(object->objectID())] = object;
    // The object remembers its index in the list, so that unregisterObject finds it without a
    // search.
    auto& ofEntity = byEntity_[&object->entity()].list;
    object->entitySlot_ = ofEntity.size();
    ofEntity.push_back(object.get());  // sequences only grow: the list stays in registration order
    if (inserted) {
        inserted_.insert(object.get());
        scheduleChangeNotice();
    }
}

// Many changes lead to one notice: changeNoticeScheduled_ tells that a block is queued,
// changeNoticePending_ that something changed since the last notice. Ten changes before the block
// runs queue it once and post once.
void ManagedObjectContext::scheduleChangeNotice() {
    changeNoticePending_ = true;
    if (changeNoticeScheduled_) return;
    changeNoticeScheduled_ = true;
    // The block holds the context weakly, so a queued notice does not prolong its life.
    std::weak_ptr<ManagedObjectContext> weak = std::static_pointer_cast<ManagedObjectContext>(shared_from_this());
    dispatchMain([weak] {
        if (auto self = weak.lock()) {
            // Cleared before the notice is posted, so that a change made by an observer queues
            // another block.
            self->changeNoticeScheduled_ = false;
            self->processPendingChanges();
        }
    });
}

// May also be called ahead of the queued block. That block then finds nothing pending and posts
// nothing, unless there were changes in between.
void ManagedObjectContext::processPendingChanges() {
    if (!changeNoticePending_) return;
    changeNoticePending_ = false;
    NotificationCenter::defaultCenter().post(kObjectsDidChangeNotification, shared_from_this());
}

void ManagedObjectContext::unregisterObject(ManagedObject& object) {
    // The registry may hold the last strong reference. Without this one, erasing the entry could
    // destroy the object while its fields are still being cleared below.
    auto hold = std::static_pointer_cast<ManagedObject>(object.shared_from_this());
    auto& ofEntity = byEntity_[&object.entity()];
    if (object.entitySlot_ < ofEntity.list.size() && ofEntity.list[object.entitySlot_] == &object) {
        // A hole is left instead of erasing the entry, because erasing would shift the later
        // objects and make their entitySlot_ wrong. Readers of the list therefore have to skip
        // nulls.
        ofEntity.list[object.entitySlot_] = nullptr;
        ++ofEntity.gone;
        if (ofEntity.gone == ofEntity.list.size()) {
            ofEntity.list.clear();  // every object of the entity went (a content replacement)
            ofEntity.gone = 0;
        } else if (ofEntity.gone > 16 && ofEntity.gone * 2 > ofEntity.list.size()) {
            // Closes the holes once there are more than 16 and they fill over half of the list,
            // which keeps the average cost of a removal low. With 40 entries the 20th removal does
            // nothing yet (40 > 40 is false); the 21st packs the remaining 19. Order is kept and
            // each slot is renumbered. Entries move here, so a loop over the list must not
            // unregister objects.
            std::size_t kept = 0;
            for (auto o : ofEntity.list) {
                if (!o) continue;
                o->entitySlot_ = kept;
                ofEntity.list[kept++] = o;
            }
            ofEntity.list.resize(kept);
            ofEntity.gone = 0;
        }
    }
    if (object.inserted_) inserted_.erase(&object);
    if (object.updated_) updated_.erase(&object);
    if (object.deleted_) deleted_.erase(&object);
    auto entry = registered_.find(registryKey(object.objectID()));
    // Erases the entry only if it is this very object's; another object registered under the same
    // key stays.
    if (entry != registered_.end() && entry->second.get() == &object) registered_.erase(entry);
    object.context_.reset();
    object.owner_ = nullptr;
    object.inserted_ = object.updated_ = object.deleted_ = false;
    object.snapshot_.reset();
}

void ManagedObjectContext::noteChange(ManagedObject& object) {
    scheduleChangeNotice();
    // Neither kind needs a snapshot started here: an inserted object has no saved state and
    // rollback drops it, and a deleted one got its snapshot in removeDoomed.
    if (object.inserted_ || object.deleted_) return;
    // The saved state is taken piecemeal, as the values and relationships change (ManagedObject::setValue,
    // ManagedObject::keepSaved).
    if (!object.snapshot_) object.snapshot_ = std::make_unique<ManagedObject::Snapshot>();
    if (!object.updated_) {
        object.updated_ = true;
        updated_.insert(&object);
    }
}

std::vector<const EntityDescription*> ManagedObjectContext::entitiesOf(const EntityDescription& entity,
                                                                       bool withSubentities) const {
    std::vector<const EntityDescription*> list{&entity};
    if (!withSubentities) return list;
    // The list grows while it is walked, which takes in subentities at any depth. An index is used
    // because push_back may move the elements and invalidate iterators.
    for (std::size_t i = 0; i < list.size(); ++i)
        for (auto sub : list[i]->subentities()) list.push_back(sub);
    return list;
}

// The shared pointers keep the objects alive even if one leaves the registry while the caller
// walks the result.
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::ordered(const ChangeSet& set) const {
    auto list = orderedRaw(set);
    std::vector<std::shared_ptr<ManagedObject>> shared;
    shared.reserve(list.size());
    for (auto o : list) shared.push_back(std::static_pointer_cast<ManagedObject>(o->shared_from_this()));
    return shared;
}

// The raw pointers are good only as long as something else, normally the registry, holds the
// objects.
std::vector<ManagedObject*> ManagedObjectContext::orderedRaw(const ChangeSet& set) {
    std::vector<ManagedObject*> list(set.begin(), set.end());
    sortBySequence(list, &ManagedObject::sequence_);
    return list;
}

// Includes objects that are deleted but not yet saved, since they stay registered until the save.
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::registeredObjects() const {
    std::vector<std::shared_ptr<ManagedObject>> list;
    list.reserve(registered_.size());
    for (auto& [id, object] : registered_) list.push_back(object);
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a->sequence_ < b->sequence_; });
    return list;
}

// Covers exactly the named entity, not its subentities, and does not load the store. An unknown
// name gives an empty list, and objects awaiting deletion are not filtered out. With sequences 3,
// 7 and 9 registered, asking after 3 collects 9 and 7 from the end and turns them round to 7, 9.
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::objectsRegisteredAfter(const std::string& entityName,
                                                                                         std::uint64_t sequence) const {
    std::vector<std::shared_ptr<ManagedObject>> later;
    auto entity = managedObjectModel()->entity(entityName);
    auto found = entity ? byEntity_.find(entity) : byEntity_.end();
    if (found == byEntity_.end()) return later;
    // The list is in registration order: from its end back to the first object seen before.
    const auto& list = found->second.list;
    for (auto at = list.rbegin(); at != list.rend(); ++at) {
        if (!*at) continue;
        if ((*at)->sequence_ <= sequence) break;
        later.push_back(std::static_pointer_cast<ManagedObject>((*at)->shared_from_this()));
    }
    std::reverse(later.begin(), later.end());
    return later;
}

ManagedObject* ManagedObjectContext::findRegistered(const ObjectID& id) const {
    auto it = registered_.find(registryKey(id));
    // A matching key is not taken as proof: the whole identifier is compared as well. Deleted
    // objects are found too; callers that must not see them check the flag.
    return it != registered_.end() && it->second->objectID() == id ? it->second.get() : nullptr;
}

// Looks only at what is registered now, without loading the store, and treats an object awaiting
// deletion as absent.
std::shared_ptr<ManagedObject> ManagedObjectContext::objectRegisteredForID(const ObjectID& id) const {
    auto object = findRegistered(id);
    if (!object || object->deleted_) return nullptr;
    return std::static_pointer_cast<ManagedObject>(object->shared_from_this());
}

// Null has two causes, told apart by the error: the load failed, or no live object has this
// identifier. An object deleted but not yet saved counts as missing.
std::shared_ptr<ManagedObject> ManagedObjectContext::existingObjectWithID(const ObjectID& id, StoreError* error) {
    if (!ensureLoaded(error)) return nullptr;
    auto object = objectRegisteredForID(id);
    if (!object && error) *error = storeError(133000, "No object exists for " + id.uriRepresentation());
    return object;
}

// MARK: inserting and deleting

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(std::string_view entityName) {
    SELFSERVICE_MAIN_THREAD_ONLY("ManagedObjectContext::insertNewObject");
    auto& model = managedObjectModel();
    auto entity = model->entity(entityName);
    if (!entity || entity->isAbstract())
        raise("InvalidArgumentException",
              "No insertable entity named " + std::string(entityName) + " in model " + model->name());
    // Loading first gives the stored objects lower sequences than the new one. A failed load is
    // ignored: the insertion goes on and a later call tries the load again.
    ensureLoaded(nullptr);
    auto object = entity->makeObject();
    object->bind(model, *entity);
    object->objectID_ = ObjectID::makeTemporary(entity->name());
    registerObject(object, true);
    // Runs after registration, so the hook finds the object already in its context and marked
    // inserted.
    object->awakeFromInsert();
    return object;
}

void ManagedObjectContext::insertObject(const std::shared_ptr<ManagedObject>& object) {
    SELFSERVICE_MAIN_THREAD_ONLY("ManagedObjectContext::insertObject");
    if (!object || !object->entity_)
        raise("InvalidArgumentException", "Only objects made for an entity can be inserted");
    auto current = object->context_.lock();
    // Inserting an object that is already here does nothing, even if it is marked deleted: this
    // does not revive it.
    if (current.get() == this) return;
    if (current) raise("InvalidArgumentException", "The object belongs to another context");
    // With a different model instance, the entity found by name must be the very same description
    // object; an equal name alone is not enough.
    if (object->model_ != managedObjectModel() &&
        managedObjectModel()->entity(object->entity().name()) != object->entity_)
        raise("InvalidArgumentException", "The object's entity is not in this context's model");
    ensureLoaded(nullptr);
    // An object that left a context after having been saved still carries its permanent
    // identifier. It goes in as a new record, so it needs a temporary one until the save gives it
    // a key.
    if (!object->objectID_.isTemporaryID()) object->objectID_ = ObjectID::makeTemporary(object->entity().name());
    registerObject(object, true);
}

// Collects the roots and whatever Cascade relationships reach from them, breadth first. inDoomed
// admits each object once, so shared targets are not repeated and cycles end: with A cascading to
// B and B back to A, the result is A, B. Null roots, roots of another context and objects already
// deleted are skipped.
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::doomedBy(
    const std::vector<std::shared_ptr<ManagedObject>>& roots, ObjectSet& inDoomed) {
    std::vector<std::shared_ptr<ManagedObject>> doomed;
    doomed.reserve(roots.size());
    auto add = [&](const std::shared_ptr<ManagedObject>& t) {
        if (t && !t->deleted_ && inDoomed.insert(t.get())) doomed.push_back(t);
    };
    for (auto& root : roots)
        if (root && root->owner_ == this) add(root);
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        // This refers to the object itself, not to the vector's element, so it stays valid when
        // add makes the vector grow.
        auto& o = *doomed[i];
        for (auto r : o.entity().relationships()) {
            if (r->deleteRule != DeleteRule::Cascade) continue;
            if (r->toMany)
                for (auto& w : o.relations_[r->index].list()) add(w.lock());
            else
                add(o.relations_[r->index].one.lock());
        }
    }
    return doomed;
}

bool ManagedObjectContext::denied(const std::vector<std::shared_ptr<ManagedObject>>& doomed, const ObjectSet* inDoomed,
                                  StoreError* error) {
    for (auto& o : doomed) {
        for (auto r : o->entity().relationships()) {
            if (r->deleteRule != DeleteRule::Deny) continue;
            auto& slot = o->relations_[r->index];
            // With a set given, targets that are going too do not block. Without one, any live
            // target does, which only asks whether a Deny relationship holds anything at all.
            auto blocks = [&](const ManagedObject* t) { return t && (!inDoomed || !inDoomed->count(t)); };
            bool blocked = false;
            if (r->toMany) {
                for (auto& w : slot.list())
                    if (blocks(w.lock().get())) blocked = true;
            } else {
                blocked = blocks(slot.one.lock().get());
            }
            if (blocked) {
                if (error)
                    *error =
                        storeError(1600, "Deleting " + o->entity().name() + " is denied: " + r->name + " is not empty");
                return true;
            }
        }
    }
    return false;
}

// Returns true when there is nothing to do: a null object, one not in this context or one already
// deleted. The Deny check comes before any change, so a refusal leaves the graph as it was.
bool ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object, StoreError* error) {
    SELFSERVICE_MAIN_THREAD_ONLY("ManagedObjectContext::deleteObject");
    if (!object || object->owner_ != this || object->deleted_) return true;
    // The objects that go: this one and, by the Cascade rule, its destinations.
    ObjectSet inDoomed;
    auto doomed = doomedBy({object}, inDoomed);
    if (denied(doomed, &inDoomed, error)) return false;
    removeDoomed(doomed);
    return true;
}

bool ManagedObjectContext::deleteObjects(const std::vector<std::shared_ptr<ManagedObject>>& objects,
                                         StoreError* error) {
    SELFSERVICE_MAIN_THREAD_ONLY("ManagedObjectContext::deleteObjects");
    ObjectSet inDoomed;
    inDoomed.reserve(objects.size());
    auto doomed = doomedBy(objects, inDoomed);
    // Where a Deny relationship holds anything, the order of the deletions decides which are refused: they are
    // made one after another.
    if (objects.size() > 1 && denied(doomed, nullptr, nullptr)) {
        // Say A has a Deny relationship to B, and nothing else refuses. Given B, A: B goes first
        // and is detached from A, so A can go too. Given A, B: A is refused, B still goes. The
        // result is then false with the first failure in error, yet the deletions that succeeded
        // stand.
        bool all = true;
        for (auto& object : objects) {
            StoreError failure;
            if (!deleteObject(object, &failure) && all) {
                all = false;
                if (error) *error = failure;
            }
        }
        return all;
    }
    // For several objects this cannot refuse, since the stricter question above found no Deny
    // relationship with a target. It decides the case of a single object.
    if (denied(doomed, &inDoomed, error)) return false;
    removeDoomed(doomed);
    return true;
}

void ManagedObjectContext::removeDoomed(const std::vector<std::shared_ptr<ManagedObject>>& doomed) {
    if (doomed.empty()) return;
    scheduleChangeNotice();
    // The saved objects are marked deleted before any leaves the graph, each keeping its saved state for rollback
    // (unless a change since the last save keeps it already): the relationships, moved out as they are cleared
    // below anyway, and the values only once they change (ManagedObject::setValue).
    constexpr std::size_t kNoneMoved = static_cast<std::size_t>(-1);
    // For each object, the index in its snapshot's relations from which slots were moved out by
    // this deletion. Earlier entries are copies of saved state whose current targets are still in
    // the object. If only relationship 1 of three had changed, the value is 1: 0 and 2 are
    // appended after it, and detachFromGraph reads those from the snapshot but 1 from the object.
    std::vector<std::size_t> movedFrom(doomed.size(), kNoneMoved);
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        auto& o = *doomed[i];
        if (o.inserted_) continue;
        if (!o.snapshot_) o.snapshot_ = std::make_unique<ManagedObject::Snapshot>();
        // Every relationship is kept now: the list of them does not grow (or move) while targets are detached.
        auto& kept = o.snapshot_->relations;
        kept.reserve(o.relations_.size());
        movedFrom[i] = kept.size();
        for (std::size_t r = 0; r < o.relations_.size(); ++r) {
            if (o.snapshot_->saved(r)) continue;
            kept.emplace_back(r, std::move(o.relations_[r]));
            // Moving empties the pointers but copies the plain position numbers; a new slot clears
            // these as well.
            o.relations_[r] = ManagedObject::RelationSlot{};
        }
        if (o.updated_) updated_.erase(&o);
        o.updated_ = false;
        o.deleted_ = true;
        deleted_.insert(&o);
    }
    // By now the saved objects of the whole group are marked deleted, so noteChange no longer puts
    // any of them among the updated ones while the others are detached.
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        auto& o = *doomed[i];
        detachFromGraph(o, movedFrom[i]);
        // An object that was never saved has no row to delete and leaves at once. The doomed list
        // still holds it, so the reference stays valid.
        if (o.inserted_) unregisterObject(o);
    }
}

// Removes the object from the relationships of others, first through its own relationships'
// inverses, then by scanning owners of relationships that have none.
void ManagedObjectContext::detachFromGraph(ManagedObject& object, std::size_t movedFrom) {
    auto movedOut = [&](std::size_t index) -> const ManagedObject::RelationSlot* {
        if (!object.snapshot_) return nullptr;
        auto& kept = object.snapshot_->relations;
        // For an inserted object movedFrom is the largest size_t, so the loop does not run and the
        // object's own slots are used.
        for (std::size_t i = movedFrom; i < kept.size(); ++i)
            if (kept[i].first == index) return &kept[i].second;
        return nullptr;
    };
    for (auto r : object.entity().relationships()) {
        if (auto kept = movedOut(r->index)) {
            // The relationship was moved out of the object already: its targets are read where it is kept,
            // without a list of them made first.
            if (!r->inverse) continue;
            auto detach = [&](const std::shared_ptr<ManagedObject>& t) {
                t->willChange();
                t->rawDetach(*r->inverse, &object);
            };
            if (r->toMany) {
                for (auto& w : kept->list())
                    if (auto t = w.lock()) detach(t);
            } else if (auto t = kept->one.lock()) {
                detach(t);
            }
            continue;
        }
        auto& slot = object.relations_[r->index];
        // The targets are copied out with strong references before rawClear empties the slot they
        // are read from.
        std::vector<std::shared_ptr<ManagedObject>> targets;
        if (r->toMany) {
            for (auto& w : slot.list())
                if (auto t = w.lock()) targets.push_back(std::move(t));
        } else if (auto t = slot.one.lock()) {
            targets.push_back(std::move(t));
        }
        object.rawClear(*r);
        if (!r->inverse) continue;
        for (auto& t : targets) {
            t->willChange();
            t->rawDetach(*r->inverse, &object);
        }
    }
    // Relationships without an inverse that may point at the object: look through their owners.
    if (!inverselessKnown_) {
        // Built once and kept for the context's life. Taking ownRelationships lists an inherited
        // relationship only at the entity that declares it; the scan below reaches the subentities
        // through entitiesOf.
        for (auto entity : managedObjectModel()->entities())
            for (auto& r : entity->ownRelationships())
                if (!r->inverse) inverseless_.emplace_back(entity, r.get());
        inverselessKnown_ = true;
    }
    for (auto [entity, r] : inverseless_) {
        // Skips relationships that cannot hold an object of this kind, which saves a walk over all
        // their owners.
        if (!object.entity().isKindOfEntity(*r->destination)) continue;
        for (auto owningEntity : entitiesOf(*entity, true)) {
            for (auto owner : byEntity_[owningEntity].list) {
                if (!owner) continue;
                auto& slot = owner->relations_[r->index];
                bool refers = r->toMany ? slot.contains(&object) : slot.one.lock().get() == &object;
                if (!refers) continue;
                owner->willChange();
                owner->rawDetach(*r, &object);
            }
        }
    }
}

// MARK: fetching

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::matching(const FetchRequest& request, bool sorted,
                                                                           StoreError* error) {
    // An empty result can mean no match or a failure; only error tells them apart.
    auto entity = managedObjectModel()->entity(request.entityName());
    if (!entity) {
        if (error) *error = storeError(134060, "No entity named " + request.entityName());
        return {};
    }
    if (!ensureLoaded(error)) return {};
    auto entities = entitiesOf(*entity, request.includesSubentities());
    auto& predicate = request.predicate();
    std::vector<std::shared_ptr<ManagedObject>> found;
    std::vector<std::uint64_t> sequences;
    for (auto e : entities) {
        auto it = byEntity_.find(e);
        if (it == byEntity_.end()) continue;
        for (auto object : it->second.list) {
            // The search runs over the objects in memory, so unsaved insertions and changes are
            // seen and unsaved deletions are hidden.
            if (!object || object->deleted_) continue;
            if (predicate && !predicate->evaluate(*object)) continue;
            found.push_back(std::static_pointer_cast<ManagedObject>(object->shared_from_this()));
        }
    }
    // Each entity's list is in order by itself, but several are put one after another: 1, 4 from
    // one and 2, 3 from the next give 1, 4, 2, 3 and have to be sorted together.
    if (entities.size() > 1)
        std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a->sequence_ < b->sequence_; });
    if (sorted) SortDescriptor::sort(found, request.sortDescriptors());
    // The limit comes after sorting, so it keeps the first objects of the requested order. Zero
    // means no limit.
    if (request.fetchLimit() > 0 && found.size() > request.fetchLimit()) found.resize(request.fetchLimit());
    return found;
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::executeFetchRequest(const FetchRequest& request,
                                                                                      StoreError* error) {
    SELFSERVICE_MAIN_THREAD_ONLY("ManagedObjectContext::executeFetchRequest");
    return matching(request, true, error);
}

// Sorting is skipped because it cannot alter a count, but the fetch limit still applies: 12
// matches with a limit of 5 count as 5.
std::size_t ManagedObjectContext::countForFetchRequest(const FetchRequest& request, StoreError* error) {
    SELFSERVICE_MAIN_THREAD_ONLY("ManagedObjectContext::countForFetchRequest");
    return matching(request, false, error).size();
}

// MARK: saving

void ManagedObjectContext::callWillSave() {
    // An object called in this save carries the save's mark (an inserted object is never also in updated_).
    const std::uint64_t mark = ++willSaveMark_;
    std::vector<ManagedObject*> pending;
    // Each round gathers the changed objects without this save's mark, so if a hook changes
    // another saved object, that one is called in the next round. It ends when none is left.
    for (int round = 0; round < kMaxWillSaveRounds; ++round) {
        pending.clear();
        for (auto o : inserted_)
            if (o->willSaveMark_ != mark) pending.push_back(o);
        for (auto o : updated_)
            if (o->willSaveMark_ != mark) pending.push_back(o);
        if (pending.empty()) return;
        // Objects the hooks change in this round get their own call in the next one.
        sortBySequence(pending, &ManagedObject::sequence_);
        std::vector<std::shared_ptr<ManagedObject>> held;  // a hook may drop another object of the round
        held.reserve(pending.size());
        for (auto o : pending) {
            // Marked before its hook runs, so the changes an object makes to itself there do not
            // bring it back in a later round.
            o->willSaveMark_ = mark;
            held.push_back(std::static_pointer_cast<ManagedObject>(o->shared_from_this()));
        }
        // An earlier hook of the same round may have deleted this object or taken it out of the
        // context.
        for (auto& o : held)
            if (o->owner_ == this && !o->deleted_) o->willSave();
    }
}

bool ManagedObjectContext::save(StoreError* error) {
    SELFSERVICE_MAIN_THREAD_ONLY("ManagedObjectContext::save");
    if (!coordinator_->hasStore()) {
        if (error) *error = storeError(134020, "The context's coordinator has no store");
        return false;
    }
    if (!ensureLoaded(error)) return false;
    // Without changes the save succeeds at once: no hooks run and no notice is posted.
    if (!hasChanges()) return true;
    callWillSave();

    // The registry holds every changed object until the save is over (deleted ones until they leave it below).
    PersistentStoreCoordinator::SaveChanges changes;
    // The lists are taken after the hooks, so that what these inserted, changed or deleted is
    // written too.
    changes.inserted = orderedRaw(inserted_);
    changes.updated = orderedRaw(updated_);
    // Deleted rows go in any order; the notice tells them in registration order.
    const bool told = NotificationCenter::defaultCenter().hasObservers(kDidSaveNotification);
    changes.deleted = told ? orderedRaw(deleted_) : std::vector<ManagedObject*>(deleted_.begin(), deleted_.end());
    // On failure this method has not yet touched flags, change sets, snapshots or identifiers, so
    // the caller can save again or roll back.
    if (!coordinator_->saveChanges(changes, error)) return false;
    const auto& inserted = changes.inserted;
    const auto& updated = changes.updated;
    const auto& deleted = changes.deleted;

    // The saved objects' identifiers are told only when someone listens (and the notice is made only then).
    auto& center = NotificationCenter::defaultCenter();
    Value::array_t insertedURIs, updatedURIs, deletedURIs;
    if (told) {
        insertedURIs.reserve(inserted.size());
        updatedURIs.reserve(updated.size());
        deletedURIs.reserve(deleted.size());
    }
    auto& storeIdentifier = coordinator_->storeIdentifier();
    for (auto o : inserted) {
        // The registry's entry moves to the permanent identifier without being made again.
        auto found = registered_.find(registryKey(o->objectID_));
        // The entry had to be looked up first, as its key comes from the temporary identifier
        // replaced here. newKey_ must have been filled in by the write.
        o->objectID_ = ObjectID(o->entity().name(), o->newKey_, false, storeIdentifier);
        if (found != registered_.end() && found->second.get() == o) {
            auto entry = registered_.extract(found);
            entry.key() = registryKey(o->objectID_);
            registered_.insert(std::move(entry));
        } else {
            registered_[registryKey(o->objectID_)] = std::static_pointer_cast<ManagedObject>(o->shared_from_this());
        }
        o->inserted_ = false;
        if (told) insertedURIs.emplace_back(o->objectID_.uriRepresentation());
    }
    for (auto o : updated) {
        o->updated_ = false;
        // The current state is now the saved one; the next change starts a new snapshot.
        o->snapshot_.reset();
        if (told) updatedURIs.emplace_back(o->objectID_.uriRepresentation());
    }
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
    for (auto o : deleted) {
        // Read before unregistering, which may release the last reference to the object.
        if (told) deletedURIs.emplace_back(o->objectID_.uriRepresentation());
        unregisterObject(*o);  // in no change set any more: only the registry is left to update
    }
    if (told) {
        Value userInfo = Value::object();
        userInfo[kInsertedObjectsKey] = std::move(insertedURIs);
        userInfo[kUpdatedObjectsKey] = std::move(updatedURIs);
        userInfo[kDeletedObjectsKey] = std::move(deletedURIs);
        // Posted last, when identifiers are permanent and the change sets empty, so an observer
        // meets a settled context.
        center.post(kDidSaveNotification, shared_from_this(), std::move(userInfo));
    }
    return true;
}

void ManagedObjectContext::rollback() {
    SELFSERVICE_MAIN_THREAD_ONLY("ManagedObjectContext::rollback");
    if (hasChanges()) scheduleChangeNotice();
    for (auto& o : insertedObjects()) {
        // Only the new object's own side is cleared. Saved objects that were made to point at it
        // get their former relationships back from their snapshots below.
        for (auto r : o->entity().relationships()) o->rawClear(*r);
        unregisterObject(*o);
    }
    auto restore = [](ManagedObject& o) {
        if (o.snapshot_) {
            // The snapshot holds just what changed, by index, so everything else in the object is
            // left alone.
            for (auto& [index, value] : o.snapshot_->values) o.values_[index] = std::move(value);
            for (auto& [index, slot] : o.snapshot_->relations) o.relations_[index] = std::move(slot);
            o.snapshot_.reset();
        }
        o.updated_ = o.deleted_ = false;
    };
    for (auto o : updated_) restore(*o);
    // Deleted objects stayed registered, so putting back their state and flags is enough to make
    // them visible to fetches again.
    for (auto o : deleted_) restore(*o);
    updated_.clear();
    deleted_.clear();
}

void ManagedObjectContext::reset() {
    SELFSERVICE_MAIN_THREAD_ONLY("ManagedObjectContext::reset");
    // Walks a copy that holds the objects, since unregistering erases from the registry. Unsaved
    // changes are dropped, not undone, in the objects callers still hold.
    for (auto& object : registeredObjects()) unregisterObject(*object);
    byEntity_.clear();
    // The next ensureLoaded reads the store again. Sequences go on from where they were, so
    // objectsRegisteredAfter reports reloaded objects as later than any number noted before.
    loaded_ = false;
}

}  // namespace platform
