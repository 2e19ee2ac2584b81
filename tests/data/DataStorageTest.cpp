/*
 * Tests the life of the store file: how it is opened, created, copied from a seed, cleaned of
 * ownerless records and kept free of secrets. The fixture adds two helpers to DataLayerTest:
 * restart() drops the shared instances, and the next use of DataStorage opens the same data home
 * again, so what is found then has come from disk. Most tests therefore write, save, restart and
 * count. User passwords and tickets take another path, through SecretStore, and two tests follow
 * them there.
 */
#include <filesystem>
#include <optional>
#include <functional>

#include "data/AppData.h"
#include "data/Balance.h"
#include "data/Info.h"
#include "data/Payment.h"
#include "data/Product.h"
#include "data/ProductQuota.h"
#include "data/Quota.h"
#include "data/DataModel.h"
#include "data/DataModelSchema.h"
#include "data/EntitiesAggregator.h"
#include "data/RequestFactory.h"
#include "platform/foundation/JSON.h"
#include "data/RecordValues.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/StoreOpener.h"
#include "tests/data/DataLayerTest.h"

namespace fs = std::filesystem;
using platform::Paths;

namespace {

class DataStorageTest : public DataLayerTest {
protected:
    // A new process's view of the same data home: every shared instance made anew.
    void restart() { platform::SharedInstances::resetAll(); }

    // Goes through context(), so the first count after restart() is also what opens the store
    // again.
    size_t count(const std::string& entity) {
        return context()->executeFetchRequest(platform::FetchRequest(entity)).size();
    }
};

// The program opens the store once, at its launch; the getter answers what was opened and opens nothing itself, and a
// store that cannot be opened is answered to the launch, which decides what then.
TEST_F(DataStorageTest, TheStoreIsOpenedAtTheLaunchAndTheGetterAnswersWhatWasOpened) {
    // The other tests rely on the store opening by itself at first use; with this switched off,
    // the getter throws until openSharedInstance has been called.
    platform::StoreOpener::setOpensOnFirstUse(false);  // as in the program
    EXPECT_THROW(DataStorage::sharedInstance(), platform::Exception);
    // The way to ask without an exception: it answers with nothing while the store is closed.
    EXPECT_FALSE(DataStorage::sharedInstanceIfOpen());
    platform::StoreError error;
    auto opened = DataStorage::openSharedInstance(&error);
    ASSERT_TRUE(opened) << error.description();
    // There was no damaged file to put aside, so the opening reports no replacement.
    EXPECT_FALSE(opened->replacedFile);
    EXPECT_EQ(DataStorage::sharedInstance()->persistentStoreCoordinator(), opened->coordinator);
    EXPECT_EQ(DataStorage::sharedInstance()->managedObjectContext(), opened->context);
    EXPECT_EQ(DataStorage::openSharedInstance(&error)->coordinator, opened->coordinator) << "opened once";

    // A folder where the file should be: answered, and nothing is open.
    restart();
    // Comes after restart(), so that the store is no longer in use when its folder is removed.
    fs::remove_all(Paths::documents());
    fs::create_directories(Paths::documents() / DataStorage::kStoreFileName);
    // Cleared, so that the code checked below can only come from the opening that follows.
    error = {};
    EXPECT_FALSE(DataStorage::openSharedInstance(&error));
    EXPECT_NE(error.code, 0);
    EXPECT_FALSE(DataStorage::sharedInstanceIfOpen());
    EXPECT_TRUE(fs::is_directory(Paths::documents() / DataStorage::kStoreFileName))
        << "what is no damaged store is not moved aside";
}

TEST_F(DataStorageTest, TheStoreModelHasEveryEntityOfTheTable) {
    auto model = DataModel::create();
    for (auto& spec : datamodel::entities()) {
        const auto* entity = model->entity(spec.name);
        ASSERT_NE(entity, nullptr) << spec.name;
        // The equal counts, together with the look-up of every name below, show that the model has
        // no attribute beyond the table's.
        EXPECT_EQ(entity->attributes().size(), spec.attributes.size()) << spec.name;
        for (auto& attribute : spec.attributes) {
            const auto* described = entity->attribute(attribute.name);
            ASSERT_NE(described, nullptr) << spec.name << "." << attribute.name;
            EXPECT_EQ(described->transient, attribute.transient);
        }
        EXPECT_EQ(entity->relationships().size(), spec.relationships.size()) << spec.name;
        for (auto& relationship : spec.relationships) {
            const auto* described = entity->relationship(relationship.name);
            ASSERT_NE(described, nullptr) << spec.name << "." << relationship.name;
            EXPECT_EQ(described->toMany, relationship.toMany);
            // For a one-sided relationship both names are empty, so these are compared too.
            EXPECT_EQ(described->inverseName, relationship.inverse);
        }
        // Records come as their own classes.
        auto object = model->newObject(spec.name);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->className(), spec.name);
    }
    // Closes the other direction: the loop finds every entity of the table in the model, and the
    // equal count rules out extra ones.
    EXPECT_EQ(model->entities().size(), datamodel::entities().size());
}

TEST_F(DataStorageTest, AFirstStartMakesTheFileAndOneRootThatLaterStartsReuse) {
    auto storage = DataStorage::sharedInstance();
    const fs::path file = Paths::documents() / "AppDB.sqlite";
    EXPECT_EQ(DataStorage::applicationDocumentsDirectory(), Paths::documents());
    auto context = storage->managedObjectContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(storage->managedObjectContext(), context);  // made once
    EXPECT_TRUE(fs::exists(file));
    ASSERT_TRUE(storage->cachedData());
    EXPECT_EQ(count("AppData"), 1u);

    auto subscription = insert<Subscription>();
    subscription->setMsisdn(std::string("4520000001"));
    storage->saveContext();

    restart();
    // Still one: opening an existing store takes up the root it finds. A second root would split
    // the data, since the configuration, content and read marks hang from AppData.
    EXPECT_EQ(count("AppData"), 1u);
    EXPECT_EQ(count("Subscription"), 1u);
    EXPECT_TRUE(DataStorage::sharedInstance()->cachedData());
}

// Earlier versions left what a refresh replaced in the store without its owner; opening the store removes it.
TEST_F(DataStorageTest, RecordsLeftWithoutTheirOwnerGoWhenTheStoreOpens) {
    auto storage = DataStorage::sharedInstance();
    // The subscription belongs to no user here and must stay all the same; the records tied to it
    // below, directly or through its balance and product, stay with it.
    auto subscription = insert<Subscription>();
    subscription->setMsisdn(std::string("4520000001"));
    auto balance = insert<Balance>();
    subscription->setBalance(balance);
    balance->addQuotasObject(insert<Quota>());
    auto product = insert<Product>();
    subscription->addProductsObject(product);
    product->addProductQuotasObject(insert<ProductQuota>());
    subscription->setUser(insert<Info>());
    subscription->addPaymentsObject(insert<Payment>());
    // Left behind: an earlier balance with its quota, a lone quota, person blocks, product quotas, a payment.
    auto earlier = insert<Balance>();
    // This quota does have an owner, but the owner is itself left behind, so the removal has to
    // reach through the balance to its quotas.
    earlier->addQuotasObject(insert<Quota>());
    insert<Quota>();
    insert<Info>();
    insert<Info>();
    insert<ProductQuota>();
    insert<Payment>();
    storage->saveContext();
    // One quota under the current balance, one under the earlier balance and one alone.
    EXPECT_EQ(count("Quota"), 3u);

    restart();
    // What remains is what hangs from the subscription: of three quotas one, of three person
    // blocks one, and of two balances, product quotas and payments one each.
    const std::pair<const char*, size_t> expected[] = {{"Subscription", 1}, {"Balance", 1},      {"Quota", 1},
                                                       {"Product", 1},      {"ProductQuota", 1}, {"Info", 1},
                                                       {"Payment", 1}};
    for (auto& [entity, n] : expected) EXPECT_EQ(count(entity), n) << entity;
    // Saved and opened once more, to show that a second clean-up takes nothing that still has its
    // owner.
    DataStorage::sharedInstance()->saveContext();
    restart();
    for (auto& [entity, n] : expected) EXPECT_EQ(count(entity), n) << entity;
}

TEST_F(DataStorageTest, ASeedStoreInTheBundleIsCopiedOnFirstStart) {
    insert<Subscription>()->setMsisdn(std::string("4520000042"));
    DataStorage::sharedInstance()->saveContext();
    // Lets go of the store before its file is copied below.
    restart();

    // The file just written becomes the bundle's seed; a fresh data home starts from it.
    const fs::path originalBundle = platform::Bundle::mainBundle()->bundlePath();
    const fs::path bundle = home() / "seed-bundle";
    fs::create_directories(bundle);
    fs::copy_file(Paths::documents() / "AppDB.sqlite", bundle / "AppDB.sqlite");
    // The bundle and the home are both switched before the store is next used, because the seed is
    // looked for when the store opens.
    platform::Bundle::setMainBundlePath(bundle);
    const fs::path otherHome = home() / "second-home";
    Paths::setHome(otherHome);

    EXPECT_TRUE(EntitiesAggregator::shared()->subscriptionWithMSISDN("4520000042"));
    // The seed brings its own root, and it is used instead of a new one being added beside it.
    EXPECT_EQ(count("AppData"), 1u);
    EXPECT_TRUE(fs::exists(Paths::documents() / "AppDB.sqlite"));
    // Shows that the store just read lies in the second home and is not the first one still in
    // use.
    EXPECT_EQ(Paths::documents().parent_path(), otherHome);
    // The bundle path is shared by the whole process, so it is put back for the tests that follow.
    platform::Bundle::setMainBundlePath(originalBundle);
}

// A user's ticket, asked for at every step, is kept in memory between look-ups, and whatever changes what the secret
// store would answer is seen at the next look-up: a ticket set or removed anywhere, the user's secrets forgotten (a
// log-out), another name, the files read forgotten while the file changed, another data home.
TEST_F(DataStorageTest, AUsersKeptTicketFollowsEveryChangeOfTheSecretStore) {
    auto& secrets = platform::SecretStore::shared();
    const fs::path secretsFile = Paths::privateFolder() / platform::SecretStore::kFileName;
    // One way of changing the ticket, and what the user must answer afterwards; no value means
    // that there is no ticket.
    struct Case {
        const char* change;
        std::function<void(User&)> make;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", [](User&) {}, "t1"},
        {"renewed through the user", [](User& user) { user.setToken("t2"); }, "t2"},
        {"renewed in the store itself", [&](User&) { secrets.set(User::kTokenService, "4520000001", "t3"); }, "t3"},
        {"removed from the store", [&](User&) { secrets.remove(User::kTokenService, "4520000001"); }, std::nullopt},
        {"the user's secrets forgotten", [](User& user) { user.forgetSecrets(); }, std::nullopt},
        {"another name",
         [&](User& user) {
             // The name is changed with record::setText and not with setUserName, so the kept
             // ticket has to be tied to the name itself and not to a call of that setter.
             secrets.set(User::kTokenService, "4520000002", "other");
             record::setText(user, "userName", std::optional<std::string>("4520000002"));
         },
         "other"},
        {"the file changed and read again",
         [&](User&) {
             // The first synchronize comes before the file is edited by hand and the second after
             // it, so that the next look-up takes "t4" from the file. A failed assertion leaves
             // only this function; the checks after it still run.
             ASSERT_TRUE(platform::SecretStore::synchronize());
             platform::Value all = platform::parseJSON(platform::readFile(secretsFile).value_or("{}"));
             all[User::kTokenService]["4520000001"] = "t4";
             ASSERT_TRUE(platform::writeFileAtomically(secretsFile, all.dump(), 0600));
             ASSERT_TRUE(platform::SecretStore::synchronize());
         },
         "t4"},
        {"another data home",
         [&](User&) {
             // The new home has no secrets, so the ticket "t1" kept from the first home must not
             // be answered there.
             auto other = home() / "other-home";
             fs::create_directories(other);
             Paths::setHome(other);
         },
         std::nullopt},
    };
    const auto ownHome = Paths::home();
    for (auto& c : cases) {
        SCOPED_TRACE(c.change);
        Paths::setHome(ownHome);
        auto user = insert<User>();
        user->setUserName("4520000001");
        user->setToken("t1");
        // The first look-up fetches the ticket and the second may use the kept one. Without a kept
        // value, the change made next would prove nothing.
        EXPECT_EQ(user->token(), "t1");
        EXPECT_EQ(user->token(), "t1");  // kept
        c.make(*user);
        EXPECT_EQ(user->token(), c.expected);
        // Asked twice again, because the answer after the change is kept in its turn, also when it
        // is that there is no ticket.
        EXPECT_EQ(user->token(), c.expected);
        // Back to the first home before the removal; otherwise the case with another home would
        // leave "t1" behind in this one.
        Paths::setHome(ownHome);
        secrets.remove(User::kTokenService, "4520000001");
        secrets.remove(User::kTokenService, "4520000002");
        context()->deleteObject(user);
    }
}

TEST_F(DataStorageTest, NoFileOfTheDataHomeHoldsAPasswordOrTicketInClear) {
    const std::string password = "demo-owner-1";
    // Shared with the callback, so that a reply arriving after the test has ended still writes to
    // living memory.
    auto outcome = std::make_shared<platform::Value>();
    RequestFactory::shared()->authorizeWith(
        "4520000001", password, [outcome](const platform::Value& reply) { *outcome = reply; },
        [](long, const platform::HttpError&) {});
    // The error callback does nothing, so after a failed request the outcome never becomes an
    // object and the wait ends without success.
    ASSERT_TRUE(runUntil([&] { return outcome->is_object(); }));
    const std::string ticket = outcome->value("Value", "");
    // An empty ticket would be found at the start of every file, and the search below would fail
    // for the wrong reason.
    ASSERT_FALSE(ticket.empty());

    auto user = EntitiesAggregator::shared()->saveUserWithUserName("4520000001");
    user->setPassword(password);
    user->setToken(ticket);
    user->setTokenName(outcome->value("Name", ""));
    DataStorage::sharedInstance()->saveContext();
    // Makes sure that a defaults file exists too, so that the search covers more than the store.
    platform::UserDefaults::standard()->setString("login", "4520000001");
    platform::UserDefaults::standard()->synchronize();

    restart();
    auto again = EntitiesAggregator::shared()->userWithUserName("4520000001");
    ASSERT_TRUE(again);
    // The User record does not store these two, so after the restart they can only come from the
    // secret store.
    EXPECT_EQ(again->password(), password);
    EXPECT_EQ(again->token(), ticket);

    const fs::path secrets = Paths::privateFolder() / platform::SecretStore::kFileName;
    int scanned = 0;
    for (auto& entry : fs::recursive_directory_iterator(home())) {
        // The secret store's own file is the one place where the two may be, so it is left out.
        if (!entry.is_regular_file() || entry.path() == secrets) continue;
        ++scanned;
        const std::string bytes = platform::readFile(entry.path()).value_or("");
        // Searches the raw bytes, so a text is found in a database file just as in a plain one.
        EXPECT_EQ(bytes.find(password), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(ticket), std::string::npos) << entry.path();
    }
    EXPECT_GE(scanned, 2);  // at least the store file and the defaults file
}

}  // namespace
