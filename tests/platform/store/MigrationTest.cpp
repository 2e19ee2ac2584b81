#include <fstream>

#include "platform/foundation/Exception.h"
#include "platform/foundation/Paths.h"
#include "tests/platform/store/StoreTestModel.h"

using namespace platform;
using storetest::makeModel;

namespace {

class MigrationTest : public storetest::StoreTest {};

TEST_F(MigrationTest, OlderFileOpensWithNewerModelAndKeepsItsRows) {
    {
        auto context = openContext(makeModel(false));
        auto sub = context->insertNewObject("Subscription");
        sub->setValue("msisdn", "0611");
        auto user = context->insertNewObject("User");
        user->setValue("userName", "alice");
        sub->addToMany("userAccounts", user);
        ASSERT_TRUE(context->save());
    }
    auto context = openContext(makeModel(true));
    auto subs = fetch(*context, "Subscription");
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0]->stringValue("msisdn"), "0611");
    EXPECT_TRUE(subs[0]->value("nickname").is_null());
    EXPECT_EQ(strings(subs[0]->toMany("userAccounts"), "userName"), (std::vector<std::string>{"alice"}));
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("News")), 0u);

    // The migrated file takes the new attribute and entity, and a newer record continues the keys.
    subs[0]->setValue("nickname", "mine");
    auto news = context->insertNewObject("News");
    news->setValue("newsHash", 42);
    ASSERT_TRUE(context->save());
    EXPECT_NE(news->objectID(), subs[0]->objectID());
    auto again = openContext(makeModel(true));
    EXPECT_EQ(fetch(*again, "Subscription")[0]->stringValue("nickname"), "mine");
    EXPECT_EQ(fetch(*again, "News")[0]->integerValue("newsHash"), 42);
}

TEST_F(MigrationTest, AddedDefaultsAndAddedInverseSidesAreFilledIn) {
    auto version = [](bool second) {
        auto model = ManagedObjectModel::create("Versions");
        auto& thing = model->addEntity("Thing").addAttribute("name", AttributeType::String);
        auto& part = model->addEntity("Part");
        if (!second) {
            part.addToOne("thing", "Thing");
        } else {
            thing.addAttribute("count", AttributeType::Integer32, {.defaultValue = 3});
            thing.addToMany("parts", "Part", "thing");
            part.addToOne("thing", "Thing", "parts");
        }
        return model;
    };
    {
        auto context = openContext(version(false));
        auto thing = context->insertNewObject("Thing");
        thing->setValue("name", "old");
        for (int i = 0; i < 2; ++i) context->insertNewObject("Part")->setToOne("thing", thing);
        ASSERT_TRUE(context->save());
    }
    auto context = openContext(version(true));
    auto thing = fetch(*context, "Thing").at(0);
    EXPECT_EQ(thing->integerValue("count"), 3);
    EXPECT_EQ(thing->toManyCount("parts"), 2u);  // completed from the parts' side
    EXPECT_EQ(context->insertNewObject("Thing")->integerValue("count"), 3);
}

TEST_F(MigrationTest, OpenFailuresAreReported) {
    auto coordinator = PersistentStoreCoordinator::create(makeModel());
    StoreError error;
    EXPECT_FALSE(coordinator->addSQLiteStore(home() / "missing" / "folder" / "Test.sqlite", &error));
    EXPECT_EQ(error.domain, "SQLite");
    EXPECT_FALSE(coordinator->hasStore());

    auto garbage = home() / "garbage.sqlite";
    ASSERT_TRUE(writeFileAtomically(garbage, std::string(4096, 'x')));
    error = {};
    EXPECT_FALSE(coordinator->addSQLiteStore(garbage, &error));
    EXPECT_NE(error.code, 0);
    EXPECT_FALSE(coordinator->hasStore());

    // Without a store, a context keeps objects in memory but cannot save them.
    auto context = ManagedObjectContext::create(coordinator);
    context->insertNewObject("User");
    EXPECT_EQ(context->countForFetchRequest(FetchRequest("User")), 1u);
    error = {};
    EXPECT_FALSE(context->save(&error));
    EXPECT_TRUE(context->hasChanges());
}

TEST_F(MigrationTest, ModelErrorsRaise) {
    auto unknownDestination = ManagedObjectModel::create("Bad");
    unknownDestination->addEntity("A").addToOne("b", "Missing");
    EXPECT_THROW(unknownDestination->finalize(), Exception);

    auto mismatchedInverse = ManagedObjectModel::create("Bad");
    mismatchedInverse->addEntity("A").addToOne("b", "B", "a");
    mismatchedInverse->addEntity("B").addToOne("a", "A", "other");
    EXPECT_THROW(mismatchedInverse->finalize(), Exception);

    auto badName = ManagedObjectModel::create("Bad");
    EXPECT_THROW(badName->addEntity("A\"; DROP TABLE x; --"), Exception);
}

}  // namespace
