/*
 * Builds the schema the store tests run on and gives them a fixture that opens an SQLite file with
 * it. A model goes from makeModel into openContext, which attaches the file through a new
 * coordinator and returns a context; fetch and strings then turn a query on that context into
 * plain values to compare. Since openContext uses the same path on each call within a test, a test
 * can write through one context and read back through another, or open the file again with a model
 * of another shape. Failures to open or fetch are recorded without ending the test, so the helpers
 * still return something.
 */
#pragma once
#include <memory>
#include <string>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "tests/support/PlatformTest.h"

namespace storetest {

using platform::AttributeType;
using platform::DeleteRule;

// A small model shaped like the application's: a one-to-many with cascade, a many-to-many, a one-to-one,
// typed attributes, and an inheritance chain with a transient attribute.
inline std::shared_ptr<platform::ManagedObjectModel> makeModel(bool withLatestAdditions = true) {
    auto model = platform::ManagedObjectModel::create("TestModel");
    // A relationship gives its own key, the destination entity and the key over there that points
    // back. The two sides are declared apart and must agree: Content names RelatedAppData, and
    // Location's RelatedAppData names Content. A destination may be named before its entity is
    // added, as Location is here.
    model->addEntity("AppData").addToMany("Content", "Location", "RelatedAppData");
    model->addEntity("Location")
        .addAttribute("Page", AttributeType::String)
        .addAttribute("Position", AttributeType::String)
        .addToMany("Links", "Link", "RelatedLocation", {.deleteRule = DeleteRule::Cascade})
        .addToOne("RelatedAppData", "AppData", "Content");
    model->addEntity("Link")
        .addAttribute("Priority", AttributeType::String)
        .addAttribute("Title", AttributeType::String)
        .addAttribute("NativeSortOrder", AttributeType::Integer32)
        .addToOne("RelatedLocation", "Location", "Links");
    // Kept as a reference because nickname is added at the end, after more entities have joined
    // the model; the reference has to stay valid while the model grows.
    auto& subscription = model->addEntity("Subscription")
                             .addAttribute("msisdn", AttributeType::String)
                             .addAttribute("orderNumber", AttributeType::Integer32)
                             .addAttribute("productsLoaded", AttributeType::Boolean, {.defaultValue = false})
                             .addAttribute("staticQuotas", AttributeType::Transformable)
                             .addToMany("userAccounts", "User", "subscriptions")
                             .addToMany("products", "Product", "subscription", {.deleteRule = DeleteRule::Cascade});
    model->addEntity("User")
        .addAttribute("userName", AttributeType::String)
        .addAttribute("role", AttributeType::String)
        .addAttribute("expirationDate", AttributeType::Date)
        .addToMany("subscriptions", "Subscription", "userAccounts");
    // active is text here, unlike the Boolean productsLoaded, so tests must give it a string.
    // RelatedQuota and RelatedProduct are both to-one, which makes this pair the one-to-one.
    model->addEntity("Product")
        .addAttribute("ID", AttributeType::String)
        .addAttribute("active", AttributeType::String)
        .addAttribute("type", AttributeType::String)
        .addAttribute("sortIndex", AttributeType::Integer32)
        .addToOne("subscription", "Subscription", "products")
        .addToOne("RelatedQuota", "Quota", "RelatedProduct");
    model->addEntity("Quota")
        .addAttribute("Category", AttributeType::String)
        .addAttribute("Limit", AttributeType::Double)
        .addToOne("RelatedProduct", "Product", "RelatedQuota");
    model->addEntity("Cache").addAttribute("Name", AttributeType::String).addAttribute("Data", AttributeType::Binary);
    model->addEntity("BaseEntity")
        .setAbstract(true)
        .addAttribute("id_", AttributeType::Double)
        .addAttribute("tag", AttributeType::Transformable, {.transient = true});
    // The second argument names the parent, so QLocation and QLink reach id_ and tag through
    // OrderedEntity and its abstract parent.
    model->addEntity("OrderedEntity", "BaseEntity")
        .addAttribute("orderID", AttributeType::Integer64, {.defaultValue = 0});
    // Deny here and Cascade on Location's Links put two delete rules on the same shape of
    // relationship.
    model->addEntity("QLocation", "OrderedEntity")
        .addAttribute("page", AttributeType::String)
        .addToMany("qxlink", "QLink", "location", {.deleteRule = DeleteRule::Deny});
    model->addEntity("QLink", "OrderedEntity")
        .addAttribute("title", AttributeType::String)
        .addToOne("location", "QLocation", "qxlink");
    // Passing false leaves out one attribute on an existing entity and one whole entity, so a test
    // can have two differing models for the same file.
    if (withLatestAdditions) {
        subscription.addAttribute("nickname", AttributeType::String);
        model->addEntity("News").addAttribute("newsHash", AttributeType::Integer64);
    }
    return model;
}

// A fixture with a store file in the test's data home and helpers to open it again.
class StoreTest : public testsupport::PlatformTest {
protected:
    std::filesystem::path storePath() const { return home() / "Documents" / "Test.sqlite"; }

    std::shared_ptr<platform::ManagedObjectContext> openContext(
        std::shared_ptr<platform::ManagedObjectModel> model = makeModel(), platform::StoreOptions options = {}) {
        // Does nothing when the folder is already there, so opening the store a second time passes
        // through here as well.
        std::filesystem::create_directories(storePath().parent_path());
        auto coordinator = platform::PersistentStoreCoordinator::create(std::move(model));
        platform::StoreError error;
        EXPECT_TRUE(coordinator->addSQLiteStore(storePath(), &error, options)) << error.description();
        return platform::ManagedObjectContext::create(coordinator);
    }

    std::vector<std::shared_ptr<platform::ManagedObject>> fetch(platform::ManagedObjectContext& context,
                                                                const std::string& entity,
                                                                platform::Predicate::Ptr predicate = nullptr) {
        platform::FetchRequest request(entity);
        request.setPredicate(std::move(predicate));
        platform::StoreError error;
        auto found = context.executeFetchRequest(request, &error);
        // The error code is checked and not the result, because an empty list is a valid answer.
        EXPECT_EQ(error.code, 0) << error.description();
        return found;
    }

    static std::vector<std::string> strings(const std::vector<std::shared_ptr<platform::ManagedObject>>& objects,
                                            const std::string& key) {
        std::vector<std::string> out;
        // An object without a value still yields an entry, so the output keeps the length and
        // order of the input.
        for (auto& o : objects) out.push_back(o->stringValue(key).value_or("<none>"));
        return out;
    }
};

}  // namespace storetest
