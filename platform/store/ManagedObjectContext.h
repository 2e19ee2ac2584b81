#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectID.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/StoreError.h"

namespace platform {

// The scratch pad of records on the main thread. The whole object graph of the store is read into memory
// on first use (one object per record: an identity map), fetches evaluate in memory and see unsaved inserts
// and changes but not unsaved deletions, and save writes every change in one transaction. A save that fails
// keeps every change pending, so a later save can write them. Main thread only (checked in debug builds).
class ManagedObjectContext : public Object {
public:
    // Posted after each successful save that wrote something; the object is the context, the user info
    // holds the URI representations of the saved objects under "inserted", "updated" and "deleted".
    static constexpr const char* kDidSaveNotification = "ManagedObjectContextDidSaveNotification";
    static constexpr const char* kInsertedObjectsKey = "inserted";
    static constexpr const char* kUpdatedObjectsKey = "updated";
    static constexpr const char* kDeletedObjectsKey = "deleted";
    // Posted on the main loop's next turn after objects were inserted, changed or deleted (one notice for
    // all the changes of a turn), or at once by processPendingChanges. No user info.
    static constexpr const char* kObjectsDidChangeNotification = "ManagedObjectContextObjectsDidChangeNotification";

    static std::shared_ptr<ManagedObjectContext> create(std::shared_ptr<PersistentStoreCoordinator> coordinator);
    ~ManagedObjectContext() override;

    const std::shared_ptr<PersistentStoreCoordinator>& persistentStoreCoordinator() const { return coordinator_; }
    const std::shared_ptr<ManagedObjectModel>& managedObjectModel() const { return coordinator_->managedObjectModel(); }

    // A new object of the entity, inserted (awakeFromInsert has run). An unknown or abstract entity raises
    // platform::Exception: entity names are written in code.
    std::shared_ptr<ManagedObject> insertNewObject(std::string_view entityName);
    template <class T>
    std::shared_ptr<T> insertNewObject(std::string_view entityName) {
        return std::dynamic_pointer_cast<T>(insertNewObject(entityName));
    }
    // Inserts an object made outside any context (ManagedObjectModel::newObject).
    void insertObject(const std::shared_ptr<ManagedObject>& object);
    // Deletes the object and, by the Cascade rule, its destinations; the deleted objects leave every
    // relationship at once. A Deny relationship that still has destinations refuses the deletion:
    // false, `error` filled, nothing changed.
    bool deleteObject(const std::shared_ptr<ManagedObject>& object, StoreError* error = nullptr);
    // Deletes the objects with the outcome of deleting them one after another, in one pass over the graph (owners
    // deleted with their members do not first take their members out one by one). Where a Deny relationship
    // of an object that goes still holds anything, the objects are deleted one after another. False when a
    // Deny relationship refused one of them (`error` tells the first); the others are deleted.
    bool deleteObjects(const std::vector<std::shared_ptr<ManagedObject>>& objects, StoreError* error = nullptr);

    std::vector<std::shared_ptr<ManagedObject>> executeFetchRequest(const FetchRequest& request,
                                                                    StoreError* error = nullptr);
    template <class T>
    std::vector<std::shared_ptr<T>> fetch(const FetchRequest& request, StoreError* error = nullptr) {
        std::vector<std::shared_ptr<T>> typed;
        for (auto& o : executeFetchRequest(request, error))
            if (auto t = std::dynamic_pointer_cast<T>(o)) typed.push_back(std::move(t));
        return typed;
    }
    std::size_t countForFetchRequest(const FetchRequest& request, StoreError* error = nullptr);

    bool hasChanges() const { return !inserted_.empty() || !updated_.empty() || !deleted_.empty(); }
    // Writes every change in one transaction, after calling willSave on the changed objects.
    bool save(StoreError* error = nullptr);
    // Drops every unsaved change: inserted objects leave the context, changed and deleted ones get back
    // their saved state.
    void rollback();
    // Forgets every object (unsaved changes included); the graph is read again on next use.
    void reset();
    // Posts the pending objects-did-change notice now, when there is one.
    void processPendingChanges();

    // Registered objects; a deleted one (saved or not) answers none.
    std::shared_ptr<ManagedObject> objectRegisteredForID(const ObjectID& id) const;
    std::shared_ptr<ManagedObject> existingObjectWithID(const ObjectID& id, StoreError* error = nullptr);

    std::vector<std::shared_ptr<ManagedObject>> registeredObjects() const;
    // The entity's objects (not its subentities') registered after the one numbered `sequence`, deleted ones
    // included, in registration order, with the highest number given out so far (0 before any): what an index of the
    // entity kept by a caller has not seen yet. A fetch reads the store first; this answers from what is registered.
    std::vector<std::shared_ptr<ManagedObject>> objectsRegisteredAfter(const std::string& entityName,
                                                                       std::uint64_t sequence) const;
    std::uint64_t lastRegistrationSequence() const { return nextSequence_ - 1; }
    // Whether the store's graph has been read (since the context was made or reset).
    bool hasReadStore() const { return loaded_; }
    std::vector<std::shared_ptr<ManagedObject>> insertedObjects() const { return ordered(inserted_); }
    std::vector<std::shared_ptr<ManagedObject>> updatedObjects() const { return ordered(updated_); }
    std::vector<std::shared_ptr<ManagedObject>> deletedObjects() const { return ordered(deleted_); }

private:
    friend class ManagedObject;

    explicit ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator)
        : coordinator_(std::move(coordinator)) {}

    bool ensureLoaded(StoreError* error);
    void registerObject(const std::shared_ptr<ManagedObject>& object, bool inserted);
    void unregisterObject(ManagedObject& object);
    // Called before an object changes: keeps its saved state for rollback and marks it updated.
    void noteChange(ManagedObject& object);
    // The roots of a deletion (those registered here and not deleted) and, by the Cascade rule, their
    // destinations; `inDoomed` holds them all.
    std::vector<std::shared_ptr<ManagedObject>> doomedBy(const std::vector<std::shared_ptr<ManagedObject>>& roots,
                                                         ObjectSet& inDoomed);
    // Whether a Deny relationship of a doomed object holds an object outside `inDoomed` (any object when null).
    bool denied(const std::vector<std::shared_ptr<ManagedObject>>& doomed, const ObjectSet* inDoomed,
                StoreError* error);
    void removeDoomed(const std::vector<std::shared_ptr<ManagedObject>>& doomed);
    // Takes the object out of every relationship and of their inverses. The relationships its saved state holds
    // from place `movedFrom` on were moved out of it already (a deletion keeps them for rollback).
    void detachFromGraph(ManagedObject& object, std::size_t movedFrom = static_cast<std::size_t>(-1));
    void scheduleChangeNotice();
    void callWillSave();
    std::vector<const EntityDescription*> entitiesOf(const EntityDescription& entity, bool withSubentities) const;
    std::vector<std::shared_ptr<ManagedObject>> matching(const FetchRequest& request, bool sorted, StoreError* error);
    // The objects of one kind of change, in no order. An object is in one such set at most (an inserted object is
    // never also changed or deleted, a deleted one never also changed), so that it keeps its place in the set.
    class ChangeSet {
    public:
        bool contains(const ManagedObject* o) const {
            return o->changeSlot_ < items_.size() && items_[o->changeSlot_] == o;
        }
        void insert(ManagedObject* o) {
            if (contains(o)) return;
            o->changeSlot_ = items_.size();
            items_.push_back(o);
        }
        void erase(ManagedObject* o) {
            if (!contains(o)) return;
            ManagedObject* last = items_.back();
            items_[o->changeSlot_] = last;
            last->changeSlot_ = o->changeSlot_;
            items_.pop_back();
        }
        void clear() { items_.clear(); }
        bool empty() const { return items_.empty(); }
        std::vector<ManagedObject*>::const_iterator begin() const { return items_.begin(); }
        std::vector<ManagedObject*>::const_iterator end() const { return items_.end(); }

    private:
        std::vector<ManagedObject*> items_;
    };

    std::vector<std::shared_ptr<ManagedObject>> ordered(const ChangeSet& set) const;
    static std::vector<ManagedObject*> orderedRaw(const ChangeSet& set);

    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    bool loaded_ = false;
    bool changeNoticePending_ = false;
    bool changeNoticeScheduled_ = false;
    std::uint64_t nextSequence_ = 1;
    std::uint64_t willSaveMark_ = 0;  // counts the saves that called willSave
    // The model's relationships without an inverse, each with the entity declaring it (read once: a model in use
    // does not change).
    std::vector<std::pair<const EntityDescription*, const RelationshipDescription*>> inverseless_;
    bool inverselessKnown_ = false;
    // Registered objects by key: a key names one record of the store, and a temporary key one new object, so that
    // an object is found by its key and kind of key, then checked against the whole identifier.
    struct RegistryKey {
        std::int64_t key;
        bool temporary;
        bool operator==(const RegistryKey& other) const { return key == other.key && temporary == other.temporary; }
    };
    struct RegistryKeyHash {
        std::size_t operator()(const RegistryKey& k) const noexcept {
            return std::hash<std::int64_t>()(k.key) * 31 + (k.temporary ? 1 : 0);
        }
    };
    static RegistryKey registryKey(const ObjectID& id) { return {id.key(), id.isTemporaryID()}; }
    // The object registered under exactly `id`, or none.
    ManagedObject* findRegistered(const ObjectID& id) const;
    std::unordered_map<RegistryKey, std::shared_ptr<ManagedObject>, RegistryKeyHash> registered_;
    // An entity's objects in registration order; an unregistered object leaves an empty place, until half of the
    // places are empty and the list is packed.
    struct EntityObjects {
        std::vector<ManagedObject*> list;
        std::size_t gone = 0;
    };
    std::unordered_map<const EntityDescription*, EntityObjects> byEntity_;
    ChangeSet inserted_, updated_, deleted_;
};

}  // namespace platform
