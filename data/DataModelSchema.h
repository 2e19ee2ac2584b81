#pragma once
#include <string>
#include <vector>

// The application store's model "DataModel" as plain data: every entity with its attributes and
// relationships. `DataModel` builds the store model from this table; tests read it to check the names.
namespace datamodel {

enum class AttributeType { Text, Integer, Float, Double, Boolean, Date, Bytes, Transformable };

struct AttributeSpec {
    std::string name;
    AttributeType type;
    // Kept outside the SQLite file: the value lives in the secret store (see User).
    bool transient = false;
};

struct RelationshipSpec {
    std::string name;
    std::string destination;
    bool toMany;
    std::string inverse;  // empty: a one-sided link that nothing follows back
    // The destinations belong to the source: they are deleted with it (the store's Cascade rule). Not part of
    // the file's layout, so it may change without a migration.
    bool owned = false;
};

struct EntitySpec {
    std::string name;
    std::vector<AttributeSpec> attributes;
    std::vector<RelationshipSpec> relationships;
    // Its records come from a person's log-in and loads (not from the configuration, the content, the read marks or
    // the picture cache, which belong to the device): none stays once the last person has logged out.
    bool personal = false;
};

const std::vector<EntitySpec>& entities();
const EntitySpec* entity(const std::string& name);
// The names of the entities marked personal, in the table's order.
std::vector<std::string> personalEntityNames();

}  // namespace datamodel
