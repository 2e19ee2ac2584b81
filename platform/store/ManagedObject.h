#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ObjectID.h"
#include "platform/store/ObjectSet.h"

namespace platform {

class ManagedObjectContext;
class ManagedObjectModel;

// One record of an entity. Record classes derive from it and add typed properties over the key accessors:
//
//   class Subscription : public platform::ManagedObject {
//   public:
//       static std::shared_ptr<Subscription> create() { return std::shared_ptr<Subscription>(new Subscription); }
//       std::optional<std::string> msisdn() const { return stringValue("msisdn"); }
//       void setMsisdn(const std::string& v) { setValue("msisdn", v); }
//   };
//   static platform::ClassRegistration<Subscription> registration("Subscription");
//
// A context holds its objects (one per record); objects refer to each other and to their context weakly,
// so an object is usable while its context lives. Keys that the entity does not have raise
// platform::Exception ("UnknownKeyException"): they are programming errors.
class ManagedObject : public Object {
public:
    static std::shared_ptr<ManagedObject> create();

    const EntityDescription& entity() const { return *entity_; }
    const ObjectID& objectID() const { return objectID_; }
    // Its place in the order its context registered objects in (ManagedObjectContext::objectsRegisteredAfter).
    std::uint64_t registrationSequence() const { return sequence_; }
    std::shared_ptr<ManagedObjectContext> managedObjectContext() const { return context_.lock(); }

    bool isInserted() const { return inserted_; }
    bool isUpdated() const { return updated_; }
    bool isDeleted() const { return deleted_; }
    bool hasChanges() const { return inserted_ || updated_ || deleted_; }

    // Attributes by name (importers, generic code). setValue converts to the attribute's type: numbers for
    // number types (a text is not parsed and gives none), text for String, bytes for Binary; a value that
    // does not convert is stored as none. Setting the value already held is not a change.
    const Value& value(std::string_view key) const;
    void setValue(std::string_view key, Value value);
    // The same for an attribute of this object's entity, found beforehand (importers); another raises.
    void setValue(const AttributeDescription& attribute, Value value);
    // Follows to-one relationships: "RelatedLocation.Page". None when a step is empty or unknown.
    Value valueForKeyPath(std::string_view keyPath) const;

    // Typed reads: none when the value is absent or of another kind.
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    std::optional<double> numberValue(std::string_view key) const;     // any number, booleans as 0/1
    std::optional<bool> boolValue(std::string_view key) const;         // booleans and numbers (non-zero)
    std::optional<double> dateValue(std::string_view key) const;       // seconds since 1970
    std::optional<std::string> dataValue(std::string_view key) const;  // bytes
    void setDate(std::string_view key, std::optional<double> secondsSince1970);
    void setData(std::string_view key, std::optional<std::string> bytes);

    // Relationships. Changing one side changes the inverse side; an object outside any context is inserted
    // into the context of the object it is related to.
    std::shared_ptr<ManagedObject> toOne(std::string_view key) const;
    template <class T>
    std::shared_ptr<T> toOne(std::string_view key) const {
        return std::dynamic_pointer_cast<T>(toOne(key));
    }
    void setToOne(std::string_view key, const std::shared_ptr<ManagedObject>& object);

    // To-many relationships are ordered: insertion order, kept in the file.
    std::vector<std::shared_ptr<ManagedObject>> toMany(std::string_view key) const;
    template <class T>
    std::vector<std::shared_ptr<T>> toMany(std::string_view key) const {
        std::vector<std::shared_ptr<T>> typed;
        for (auto& o : toMany(key))
            if (auto t = std::dynamic_pointer_cast<T>(o)) typed.push_back(std::move(t));
        return typed;
    }
    std::size_t toManyCount(std::string_view key) const;
    bool toManyContains(std::string_view key, const ManagedObject& object) const;
    void addToMany(std::string_view key, const std::shared_ptr<ManagedObject>& object);
    void addToMany(std::string_view key, const std::vector<std::shared_ptr<ManagedObject>>& objects);
    void removeFromMany(std::string_view key, const std::shared_ptr<ManagedObject>& object);
    void removeFromMany(std::string_view key, const std::vector<std::shared_ptr<ManagedObject>>& objects);
    // Replaces the whole relationship, in the given order.
    void setToMany(std::string_view key, const std::vector<std::shared_ptr<ManagedObject>>& objects);

    // Hooks for record classes. awakeFromInsert runs once when the object is made for insertion (in a
    // context or outside one), willSave before each save for every inserted or changed object; changes
    // made there are saved with it.
    virtual void awakeFromInsert() {}
    virtual void willSave() {}

protected:
    ManagedObject() = default;

private:
    friend class ManagedObjectContext;
    friend class ManagedObjectModel;
    friend class PersistentStoreCoordinator;

    // One relationship of the object. A to-one keeps its target (and, when its inverse is a to-many, its place in
    // the owner's list); a to-many keeps its members in a part of its own, made at the first member, so that an
    // object's relationships cost a few words each until they are used.
    struct RelationSlot {
        // A to-many relationship's members in order. Detaching a member only drops it from `members` and counts
        // it `stale`; list() sweeps such entries out in one pass, so removing many members takes linear time.
        // Read the order through list(), never `many` directly.
        struct Many {
            std::vector<std::weak_ptr<ManagedObject>> many;
            ObjectSet members;
            std::size_t stale = 0;
        };
        std::weak_ptr<ManagedObject> one;
        std::unique_ptr<Many> manyPart;
        // Of a to-one whose inverse is a to-many: the object's place in its owner's list, noted by the store's
        // write whose mark's low 32 bits are `positionMark` (never 0 for a write). Half-words keep every
        // relationship of every record 8 bytes smaller.
        mutable std::int32_t position = 0;
        mutable std::uint32_t positionMark = 0;

        RelationSlot() = default;
        RelationSlot(RelationSlot&&) noexcept = default;
        RelationSlot& operator=(RelationSlot&&) noexcept = default;
        RelationSlot(const RelationSlot& other)
            : one(other.one),
              manyPart(other.manyPart ? std::make_unique<Many>(*other.manyPart) : nullptr),
              position(other.position),
              positionMark(other.positionMark) {}
        RelationSlot& operator=(const RelationSlot& other) {
            if (this != &other) *this = RelationSlot(other);
            return *this;
        }

        const std::vector<std::weak_ptr<ManagedObject>>& list() const;
        std::size_t size() const { return manyPart ? manyPart->members.size() : 0; }
        bool contains(const ManagedObject* object) const { return manyPart && manyPart->members.count(object) > 0; }
        Many& many() {
            if (!manyPart) manyPart = std::make_unique<Many>();
            return *manyPart;
        }
    };
    // The saved state of an object changed (or deleted) since its last save, kept for rollback and for the save's
    // comparisons. It is taken piecemeal: the values at their first change, each relationship at its first change.
    struct Snapshot {
        // The values changed since, each as it was saved, by index: only what changes is kept (a record's other
        // values are not copied for a change of one).
        std::vector<std::pair<std::size_t, Value>> values;
        bool hasValues = false;  // false: the values have not changed since the snapshot was taken
        std::vector<std::pair<std::size_t, RelationSlot>> relations;  // the relationships changed since, by index
        const RelationSlot* saved(std::size_t index) const {
            for (auto& [i, slot] : relations)
                if (i == index) return &slot;
            return nullptr;
        }
    };

    void bind(std::shared_ptr<ManagedObjectModel> model, const EntityDescription& entity);
    const AttributeDescription& attributeNamed(std::string_view key) const;
    const RelationshipDescription& relationshipNamed(std::string_view key, bool toMany) const;

    // Storage-only changes (no inverse, no change tracking).
    void rawSetOne(const RelationshipDescription& r, const std::shared_ptr<ManagedObject>& object);
    void rawAdd(const RelationshipDescription& r, const std::shared_ptr<ManagedObject>& object);
    void rawDetach(const RelationshipDescription& r, const ManagedObject* object);
    void rawClear(const RelationshipDescription& r);

    // The relationship-level operations that keep inverses.
    void setOne(const RelationshipDescription& r, const std::shared_ptr<ManagedObject>& object);
    void addOne(const RelationshipDescription& r, const std::shared_ptr<ManagedObject>& object);
    void removeOne(const RelationshipDescription& r, const std::shared_ptr<ManagedObject>& object);
    // Makes `target` point back to this object through `inverse`, taking it away from a previous owner.
    void attachInverse(ManagedObject& target, const RelationshipDescription& inverse);
    void adopt(const std::shared_ptr<ManagedObject>& other);
    void checkDestination(const RelationshipDescription& r, const ManagedObject& object) const;
    void willChange();
    // Before relationship `index` changes: keeps its saved state in the snapshot, when one is being kept and the
    // relationship has not changed since the save.
    void keepSaved(std::size_t index) {
        if (snapshot_ && !snapshot_->saved(index)) snapshot_->relations.emplace_back(index, relations_[index]);
    }

    std::shared_ptr<ManagedObjectModel> model_;  // keeps the entity description alive
    const EntityDescription* entity_ = nullptr;
    std::weak_ptr<ManagedObjectContext> context_;
    // The context that context_ names while it holds the object (set and cleared with it by the context), for the
    // checks made at every change without taking a reference.
    ManagedObjectContext* owner_ = nullptr;
    ObjectID objectID_;
    std::vector<Value> values_;
    std::vector<RelationSlot> relations_;
    std::unique_ptr<Snapshot> snapshot_;  // the saved state, taken at the first change after a save
    std::uint64_t sequence_ = 0;          // registration order in the context
    std::size_t entitySlot_ = 0;          // the object's place in the context's list of its entity's objects
    std::size_t changeSlot_ = 0;          // its place in the context's set of its change (inserted, updated, deleted)
    std::uint64_t willSaveMark_ = 0;      // the context's save that last called willSave
    std::int64_t newKey_ = 0;             // the key given by the store's write marked `newKeyMark_`
    std::uint64_t newKeyMark_ = 0;
    bool inserted_ = false;
    bool updated_ = false;
    bool deleted_ = false;
};

}  // namespace platform
