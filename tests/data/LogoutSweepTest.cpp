// What a log-out takes out of the application store, record by record: a user's own records and the subscriptions
// nobody else holds go with their owned records; the last log-out leaves only what belongs to the device.
#include <sqlite3.h>

#include <algorithm>
#include <set>

#include "data/DataModelSchema.h"
#include "data/EntitiesAggregator.h"
#include "data/Localized.h"
#include "data/User.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "tests/data/DataLayerTest.h"

namespace {

using Record = std::shared_ptr<platform::ManagedObject>;

// The text that names a record of each entity in the lists below.
const std::map<std::string, std::string> kLabelAttribute = {
    {"Configuration", ""},
    {"Location", "Page"},
    {"Link", "Title"},
    {"Cache", "Name"},
    {"News", "newsHash"},
    {"AppData", ""},
    {"Subscription", "msisdn"},
    {"Info", "Name"},
    {"User", "userName"},
    {"Balance", "Amount"},
    {"BalanceDetail", "Description"},
    {"BalanceDetailRow", "rowDescription"},
    {"Quota", "Description"},
    {"Product", "name"},
    {"ProductQuota", "category"},
    {"Invoice", "ID"},
    {"Payment", "ammount"},
    {"GraphDataGroup", "name"},
    {"DataPoint", "usage"},
};

// Compares the store with expected lists of strings: fill() builds the records, contents() reads
// them back as text, and subscriptionRecords() and deviceRecords() give the text to expect. A
// record added to one side needs its line on the other.
class LogoutSweepTest : public DataLayerTest {
protected:
    // The label goes into the attribute that contents() later reads. An entity missing from
    // kLabelAttribute makes at() throw, and one with an empty attribute there drops its label.
    Record make(const std::string& entity, const std::string& label = "") {
        auto record = context()->insertNewObject(entity);
        const auto& attribute = kLabelAttribute.at(entity);
        // The two numeric attributes need a label that parses as a number; the default empty label
        // would make the conversion throw.
        if (attribute == "newsHash") record->setValue(attribute, std::stoll(label));
        else if (attribute == "usage")
            record->setValue(attribute, std::stod(label));
        else if (!attribute.empty())
            record->setValue(attribute, label);
        return record;
    }

    // A balance with a quota and a detail line under a detail, each named after `name`.
    Record balance(const std::string& name) {
        // Four records in all: "account" gives "Balance account", "Quota account quota",
        // "BalanceDetail account detail" and "BalanceDetailRow account row".
        auto balance = make("Balance", name);
        balance->addToMany("Quotas", make("Quota", name + " quota"));
        auto detail = make("BalanceDetail", name + " detail");
        detail->addToMany("balanceDetailRows", make("BalanceDetailRow", name + " row"));
        balance->addToMany("BalanceDetails", detail);
        return balance;
    }

    // A subscription with every kind of record it owns.
    Record subscription(const std::string& msisdn) {
        // Makes fourteen records: the subscription, three Info, the four of its balance, and six
        // for invoice, payment, product, product quota, graph group and data point.
        auto s = make("Subscription", msisdn);
        s->setToOne("User", make("Info", msisdn + " user"));
        s->setToOne("LegalResponsible", make("Info", msisdn + " legal"));
        s->setToOne("InvoiceReceviver", make("Info", msisdn + " receiver"));
        s->setToOne("balance", balance(msisdn));
        s->addToMany("invoices", make("Invoice", msisdn + " invoice"));
        s->addToMany("payments", make("Payment", msisdn + " payment"));
        auto product = make("Product", msisdn + " product");
        product->addToMany("productQuotas", make("ProductQuota", msisdn + " product quota"));
        s->addToMany("products", product);
        auto group = make("GraphDataGroup", msisdn + " graph");
        // `usage` is a number, so the msisdn text cannot label it: 1 stands for the shared number,
        // 2 for any other.
        group->addToMany("dataPoints", make("DataPoint", msisdn == "4520000001" ? "1" : "2"));
        s->addToMany("graphDataGroups", group);
        return s;
    }

    // Every record of the store as "Entity label".
    std::multiset<std::string> contents() {
        // A multiset keeps duplicates, so a second record with the same label is not hidden.
        std::multiset<std::string> records;
        // Goes through every entity of the model, not just those a test expects, so an unforeseen
        // leftover shows up as well.
        for (auto& spec : datamodel::entities()) {
            const auto& attribute = kLabelAttribute.at(spec.name);
            for (auto& record : context()->executeFetchRequest(platform::FetchRequest(spec.name))) {
                std::string label;
                // A missing number reads as 0. The usage below is cast to int so that 1.0 gives
                // "1" and not "1.000000".
                if (attribute == "newsHash") label = std::to_string(record->integerValue(attribute).value_or(0));
                else if (attribute == "usage")
                    label = std::to_string(static_cast<int>(record->numberValue(attribute).value_or(0)));
                else if (!attribute.empty())
                    label = record->stringValue(attribute).value_or("");
                // Without a label the bare entity name stands, as for "AppData" and
                // "Configuration".
                records.insert(label.empty() ? spec.name : spec.name + " " + label);
            }
        }
        return records;
    }

    // The device's records, two users sharing the number 4520000001, the owner's own number 4520000002, the owner's
    // account-level records, and records an earlier refresh left without their owner.
    void fill() {
        auto storage = DataStorage::sharedInstance();
        storage->addReadedNews(7);
        // The root is the "AppData" record of the expected list, which is why make() is not called
        // for it.
        auto root = storage->cachedData();
        root->setToOne("configuration", make("Configuration"));
        auto location = make("Location", "Start");
        location->addToMany("Links", make("Link", "first"));
        location->addToMany("Links", make("Link", "second"));
        root->addToMany("Content", location);
        root->addToMany("ImageCache", make("Cache", "picture"));

        owner = make("User", "owner");
        member = make("User", "member");
        // One record with two holders, not two copies: it must outlive the owner's log-out and go
        // with the member's.
        auto shared = subscription("4520000001");
        owner->addToMany("subscriptions", shared);
        member->addToMany("subscriptions", shared);
        owner->addToMany("subscriptions", subscription("4520000002"));
        owner->setToOne("balance", balance("account"));
        owner->addToMany("invoices", make("Invoice", "account invoice"));
        owner->addToMany("payments", make("Payment", "account payment"));
        // Linked to nothing, so no relation leads to these two. They stay while a user is left and
        // go with the last log-out.
        make("Quota", "left over");
        make("Product", "left over");
        // Saved so that a log-out starts from stored records. ASSERT_TRUE needs a void function
        // and on failure leaves only fill(), not the calling test.
        ASSERT_TRUE(storage->saveContext());
    }

    // Must mirror subscription() line by line, including the rule that picks the data point's 1 or
    // 2.
    static std::multiset<std::string> subscriptionRecords(const std::string& n) {
        return {"Subscription " + n,
                "Info " + n + " user",
                "Info " + n + " legal",
                "Info " + n + " receiver",
                "Balance " + n,
                "Quota " + n + " quota",
                "BalanceDetail " + n + " detail",
                "BalanceDetailRow " + n + " row",
                "Invoice " + n + " invoice",
                "Payment " + n + " payment",
                "Product " + n + " product",
                "ProductQuota " + n + " product quota",
                "GraphDataGroup " + n + " graph",
                "DataPoint " + std::string(n == "4520000001" ? "1" : "2")};
    }

    // Built once and handed out by reference; a test that wants to add lines copies it first.
    static const std::multiset<std::string>& deviceRecords() {
        static const std::multiset<std::string> records = {"AppData",    "Configuration", "Location Start",
                                                           "Link first", "Link second",   "Cache picture",
                                                           "News 7"};
        return records;
    }

    Record owner, member;
};

// Logs out two users in turn: the first while another user remains, the second as the last one,
// when the unlinked records must go too.
TEST_F(LogoutSweepTest, ALogOutTakesTheUsersOwnRecordsAndTheNumbersNobodyElseHolds) {
    fill();
    auto before = contents();

    // make() returns the general record type, so the cast is needed to pass a User.
    EntitiesAggregator::shared()->deleteUserWithSubscriptions(std::dynamic_pointer_cast<User>(owner));

    // What stays: the device's records, the member with the shared number and all it owns, and what is left over.
    std::multiset<std::string> expected = deviceRecords();
    for (auto& r : subscriptionRecords("4520000001")) expected.insert(r);
    for (auto r : {"User member", "Quota left over", "Product left over"}) expected.insert(r);
    EXPECT_EQ(contents(), expected);
    // By numbers: 45 records before, 24 after, and the 21 gone are 14 of the second number, the
    // owner, 4 of the account balance, the invoice and the payment.
    EXPECT_EQ(before.size(), expected.size() + subscriptionRecords("4520000002").size() + 1 + 4 + 2)
        << "the owner, its account-level balance (with quota, detail and line), invoice and payment";

    // The last log-out: nothing personal is left, the device's records all are.
    EntitiesAggregator::shared()->deleteUserWithSubscriptions(std::dynamic_pointer_cast<User>(member));
    EXPECT_EQ(contents(), deviceRecords());
    // Also holds the model's list of personal entities to account: none of the device's records
    // may belong to an entity named there.
    for (auto& entity : datamodel::personalEntityNames())
        EXPECT_EQ(context()->countForFetchRequest(platform::FetchRequest(entity)), 0u) << entity;

    // And so it is in the file, read by a new process.
    platform::SharedInstances::resetAll();
    // After the reset the records have to be loaded from the file, so this proves that the
    // deletions were saved.
    EXPECT_EQ(contents(), deviceRecords());
}

// The deletions must outlast a failed save: they stay in the context and reach the file with the
// next save that works.
TEST_F(LogoutSweepTest, ALastLogOutWhoseSaveFailsSaysSoAndGoesWithTheNextSave) {
    fill();
    // Runs before the failure is set, so only the last log-out meets it.
    EntitiesAggregator::shared()->deleteUserWithSubscriptions(std::dynamic_pointer_cast<User>(owner));
    auto storage = DataStorage::sharedInstance();
    storage->persistentStoreCoordinator()->failSavesWith(SQLITE_FULL);
    // Emptied so that an error found below can only come from the log-out that follows.
    host->calls.clear();

    EntitiesAggregator::shared()->deleteUserWithSubscriptions(std::dynamic_pointer_cast<User>(member));

    EXPECT_NE(std::find(host->calls.begin(), host->calls.end(), "error:" + localized(DataStorage::kSaveFailedKey)),
              host->calls.end());
    EXPECT_FALSE(storage->auth()) << "the session ends all the same";
    EXPECT_EQ(contents(), deviceRecords()) << "what goes is gone from the context";
    // Zero ends the simulated failure, and the plain save after it has to carry the deletions
    // still pending.
    storage->persistentStoreCoordinator()->failSavesWith(0);
    ASSERT_TRUE(storage->saveContext());
    platform::SharedInstances::resetAll();
    // Without the reset above this would only read the context again, which already passed the
    // same check.
    EXPECT_EQ(contents(), deviceRecords());
}

}  // namespace
