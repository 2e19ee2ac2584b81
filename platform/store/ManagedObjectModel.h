#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/store/EntityDescription.h"

namespace platform {

// A store model declared in C++ ("DataModel"): its entities with attributes, relationships and inheritance.
// The model is finalised (inheritance, destinations and inverses resolved, checked, frozen) on first use by a
// coordinator, a context or newObject; a model error (unknown destination, mismatched inverse ...) raises
// platform::Exception then, since it is a programming error.
class ManagedObjectModel : public Object {
public:
    static std::shared_ptr<ManagedObjectModel> create(std::string name);

    const std::string& name() const { return name_; }

    // Declares an entity; `parent` names the entity it inherits from (declared before or after).
    EntityDescription& addEntity(const std::string& name, const std::string& parent = "");

    void finalize();
    bool isFinalized() const { return finalized_; }

    // Null when the model has no such entity.
    const EntityDescription* entity(std::string_view name) const { return entitiesByName_.find(name); }
    // Every entity, ordered by name.
    std::vector<const EntityDescription*> entities() const;

    // A digest of everything that shapes the file (entities, stored attributes and their types,
    // relationships); equal models give equal hashes across runs.
    std::string versionHash();

    // A new object of the entity that belongs to no context (awakeFromInsert has run). Null for an
    // unknown or abstract entity.
    std::shared_ptr<ManagedObject> newObject(const std::string& entityName);

private:
    explicit ManagedObjectModel(std::string name) : name_(std::move(name)) {}
    void finalizeEntity(EntityDescription& entity, std::vector<const EntityDescription*>& path);

    std::string name_;
    bool finalized_ = false;
    std::map<std::string, std::shared_ptr<EntityDescription>> entities_;
    NameIndex<EntityDescription> entitiesByName_;  // the same entities, for look-ups by name
};

}  // namespace platform
