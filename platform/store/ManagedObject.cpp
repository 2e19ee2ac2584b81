/*
 * Holds one record's values and relationships in slots numbered by its entity, so bind must run
 * before they are used. Reads go from a name to its description to a slot; writes also report the
 * change to the owner and keep the saved state for rollback. Relationship changes have two layers:
 * setOne, addOne and removeOne check the object, bring both records into one context and keep the
 * inverse in step, while the raw operations alter a single side. Slots refer to other records
 * weakly, so a relationship does not keep its destination alive.
 */
#include "platform/store/ManagedObject.h"

#include <algorithm>

#include "platform/foundation/Exception.h"
#include "platform/store/AttributeValues.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"

namespace platform {

std::shared_ptr<ManagedObject> ManagedObject::create() { return std::shared_ptr<ManagedObject>(new ManagedObject); }

// Gives the record one value slot per attribute and one empty relation slot per relationship,
// inherited ones included. The model is held by shared pointer because entity_ is a plain pointer
// to a description.
void ManagedObject::bind(std::shared_ptr<ManagedObjectModel> model, const EntityDescription& entity) {
    model_ = std::move(model);
    entity_ = &entity;
    // The shortcut needs values_ to be empty: resizing a filled list would keep its old values
    // instead of resetting them to none.
    if (entity.defaultsAllNone_ && values_.empty()) {
        values_.resize(entity.attributes().size());  // a new object of an entity without defaults: nothing to copy
    } else if (entity.defaultValues_.size() == entity.attributes().size()) {
        values_ = entity.defaultValues_;  // made once per entity
    } else {
        // The entity has no ready list of defaults that fits its attributes, so each default is
        // converted to its attribute's type here.
        values_.clear();
        values_.reserve(entity.attributes().size());
        for (auto a : entity.attributes()) values_.push_back(attributevalues::normalized(a->type, a->defaultValue));
    }
    relations_.clear();
    relations_.resize(entity.relationships().size());
}

const AttributeDescription& ManagedObject::attributeNamed(std::string_view key) const {
    auto a = entity_ ? entity_->attribute(key) : nullptr;
    if (!a)
        raise("UnknownKeyException",
              "Entity " + (entity_ ? entity_->name() : std::string("?")) + " has no attribute " + std::string(key));
    return *a;
}

// A relationship of the right name but the wrong kind is refused like an unknown one, so callers
// can use the one or the many part of the slot without checking again.
const RelationshipDescription& ManagedObject::relationshipNamed(std::string_view key, bool toMany) const {
    auto r = entity_ ? entity_->relationship(key) : nullptr;
    if (!r || r->toMany != toMany)
        raise("UnknownKeyException", "Entity " + (entity_ ? entity_->name() : std::string("?")) + " has no " +
                                         (toMany ? "to-many" : "to-one") + " relationship " + std::string(key));
    return *r;
}

// MARK: attributes

const Value& ManagedObject::value(std::string_view key) const { return values_[attributeNamed(key).index]; }

void ManagedObject::setValue(std::string_view key, Value value) { setValue(attributeNamed(key), std::move(value)); }

// Stores a value after converting it to the attribute's type, and does nothing when the slot
// already holds it, so an equal write does not mark the record as changed.
void ManagedObject::setValue(const AttributeDescription& a, Value value) {
    // The description must be the very one at that index in this entity; one from another entity
    // could carry a valid index and write to the wrong slot.
    if (!entity_ || a.index >= entity_->attributes().size() || entity_->attributes()[a.index] != &a)
        raise("UnknownKeyException",
              "Entity " + (entity_ ? entity_->name() : std::string("?")) + " has no attribute " + a.name);
    auto& slot = values_[a.index];
    // A value already of the attribute's kind goes in as it is, without a copy. The common cases (a text for a
    // text attribute, none for an empty one) are compared in place and go in as they are: no other value is made.
    std::optional<Value> converted;
    if (value.is_null()) {
        if (slot.is_null()) return;
    } else if (a.type == AttributeType::String && value.is_string()) {
        if (slot.is_string() && slot.get_ref<const std::string&>() == value.get_ref<const std::string&>()) return;
    } else {
        converted = attributevalues::normalized(a.type, std::move(value));
        // The kind must match as well as the value: an equal number held as another kind is still
        // replaced.
        if (slot == *converted && slot.type() == converted->type()) return;
    }
    Value& normalized = converted ? *converted : value;
    if (!a.transient) willChange();
    if (snapshot_) {
        // The saved value is kept for rollback at its first change (it moves there: the new value takes its place).
        auto& kept = snapshot_->values;
        // Only the first change since the snapshot is kept. With "a" saved, setting "b" and then
        // "c" keeps "a"; the second write finds the index already there and lets "b" go.
        if (std::none_of(kept.begin(), kept.end(), [&](const auto& k) { return k.first == a.index; })) {
            kept.emplace_back(a.index, std::move(slot));
            snapshot_->hasValues = true;
        }
    }
    slot = std::move(normalized);
}

// Follows to-one relationships for each part before the last and reads an attribute for the last
// part. For "RelatedLocation.Name" it moves to the related record, then reads Name there. An
// unknown key, a to-many step or an unset relationship gives none instead of raising, unlike
// value().
Value ManagedObject::valueForKeyPath(std::string_view keyPath) const {
    const ManagedObject* object = this;
    std::shared_ptr<ManagedObject> hold;
    std::size_t start = 0;
    while (object) {
        auto dot = keyPath.find('.', start);
        auto key = keyPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (dot == std::string::npos) {
            auto a = object->entity_->attribute(key);
            return a ? object->values_[a->index] : Value();
        }
        auto r = object->entity_->relationship(key);
        if (!r || r->toMany) return nullptr;
        // The slot holds only a weak reference, so hold keeps the record alive while the next part
        // is read from it.
        hold = object->relations_[r->index].one.lock();
        object = hold.get();
        start = dot + 1;
    }
    return nullptr;
}

std::optional<std::string> ManagedObject::stringValue(std::string_view key) const {
    auto& v = value(key);
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

// Converts through the same rules as storing an Integer64, and gives nothing when the outcome is
// not an integer.
std::optional<std::int64_t> ManagedObject::integerValue(std::string_view key) const {
    auto v = attributevalues::normalized(AttributeType::Integer64, value(key));
    if (!v.is_number_integer()) return std::nullopt;
    return v.get<std::int64_t>();
}

// A boolean counts as 1 or 0; a text is not parsed and gives nothing.
std::optional<double> ManagedObject::numberValue(std::string_view key) const {
    auto& v = value(key);
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<bool> ManagedObject::boolValue(std::string_view key) const {
    auto& v = value(key);
    if (v.is_boolean()) return v.get<bool>();
    // Any number other than zero counts as true, so 0.5 is true.
    if (v.is_number()) return v.get<double>() != 0;
    return std::nullopt;
}

std::optional<double> ManagedObject::dateValue(std::string_view key) const {
    auto& v = value(key);
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
}

std::optional<std::string> ManagedObject::dataValue(std::string_view key) const {
    auto& v = value(key);
    if (!v.is_binary()) return std::nullopt;
    return attributevalues::bytesOf(v);
}

void ManagedObject::setDate(std::string_view key, std::optional<double> secondsSince1970) {
    setValue(key, secondsSince1970 ? Value(*secondsSince1970) : Value());
}

void ManagedObject::setData(std::string_view key, std::optional<std::string> bytes) {
    setValue(key, bytes ? attributevalues::binaryOf(*bytes) : Value());
}

// MARK: relationships, public face

std::shared_ptr<ManagedObject> ManagedObject::toOne(std::string_view key) const {
    // Null both when the relationship is unset and when its destination no longer exists.
    return relations_[relationshipNamed(key, false).index].one.lock();
}

void ManagedObject::setToOne(std::string_view key, const std::shared_ptr<ManagedObject>& object) {
    setOne(relationshipNamed(key, false), object);
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::toMany(std::string_view key) const {
    std::vector<std::shared_ptr<ManagedObject>> list;
    for (auto& weak : relations_[relationshipNamed(key, true).index].list())
        if (auto o = weak.lock()) list.push_back(std::move(o));
    return list;
}

std::size_t ManagedObject::toManyCount(std::string_view key) const {
    return relations_[relationshipNamed(key, true).index].size();
}

bool ManagedObject::toManyContains(std::string_view key, const ManagedObject& object) const {
    return relations_[relationshipNamed(key, true).index].contains(&object);
}

void ManagedObject::addToMany(std::string_view key, const std::shared_ptr<ManagedObject>& object) {
    addOne(relationshipNamed(key, true), object);
}

void ManagedObject::addToMany(std::string_view key, const std::vector<std::shared_ptr<ManagedObject>>& objects) {
    auto& r = relationshipNamed(key, true);
    for (auto& o : objects) addOne(r, o);
}

void ManagedObject::removeFromMany(std::string_view key, const std::shared_ptr<ManagedObject>& object) {
    removeOne(relationshipNamed(key, true), object);
}

void ManagedObject::removeFromMany(std::string_view key, const std::vector<std::shared_ptr<ManagedObject>>& objects) {
    auto& r = relationshipNamed(key, true);
    for (auto& o : objects) removeOne(r, o);
}

// Makes the members exactly the given objects, in the given order, ignoring nulls and repeats.
// With members A, B and the list C, B, C: A is removed, C is added after B, and the order then
// becomes C, B.
void ManagedObject::setToMany(std::string_view key, const std::vector<std::shared_ptr<ManagedObject>>& objects) {
    auto& r = relationshipNamed(key, true);
    std::unordered_set<const ManagedObject*> wanted;
    for (auto& o : objects)
        if (o) wanted.insert(o.get());
    // toMany returns a separate list of strong references, so removing members does not disturb
    // the loop.
    for (auto& current : toMany(key))
        if (!wanted.count(current.get())) removeOne(r, current);
    for (auto& o : objects) addOne(r, o);
    // Put the members in the order given.
    auto& slot = relations_[r.index];
    std::vector<std::weak_ptr<ManagedObject>> ordered;
    std::unordered_set<const ManagedObject*> seen;
    for (auto& o : objects)
        if (o && slot.contains(o.get()) && seen.insert(o.get()).second) ordered.push_back(o);
    // list() drops detached entries first, so the comparison sees only current members.
    auto& current = slot.list();
    bool sameOrder =
        ordered.size() == current.size() && std::equal(ordered.begin(), ordered.end(), current.begin(),
                                                       [](auto& a, auto& b) { return a.lock() == b.lock(); });
    // A different order counts as a change by itself, even when no member came or went.
    if (!sameOrder) {
        willChange();
        keepSaved(r.index);
        // Only the order is replaced; the set of members already holds these objects.
        slot.many().many = std::move(ordered);
    }
}

void ManagedObject::checkDestination(const RelationshipDescription& r, const ManagedObject& object) const {
    if (!object.entity_ || !object.entity_->isKindOfEntity(*r.destination))
        raise("InvalidArgumentException", "Relationship " + entity_->name() + "." + r.name + " takes " +
                                              r.destination->name() + " objects, not " +
                                              (object.entity_ ? object.entity_->name() : std::string("unbound")));
}

// MARK: relationships, storage

void ManagedObject::rawSetOne(const RelationshipDescription& r, const std::shared_ptr<ManagedObject>& object) {
    // Goes before the assignment, as in the other raw operations, so that what is kept is the
    // slot's state before the change.
    keepSaved(r.index);
    relations_[r.index].one = object;
}

// Returns the ordered members, first clearing out entries that rawDetach left behind. For A, B, C
// with A detached, the set holds B and C and stale is 1; the call removes A from the list and
// resets the count. With nothing stale the list is returned without a scan, so expired references
// can still be in it and callers must check what they lock.
const std::vector<std::weak_ptr<ManagedObject>>& ManagedObject::RelationSlot::list() const {
    static const std::vector<std::weak_ptr<ManagedObject>> none;
    if (!manyPart) return none;
    auto& part = *manyPart;
    if (part.stale == 0) return part.many;
    std::erase_if(part.many, [&part](const std::weak_ptr<ManagedObject>& w) {
        auto o = w.lock();
        return !o || !part.members.count(o.get());
    });
    part.stale = 0;
    return part.many;
}

void ManagedObject::rawAdd(const RelationshipDescription& r, const std::shared_ptr<ManagedObject>& object) {
    auto& slot = relations_[r.index];
    if (slot.contains(object.get())) return;
    keepSaved(r.index);
    slot.list();  // a member detached earlier and added again must not also keep its old place
    auto& part = slot.many();
    part.members.insert(object.get());
    part.many.push_back(object);
}

// Removes the object from this side only, and does nothing when it is not there. A to-one slot is
// cleared only if it still points at that object, so a newer destination is not lost.
void ManagedObject::rawDetach(const RelationshipDescription& r, const ManagedObject* object) {
    auto& slot = relations_[r.index];
    if (!r.toMany) {
        if (slot.one.lock().get() != object) return;
        keepSaved(r.index);
        slot.one.reset();
        return;
    }
    if (!slot.contains(object)) return;
    keepSaved(r.index);
    auto& part = *slot.manyPart;
    part.members.erase(object);
    // The last entry is popped at once. Any other stays in the list and is counted as stale, which
    // avoids searching and shifting the list on each removal; list() later clears them all in one
    // pass.
    if (!part.many.empty() && part.many.back().lock().get() == object) part.many.pop_back();
    else
        ++part.stale;
}

// Resets the whole slot, members and stale count together. The inverse side is not touched.
void ManagedObject::rawClear(const RelationshipDescription& r) {
    keepSaved(r.index);
    relations_[r.index] = RelationSlot{};
}

// MARK: relationships, inverse upkeep

void ManagedObject::setOne(const RelationshipDescription& r, const std::shared_ptr<ManagedObject>& object) {
    // Held strongly so that the old destination is still there when its inverse is detached below.
    auto old = relations_[r.index].one.lock();
    if (old == object) return;
    // Both steps come before any change, so a refused object leaves the two sides as they were.
    // adopt may also insert this record into the other's context, and willChange needs the owner
    // to report to.
    if (object) checkDestination(r, *object), adopt(object);
    willChange();
    rawSetOne(r, object);
    if (!r.inverse) return;
    if (old) {
        old->willChange();
        old->rawDetach(*r.inverse, this);
    }
    if (object) attachInverse(*object, *r.inverse);
}

// A null object or an existing member is ignored, so repeats neither mark a change nor appear
// twice.
void ManagedObject::addOne(const RelationshipDescription& r, const std::shared_ptr<ManagedObject>& object) {
    if (!object || relations_[r.index].contains(object.get())) return;
    checkDestination(r, *object);
    adopt(object);
    willChange();
    rawAdd(r, object);
    if (r.inverse) attachInverse(*object, *r.inverse);
}

void ManagedObject::removeOne(const RelationshipDescription& r, const std::shared_ptr<ManagedObject>& object) {
    if (!object || !relations_[r.index].contains(object.get())) return;
    willChange();
    rawDetach(r, object.get());
    if (r.inverse) {
        // The other record changes too, so it reports to its own owner before its side is
        // detached.
        object->willChange();
        object->rawDetach(*r.inverse, this);
    }
}

// Sets the target's side of a link whose near side is already stored. It uses the raw operations,
// so the update does not come back to this record. If location L1 holds link K and K is added to
// L2, K is first taken out of L1's list and then pointed at L2.
void ManagedObject::attachInverse(ManagedObject& target, const RelationshipDescription& inverse) {
    // Needs a record owned by a shared pointer, which create() provides.
    auto self = std::static_pointer_cast<ManagedObject>(shared_from_this());
    if (inverse.toMany) {
        if (target.relations_[inverse.index].contains(this)) return;
        target.willChange();
        target.rawAdd(inverse, self);
        return;
    }
    auto previous = target.relations_[inverse.index].one.lock();
    if (previous.get() == this) return;
    // inverse.inverse is the relationship on the previous owner's side; without it there is no
    // list or slot there to correct.
    if (previous && inverse.inverse) {
        // The target leaves its previous owner (one-to-many and one-to-one alike).
        previous->willChange();
        previous->rawDetach(*inverse.inverse, &target);
    }
    target.willChange();
    target.rawSetOne(inverse, self);
}

// Brings two records into one context before they are linked. If only one is in a context, the
// other is inserted there; two different live contexts raise.
void ManagedObject::adopt(const std::shared_ptr<ManagedObject>& other) {
    if (owner_ == other->owner_) return;  // the same context, or both outside any
    auto mine = context_.lock();
    auto theirs = other->context_.lock();
    // Also covers owners that differ while neither context can be locked: both are null, so there
    // is nothing to join.
    if (mine == theirs) return;
    if (mine && !theirs) {
        mine->insertObject(other);
    } else if (!mine && theirs) {
        theirs->insertObject(std::static_pointer_cast<ManagedObject>(shared_from_this()));
    } else {
        raise("InvalidArgumentException", "Illegal relationship between objects in different contexts");
    }
}

// A record without an owner reports to no one, so it can be filled in before it is inserted.
void ManagedObject::willChange() {
    if (owner_) owner_->noteChange(*this);
}

}  // namespace platform
