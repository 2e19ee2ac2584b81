/*
 * Turns the entity table of DataModelSchema into the store's object model. One pass over the table
 * adds an entity, its attributes and its relationships, then attaches the factory that makes its
 * C++ record. Table and factories are joined by the entity name alone, so a new entity needs both
 * a table row and a factory entry. The model is finalized once the whole table is in.
 */
#include "data/DataModel.h"

#include <functional>
#include <map>

#include "data/AppData.h"
#include "data/Balance.h"
#include "data/BalanceDetail.h"
#include "data/BalanceDetailRow.h"
#include "data/Cache.h"
#include "data/Configuration.h"
#include "data/DataModelSchema.h"
#include "data/DataPoint.h"
#include "data/GraphDataGroup.h"
#include "data/Info.h"
#include "data/Invoice.h"
#include "data/Link.h"
#include "data/Location.h"
#include "data/News.h"
#include "data/Payment.h"
#include "data/Product.h"
#include "data/ProductQuota.h"
#include "data/Quota.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/Exception.h"

namespace {

using Factory = platform::EntityDescription::Factory;

// The cast to the common base gives every record class the one return type that Factory expects,
// though each create() returns its own type.
template <class T>
Factory factory() {
    return [] { return std::static_pointer_cast<platform::ManagedObject>(T::create()); };
}

// Keys must equal the table's entity names letter for letter; create() raises for a table entity
// that has no entry here.
const std::map<std::string, Factory>& recordClasses() {
    static const std::map<std::string, Factory> classes = {
        {"AppData", factory<AppData>()},
        {"Configuration", factory<Configuration>()},
        {"Location", factory<Location>()},
        {"Link", factory<Link>()},
        {"Cache", factory<Cache>()},
        {"News", factory<News>()},
        {"Subscription", factory<Subscription>()},
        {"Info", factory<Info>()},
        {"User", factory<User>()},
        {"Balance", factory<Balance>()},
        {"BalanceDetail", factory<BalanceDetail>()},
        {"BalanceDetailRow", factory<BalanceDetailRow>()},
        {"Quota", factory<Quota>()},
        {"Product", factory<Product>()},
        {"ProductQuota", factory<ProductQuota>()},
        {"Invoice", factory<Invoice>()},
        {"Payment", factory<Payment>()},
        {"GraphDataGroup", factory<GraphDataGroup>()},
        {"DataPoint", factory<DataPoint>()},
    };
    return classes;
}

platform::AttributeType storeType(datamodel::AttributeType type) {
    using T = datamodel::AttributeType;
    // With no default label, a compiler can warn when a new attribute type lacks a case.
    switch (type) {
        case T::Text: return platform::AttributeType::String;
        case T::Integer: return platform::AttributeType::Integer64;
        case T::Float: return platform::AttributeType::Float;
        case T::Double: return platform::AttributeType::Double;
        case T::Boolean: return platform::AttributeType::Boolean;
        case T::Date: return platform::AttributeType::Date;
        case T::Bytes: return platform::AttributeType::Binary;
        case T::Transformable: return platform::AttributeType::Transformable;
    }
    // Reached only by a value outside the listed enumerators, which is then stored as a string.
    return platform::AttributeType::String;
}

}  // namespace

std::shared_ptr<platform::ManagedObjectModel> DataModel::create() {
    auto model = platform::ManagedObjectModel::create(kName);
    for (auto& spec : datamodel::entities()) {
        auto& entity = model->addEntity(spec.name);
        for (auto& attribute : spec.attributes) {
            platform::AttributeOptions options;
            options.transient = attribute.transient;
            entity.addAttribute(attribute.name, storeType(attribute.type), options);
        }
        for (auto& relationship : spec.relationships) {
            platform::RelationshipOptions options;
            // Only the owning side cascades: deleting a Location takes its Links along, while
            // RelatedLocation on Link keeps the default rule.
            if (relationship.owned) options.deleteRule = platform::DeleteRule::Cascade;
            if (relationship.toMany)
                entity.addToMany(relationship.name, relationship.destination, relationship.inverse, options);
            else
                entity.addToOne(relationship.name, relationship.destination, relationship.inverse, options);
        }
        auto recordClass = recordClasses().find(spec.name);
        if (recordClass == recordClasses().end())
            platform::raise("InternalInconsistencyException", "No record class for entity " + spec.name);
        entity.setFactory(recordClass->second);
    }
    // Must follow the loop, because relationships name their destinations ahead of time: AppData
    // refers to Configuration before that entity is added.
    model->finalize();
    return model;
}
