/*
 * Checks how quotas are merged, linked to products and dated. The merging test hands quota records
 * to QuotaManager and reads the combined results. The linking test builds subscriptions with
 * balances, quotas and products in the shared storage, then lets DataStorage connect them. The
 * last test sets the clock and reads the days left until an expiry date. Linking needs an order:
 * the unlimited categories are configured and the products attached before the connecting call,
 * which works on what is stored by then.
 */
#include "data/AppData.h"
#include "data/Balance.h"
#include "data/Configuration.h"
#include "data/DataStorage.h"
#include "data/Product.h"
#include "data/Quota.h"
#include "data/QuotaManager.h"
#include "data/SimpleQuota.h"
#include "data/Subscription.h"
#include "platform/foundation/Calendar.h"
#include "platform/store/ManagedObjectContext.h"
#include "tests/support/PlatformTest.h"

using platform::Value;

namespace {

class QuotaManagerTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Days begin and end at local midnight, so the zone is fixed here rather than taken from
        // the machine.
        platform::TimeZone::setCurrent(platform::TimeZone("Europe/Copenhagen"));
    }
    std::shared_ptr<DataStorage> storage() { return DataStorage::sharedInstance(); }
    template <class T>
    std::shared_ptr<T> insert() {
        return storage()->managedObjectContext()->insertNewObject<T>(T::kEntityName);
    }
    // Used is fixed at 1 and Remaining is not sent, which is why two merged quotas show 2 used and
    // 0 remaining.
    std::shared_ptr<Quota> quota(const char* category, const char* unit, const char* limit,
                                 const char* allowance = "QUOTA", Value services = Value::array()) {
        auto q = insert<Quota>();
        q->mapQuotaWithData(Value{{"@category", category},
                                  {"Unit", unit},
                                  {"Limit", limit},
                                  {"Used", "1"},
                                  {"AllowanceType", allowance},
                                  {"ServiceId", services}});
        return q;
    }
    // Takes a dictionary from category to the IDs of the products that make it unlimited. It
    // reaches the linking through the cached data, so it has to be in place before quotas are
    // connected.
    void configureUnlimited(Value unlimited) {
        auto configuration = insert<Configuration>();
        configuration->setConfigurations(Value{{"unlimitedQuotas", unlimited}});
        storage()->cachedData()->setConfiguration(configuration);
    }
    // The active flag is the text true or false, not a boolean.
    std::shared_ptr<Product> product(const std::shared_ptr<Subscription>& owner, const char* id, const char* category,
                                     const char* active = "true") {
        auto p = insert<Product>();
        p->setID(std::string(id));
        p->setCategory(std::string(category));
        p->setActive(std::string(active));
        owner->addProductsObject(p);
        return p;
    }
};

TEST_F(QuotaManagerTest, QuotasOfOneCategoryAndUnitMerge) {
    // Category and unit together decide what merges: the two DATA quotas in BYTE join, the one in
    // SECOND stays apart. Four quotas give three results, in the order in which their pairs first
    // appear.
    auto merged = QuotaManager::simpleQuotasFromQuotas({
        quota("DATA", "BYTE", "1024", "QUOTA", Value::array({"A"})),
        quota("VOICE", "SECOND", "60"),
        quota("DATA", "BYTE", "2048", "UNLIMITED", Value::array({"B", "A"})),
        quota("DATA", "SECOND", "5"),
    });
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0]->Category, "DATA");
    // 1024 + 2048, written anew with six decimals because it was added up.
    EXPECT_EQ(merged[0]->Limit, "3072.000000");
    EXPECT_EQ(merged[0]->Used, "2.000000");
    EXPECT_EQ(merged[0]->Remaining, "0.000000");
    EXPECT_EQ(merged[0]->allowanceType, "UNLIMITED");
    // The lists are joined in order and a repeated service stays in twice.
    EXPECT_EQ(merged[0]->serviceIDs, (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(merged[1]->Category, "VOICE");
    EXPECT_EQ(merged[1]->Limit, "60");  // unmerged values stay as sent
    EXPECT_EQ(merged[2]->Unit, "SECOND");

    // Here the unlimited quota comes first, above it came second: it wins from either place.
    auto keep =
        QuotaManager::simpleQuotasFromQuotas({quota("SMS", "NUMBER", "1", "UNLIMITED"), quota("SMS", "NUMBER", "2")});
    ASSERT_EQ(keep.size(), 1u);
    EXPECT_EQ(keep[0]->allowanceType, "UNLIMITED");
}

TEST_F(QuotaManagerTest, ActiveProductsConnectToTheirQuotaAndMakeCategoriesUnlimited) {
    configureUnlimited(Value{{"DATA", Value::array({"UNLIM", ""})}, {"VOICE", Value::array({"TALK"})}});
    auto subscription = insert<Subscription>();
    subscription->setMsisdn(std::string("4520000001"));
    auto balance = insert<Balance>();
    subscription->setBalance(balance);
    auto voice = quota("VOICE", "SECOND", "60");
    balance->addQuotasObject(voice);
    auto sms = quota("SMS", "NUMBER", "100");
    balance->addQuotasObject(sms);
    // Another subscription's quota of the same category is neither linked nor marked.
    auto other = insert<Subscription>();
    other->setMsisdn(std::string("4520000002"));
    other->setBalance(insert<Balance>());
    auto foreignVoice = quota("VOICE", "SECOND", "60");
    other->balance()->addQuotasObject(foreignVoice);

    auto talk = product(subscription, "TALK", "VOICE");
    auto smsPack = product(subscription, "SMSPACK", "SMS");
    // UNLIM makes DATA unlimited, but this subscription has no DATA quota to mark, so the category
    // goes into staticQuotas. Two such products still list it once.
    product(subscription, "UNLIM", "");
    product(subscription, "UNLIM", "");
    auto inactive = product(subscription, "TALK", "SMS", "false");
    storage()->connectQuotasWithServicesWithMSISDN("4520000001");

    EXPECT_EQ(talk->RelatedQuota(), voice);
    EXPECT_EQ(smsPack->RelatedQuota(), sms);
    EXPECT_EQ(inactive->RelatedQuota(), nullptr);
    EXPECT_EQ(voice->allowanceType(), "UNLIMITED");
    EXPECT_EQ(foreignVoice->allowanceType(), "QUOTA");
    EXPECT_EQ(subscription->staticQuotas(), Value::array({"DATA"}));

    storage()->clearQuotasConnections();
    EXPECT_EQ(talk->RelatedQuota(), nullptr);

    // With no active product left, connecting again replaces the earlier list with an empty one
    // instead of keeping DATA.
    for (auto& p : subscription->products()) p->setActive(std::string("false"));
    storage()->connectQuotasWithServicesWithMSISDN("4520000001");
    EXPECT_EQ(subscription->staticQuotas(), Value::array());
}

TEST_F(QuotaManagerTest, DaysLeftAndExpiryDates) {
    clock().set(*platform::Calendar::gregorian().date({2015, 3, 1, 12, 0, 0}));
    auto q = insert<Quota>();
    auto at = [&](double hoursAhead) {
        double when = clock().now() + hoursAhead * 3600;
        platform::Calendar calendar = platform::Calendar::gregorian();
        auto c = calendar.components(when);
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d+%02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
        q->setExpireDate(std::string(text));
        return q->remindDays();
    };
    // The expiry day counts to its end. Seen from noon on 1 March, 84 hours ahead is 5 March,
    // which ends 4.5 days later. The two nearer days end in 1.5 and 0.5 days and come out as 2 and
    // 1.
    EXPECT_FLOAT_EQ(at(12), 2);
    EXPECT_FLOAT_EQ(at(-12), 1);
    EXPECT_FLOAT_EQ(at(84), 4.5);
    q->setExpireDate(std::string("2182-01-01+00:00"));
    EXPECT_FLOAT_EQ(q->remindDays(), 0);
    // No date is no expiry, as with the no-expiry date.
    for (const std::optional<std::string>& none :
         {std::optional<std::string>(""), std::optional<std::string>("soon"), std::optional<std::string>()}) {
        q->setExpireDate(none);
        EXPECT_FLOAT_EQ(q->remindDays(), 0) << none.value_or("(none)");
    }

    // The leading date is enough to be read, and it stands for the midnight that ends that day.
    q->setExpireDate(std::string("2015-03-01 garbage"));
    EXPECT_EQ(q->expireDateParsed(), *platform::Calendar::gregorian().date({2015, 3, 2, 0, 0, 0}));
    q->setExpireDate(std::string(""));
    EXPECT_EQ(q->expireDateParsed(), std::nullopt);

    auto empty = insert<Quota>();
    empty->mapQuotaWithData(Value::object());
    EXPECT_EQ(empty->Remaining(), "0");
    EXPECT_EQ(empty->topupLimit(), "0");
    EXPECT_EQ(empty->Category(), "");
    EXPECT_EQ(empty->ExpireDate(), "");
    EXPECT_EQ(empty->allowanceType(), std::nullopt);
}

}  // namespace
