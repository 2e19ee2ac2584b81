/*
 * Collects the declarations of one entity through chained calls and makes the record objects for
 * it. The builder operations refuse to run once the entity is finalized, and they store a
 * relationship's destination and inverse as names only, leaving the pointers and slot indexes for
 * the model to fill in. Record making falls back from the explicit factory to the registered class
 * to a plain record, and what it returns must still be bound to the entity.
 */
#include "platform/store/EntityDescription.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Exception.h"
#include "platform/store/ManagedObject.h"

namespace platform {

const char* attributeTypeName(AttributeType type) {
    switch (type) {
        case AttributeType::String: return "String";
        case AttributeType::Integer16: return "Integer16";
        case AttributeType::Integer32: return "Integer32";
        case AttributeType::Integer64: return "Integer64";
        case AttributeType::Float: return "Float";
        case AttributeType::Double: return "Double";
        case AttributeType::Boolean: return "Boolean";
        case AttributeType::Date: return "Date";
        case AttributeType::Binary: return "Binary";
        case AttributeType::Transformable: return "Transformable";
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // here when a new type is added.
    return "?";
}

// Climbs the parent chain comparing addresses, so an entity of the same name in another model does
// not match. While parent_ is null, an entity matches only itself.
bool EntityDescription::isKindOfEntity(const EntityDescription& other) const {
    for (auto e = this; e; e = e->parent_)
        if (e == &other) return true;
    return false;
}

// Called before a builder operation modifies anything, so a refused call leaves the entity as it
// was.
void EntityDescription::checkMutable() const {
    if (finalized_)
        raise("InternalInconsistencyException", "Entity " + name_ + " cannot change once its model is in use");
}

EntityDescription& EntityDescription::addAttribute(const std::string& name, AttributeType type,
                                                   AttributeOptions options) {
    checkMutable();
    auto attribute = std::make_unique<AttributeDescription>();
    attribute->name = name;
    attribute->type = type;
    attribute->optional = options.optional;
    // Stored as given, without conversion to the attribute's type; ManagedObject::bind normalizes
    // it when the entity has no ready list of defaults.
    attribute->defaultValue = std::move(options.defaultValue);
    attribute->transient = options.transient;
    attributes_.push_back(std::move(attribute));
    return *this;
}

EntityDescription& EntityDescription::addToOne(const std::string& name, const std::string& destination,
                                               const std::string& inverse, RelationshipOptions options) {
    checkMutable();
    auto r = std::make_unique<RelationshipDescription>();
    r->name = name;
    r->destinationName = destination;
    r->inverseName = inverse;
    r->toMany = false;
    r->deleteRule = options.deleteRule;
    r->optional = options.optional;
    relationships_.push_back(std::move(r));
    return *this;
}

EntityDescription& EntityDescription::addToMany(const std::string& name, const std::string& destination,
                                                const std::string& inverse, RelationshipOptions options) {
    addToOne(name, destination, inverse, options);
    // addToOne has made the frozen check and appended the description, so the last entry is the
    // one to switch to to-many.
    relationships_.back()->toMany = true;
    return *this;
}

EntityDescription& EntityDescription::setAbstract(bool abstract) {
    checkMutable();
    abstract_ = abstract;
    return *this;
}

EntityDescription& EntityDescription::setManagedObjectClassName(const std::string& className) {
    checkMutable();
    className_ = className;
    return *this;
}

EntityDescription& EntityDescription::setFactory(Factory factory) {
    checkMutable();
    factory_ = std::move(factory);
    return *this;
}

// A factory that answers null, or a registered one whose object is not a ManagedObject, falls
// through to the next choice, so the result is never null.
std::shared_ptr<ManagedObject> EntityDescription::makeObject() const {
    if (factory_) {
        if (auto made = factory_()) return made;
    }
    // One look-up of the registry (under its lock) per object.
    if (auto factory = ClassRegistry::shared().factory(className_)) {
        if (auto made = as<ManagedObject>(factory())) return made;
    }
    return ManagedObject::create();
}

}  // namespace platform
