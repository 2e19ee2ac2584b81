/*
 * Builds a schema of entities from declarations, then freezes it, and makes new objects from the
 * result. Entities are added by name first, and references between them stay plain names until
 * finalize turns them into pointers, spreads inherited properties downwards and checks that
 * inverses agree. A broken declaration raises an InvalidModelException. Asking for the version
 * hash or a new object finalizes the model on demand, after which no entity can be added.
 */
#include "platform/store/ManagedObjectModel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/foundation/Exception.h"
#include "platform/store/AttributeValues.h"
#include "platform/store/ManagedObject.h"

namespace platform {

namespace {
[[noreturn]] void modelError(const std::string& message) { raise("InvalidModelException", message); }

// Names become table and column names: plain identifiers only, starting with a letter.
bool isPlainIdentifier(const std::string& name, bool letterFirst) {
    if (name.empty()) return false;
    // The cast matters because isalpha is undefined for negative char values.
    if (letterFirst && !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}
}  // namespace

std::shared_ptr<ManagedObjectModel> ManagedObjectModel::create(std::string name) {
    // The model is held by a shared_ptr from the start, which newObject needs for
    // shared_from_this.
    return std::shared_ptr<ManagedObjectModel>(new ManagedObjectModel(std::move(name)));
}

// The parent's name is not looked up here, so a child may be declared before its parent. The
// returned reference stays valid as more entities are added, because each entity has its own heap
// allocation.
EntityDescription& ManagedObjectModel::addEntity(const std::string& name, const std::string& parent) {
    if (finalized_) modelError("Model " + name_ + " cannot change once it is in use");
    if (!isPlainIdentifier(name, true)) modelError("Entity name is not a plain identifier: " + name);
    if (entities_.count(name)) modelError("Entity declared twice: " + name);
    auto entity = std::shared_ptr<EntityDescription>(new EntityDescription(name, parent));
    auto& ref = *entity;
    entities_.emplace(name, std::move(entity));
    entitiesByName_.emplace(ref.name(), &ref);
    return ref;
}

void ManagedObjectModel::finalize() {
    if (finalized_) return;
    // Every parent link is set before any entity is finalized, since finalizeEntity climbs those
    // links in whatever order entities come.
    for (auto& [name, entity] : entities_) {
        if (!entity->parentName_.empty()) {
            auto parent = entities_.find(entity->parentName_);
            if (parent == entities_.end())
                modelError("Entity " + name + " has an unknown parent " + entity->parentName_);
            entity->parent_ = parent->second.get();
            parent->second->subentities_.push_back(entity.get());
        }
    }
    for (auto& [name, entity] : entities_) {
        std::vector<const EntityDescription*> path;
        finalizeEntity(*entity, path);
    }
    // Destinations and inverses, once every entity knows its inherited properties.
    for (auto& [name, entity] : entities_) {
        for (auto& r : entity->relationships_) {
            auto destination = entities_.find(r->destinationName);
            if (destination == entities_.end())
                modelError("Relationship " + name + "." + r->name + " has an unknown destination " +
                           r->destinationName);
            r->destination = destination->second.get();
            if (r->inverseName.empty()) continue;
            r->inverse = r->destination->relationship(r->inverseName);
            if (!r->inverse)
                modelError("Relationship " + name + "." + r->name + " has an unknown inverse " + r->inverseName);
            // The inverse must name this relationship back, and its destination must be this
            // entity or an ancestor. If Employee.department has the inverse Department.staff, then
            // staff must name department as its inverse and lead to Employee or a parent of it.
            // That destination is looked up by name because this pass may not have set its pointer
            // yet.
            if (r->inverse->inverseName != r->name ||
                !entity->isKindOfEntity(*entities_.at(r->inverse->destinationName)))
                modelError("Relationships " + name + "." + r->name + " and " + r->destinationName + "." +
                           r->inverseName + " are not each other's inverse");
        }
    }
    finalized_ = true;
}

// Finalizes the parent first, then copies its property lists and appends the entity's own. The
// path holds the entities still in progress: if A has parent B and B has parent A, the path is A,
// B when A comes up again, and that raises.
void ManagedObjectModel::finalizeEntity(EntityDescription& entity, std::vector<const EntityDescription*>& path) {
    // A parent may already have been done through one of its children.
    if (entity.finalized_) return;
    if (std::find(path.begin(), path.end(), &entity) != path.end())
        modelError("Entity inheritance loops at " + entity.name_);
    path.push_back(&entity);
    if (entity.parent_) {
        auto& parent = *entities_.at(entity.parent_->name_);
        finalizeEntity(parent, path);
        entity.allAttributes_ = parent.allAttributes_;
        entity.allRelationships_ = parent.allRelationships_;
    }
    for (auto& a : entity.attributes_) {
        // Inherited attributes keep their places in every descendant: with two inherited ones at 0
        // and 1, the first own attribute gets 2.
        a->index = entity.allAttributes_.size();
        entity.allAttributes_.push_back(a.get());
    }
    for (auto& r : entity.relationships_) {
        r->index = entity.allRelationships_.size();
        // Inherited relationships keep pointing to the entity that declares them.
        r->entity = &entity;
        entity.allRelationships_.push_back(r.get());
    }
    for (auto a : entity.allAttributes_) {
        if (!isPlainIdentifier(a->name, false) || a->name[0] == '_')
            modelError("Attribute name is not a plain identifier: " + entity.name_ + "." + a->name);
        // The list includes inherited attributes, so redeclaring a parent's attribute raises too.
        if (!entity.attributesByName_.emplace(a->name, a))
            modelError("Property declared twice: " + entity.name_ + "." + a->name);
    }
    for (auto r : entity.allRelationships_) {
        if (!isPlainIdentifier(r->name, false) || r->name[0] == '_')
            modelError("Relationship name is not a plain identifier: " + entity.name_ + "." + r->name);
        // Attributes and relationships share one set of names, though they are kept in two maps.
        if (entity.attributesByName_.count(r->name) || !entity.relationshipsByName_.emplace(r->name, r))
            modelError("Property declared twice: " + entity.name_ + "." + r->name);
    }
    entity.defaultValues_.clear();
    entity.defaultValues_.reserve(entity.allAttributes_.size());
    // Defaults follow the order of allAttributes_, so an attribute's index also finds its default.
    for (auto a : entity.allAttributes_)
        entity.defaultValues_.push_back(attributevalues::normalized(a->type, a->defaultValue));
    // Also true for an entity without attributes.
    entity.defaultsAllNone_ =
        std::all_of(entity.defaultValues_.begin(), entity.defaultValues_.end(), [](auto& v) { return v.is_null(); });
    entity.finalized_ = true;
    path.pop_back();
}

std::vector<const EntityDescription*> ManagedObjectModel::entities() const {
    std::vector<const EntityDescription*> list;
    for (auto& [name, entity] : entities_) list.push_back(entity.get());
    return list;
}

// Hashes a text of the entities, their parents and their properties, inherited ones included. A
// to-many relationship tags leading to Tag adds "M:tags>Tag;". Defaults, inverses and abstractness
// are left out, so changing them keeps the hash, while reordering properties changes it.
std::string ManagedObjectModel::versionHash() {
    finalize();
    std::string canonical;
    for (auto& [name, entity] : entities_) {
        canonical += "E:" + name + "<" + entity->parentName_ + ";";
        for (auto a : entity->allAttributes_) {
            // Adding or removing a transient attribute leaves the hash as it was.
            if (a->transient) continue;
            canonical += "A:" + a->name + ":" + attributeTypeName(a->type) + ";";
        }
        for (auto r : entity->allRelationships_)
            canonical += std::string(r->toMany ? "M:" : "O:") + r->name + ">" + r->destinationName + ";";
    }
    // FNV-1a, 64 bits: stable across runs and builds.
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : canonical) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen zero-padded hex digits and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Returns null for an unknown or abstract entity. The object belongs to no context yet.
std::shared_ptr<ManagedObject> ManagedObjectModel::newObject(const std::string& entityName) {
    finalize();
    auto description = entity(entityName);
    if (!description || description->isAbstract()) return nullptr;
    auto object = description->makeObject();
    object->bind(std::static_pointer_cast<ManagedObjectModel>(shared_from_this()), *description);
    object->objectID_ = ObjectID::makeTemporary(entityName);
    // Runs last, once the object has its entity and temporary identifier.
    object->awakeFromInsert();
    return object;
}

}  // namespace platform
