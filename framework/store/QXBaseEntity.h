#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Predicate.h"

// Base of the framework's stored entities: an identifier and a free in-memory tag.
class QXBaseEntity : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "QXBaseEntity";
    static constexpr const char* kIdKey = "id_";
    static constexpr const char* kTagKey = "tag";
    static constexpr const char* kExceptionName = "QuarvoStoreException";
    static constexpr const char* kOverrideMessage = "Override insertWithDictionary in subclass!";

    std::optional<double> id_() const { return numberValue(kIdKey); }
    void setId_(std::optional<double> id) { setValue(kIdKey, id ? platform::Value(*id) : platform::Value()); }
    // Kept in memory only (a banner link keeps its measured height and picture address here).
    const platform::Value& tag() const { return value(kTagKey); }
    void setTag(platform::Value tag) { setValue(kTagKey, std::move(tag)); }

    // Offered for subclasses that import from their own containers; none does.
    [[noreturn]] static void insertObjectsWithDataContainer();

protected:
    QXBaseEntity() = default;
};

// The class operations of an entity class on the shared framework context, by the class's entity name:
//   class QXLocation : public QXEntity<QXLocation, QXBaseOrderedEntity> { ... };
//   QXLocation::countOfObjects();
template <class Self, class Base>
class QXEntity : public Base {
public:
    using Ptr = std::shared_ptr<Self>;

    static std::string entityName() { return Self::kEntityName; }
    static void clear() { NSManagedObjectContext_QXUtils::clearEntity(*context(), entityName()); }
    static Ptr insertObject() {
        return cast(NSManagedObjectContext_QXUtils::insertObjectForEntity(*context(), entityName()));
    }
    static Ptr createTransientObject() {
        return cast(NSManagedObjectContext_QXUtils::createTransientObject(entityName()));
    }
    static Ptr insertObjectForPredicate(const platform::Predicate::Ptr& predicate) {
        return cast(NSManagedObjectContext_QXUtils::insertObjectForPredicate(*context(), predicate, entityName()));
    }
    static std::size_t countOfObjects() { return countOfObjectsForPredicate(nullptr); }
    static std::size_t countOfObjectsForPredicate(const platform::Predicate::Ptr& predicate) {
        return NSManagedObjectContext_QXUtils::countOfObjectsInEntity(*context(), entityName(), predicate);
    }
    // In the store's own order (insertion order).
    static std::vector<Ptr> allObjects() { return objectsForPredicate(nullptr); }
    static std::vector<Ptr> objectsForPredicate(const platform::Predicate::Ptr& predicate,
                                                const std::vector<platform::SortDescriptor>& sort = {}) {
        std::vector<Ptr> typed;
        for (auto& object :
             NSManagedObjectContext_QXUtils::objectsFromEntity(*context(), entityName(), predicate, sort))
            if (auto t = cast(object)) typed.push_back(std::move(t));
        return typed;
    }

protected:
    QXEntity() = default;

private:
    static NSManagedObjectContext_QXUtils::ContextPtr context() {
        return NSManagedObjectContext_QXUtils::quarvoSharedContext();
    }
    static Ptr cast(const NSManagedObjectContext_QXUtils::ObjectPtr& object) {
        return std::dynamic_pointer_cast<Self>(object);
    }
};
