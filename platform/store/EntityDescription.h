#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/store/NameIndex.h"

namespace platform {

class ManagedObject;
class ManagedObjectModel;

// Attribute types and how their values are held (as platform::Value):
//   String text; Integer16/32/64 whole numbers; Float/Double numbers; Boolean bool; Date seconds since 1970
//   (a number); Binary bytes (a binary Value); Transformable any Value (lists, dictionaries), kept exactly.
enum class AttributeType {
    String,
    Integer16,
    Integer32,
    Integer64,
    Float,
    Double,
    Boolean,
    Date,
    Binary,
    Transformable
};

const char* attributeTypeName(AttributeType type);

struct AttributeOptions {
    bool optional = true;
    Value defaultValue = nullptr;  // given to new objects, and to existing rows when a migration adds the column
    bool transient = false;        // kept in memory only: never stored, never tracked as a change
};

struct AttributeDescription {
    std::string name;
    AttributeType type = AttributeType::String;
    bool optional = true;
    Value defaultValue = nullptr;
    bool transient = false;
    std::size_t index = 0;  // slot in every object of the entity and its sub-entities
};

// What deleting the source object does to the destination objects of a relationship. In every case the
// deleted object leaves the relationships it was in at once (NoAction behaves like Nullify for that reason).
enum class DeleteRule { Nullify, Cascade, Deny, NoAction };

struct RelationshipOptions {
    DeleteRule deleteRule = DeleteRule::Nullify;
    bool optional = true;
};

struct RelationshipDescription {
    std::string name;
    std::string destinationName;
    std::string inverseName;  // empty: no inverse
    bool toMany = false;
    DeleteRule deleteRule = DeleteRule::Nullify;
    bool optional = true;
    std::size_t index = 0;                                 // slot in every object of the entity and its sub-entities
    const class EntityDescription* entity = nullptr;       // the entity that declares it (set by the model)
    const class EntityDescription* destination = nullptr;  // resolved by the model
    const RelationshipDescription* inverse = nullptr;      // resolved by the model
};

// One entity of a model: its own attributes and relationships, those inherited from its parent, and the
// managed-object class that stands for its records. Declared through the builder operations, then frozen
// when the model is finalised:
//   model->addEntity("Link").addAttribute("Page", AttributeType::String)
//                           .addToOne("RelatedLocation", "Location", "Links");
class EntityDescription : public Object {
public:
    using Factory = std::function<std::shared_ptr<ManagedObject>()>;

    const std::string& name() const { return name_; }
    const std::string& parentName() const { return parentName_; }
    const EntityDescription* parent() const { return parent_; }
    const std::vector<const EntityDescription*>& subentities() const { return subentities_; }
    bool isAbstract() const { return abstract_; }
    // This entity or one of its descendants.
    bool isKindOfEntity(const EntityDescription& other) const;

    // Builder operations (before the model is finalised); each answers the entity for chaining.
    EntityDescription& addAttribute(const std::string& name, AttributeType type, AttributeOptions options = {});
    EntityDescription& addToOne(const std::string& name, const std::string& destination,
                                const std::string& inverse = "", RelationshipOptions options = {});
    EntityDescription& addToMany(const std::string& name, const std::string& destination,
                                 const std::string& inverse = "", RelationshipOptions options = {});
    EntityDescription& setAbstract(bool abstract);
    // The class registered in ClassRegistry under this name makes the records (default: the entity's name);
    // a name that is not registered, or not a managed object, gives plain ManagedObject records.
    EntityDescription& setManagedObjectClassName(const std::string& className);
    // An explicit factory wins over the class name.
    EntityDescription& setFactory(Factory factory);
    const std::string& managedObjectClassName() const { return className_; }

    // All attributes and relationships, inherited ones first, in declaration order.
    const std::vector<const AttributeDescription*>& attributes() const { return allAttributes_; }
    const std::vector<const RelationshipDescription*>& relationships() const { return allRelationships_; }
    // Only those this entity declares itself.
    const std::vector<std::unique_ptr<AttributeDescription>>& ownAttributes() const { return attributes_; }
    const std::vector<std::unique_ptr<RelationshipDescription>>& ownRelationships() const { return relationships_; }

    // By name: a name given as a literal or a view is looked up as it is, without a text made for it.
    const AttributeDescription* attribute(std::string_view name) const { return attributesByName_.find(name); }
    const RelationshipDescription* relationship(std::string_view name) const { return relationshipsByName_.find(name); }
    bool hasProperty(std::string_view name) const { return attribute(name) || relationship(name); }

    // A new record object of this entity's class (not yet bound to the entity).
    std::shared_ptr<ManagedObject> makeObject() const;

private:
    friend class ManagedObjectModel;
    friend class ManagedObject;
    EntityDescription(std::string name, std::string parentName)
        : name_(std::move(name)), parentName_(std::move(parentName)), className_(name_) {}
    void checkMutable() const;

    std::string name_;
    std::string parentName_;
    std::string className_;
    Factory factory_;
    bool abstract_ = false;
    bool finalized_ = false;
    const EntityDescription* parent_ = nullptr;
    std::vector<const EntityDescription*> subentities_;
    std::vector<std::unique_ptr<AttributeDescription>> attributes_;
    std::vector<std::unique_ptr<RelationshipDescription>> relationships_;
    std::vector<const AttributeDescription*> allAttributes_;
    std::vector<Value> defaultValues_;  // a new object's values: each attribute's default, of its type
    bool defaultsAllNone_ = false;      // no attribute has a default: a new object's values are all none
    std::vector<const RelationshipDescription*> allRelationships_;
    // Properties by name: record classes look a property up by its name at every read and write.
    NameIndex<AttributeDescription> attributesByName_;
    NameIndex<RelationshipDescription> relationshipsByName_;
};

}  // namespace platform
