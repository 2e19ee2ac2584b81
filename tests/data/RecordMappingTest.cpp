/*
 * Checks how replies in JSON become stored records: subscriptions, balances, invoices, payments,
 * products and usage graphs. A test inserts an empty record into the shared context, maps one or
 * more replies onto it and reads the fields back, so it sees both the defaults and what a second
 * mapping keeps, replaces or adds up. Balances also depend on the configuration in the cached
 * data, which has to be set before they are mapped. Graphs depend on the clock, since their points
 * run up to the current day.
 */
#include "data/AppData.h"
#include "data/Balance.h"
#include "data/BalanceDetail.h"
#include "data/BalanceDetailRow.h"
#include "data/Configuration.h"
#include "data/DataPoint.h"
#include "data/DataStorage.h"
#include "data/GraphDataGroup.h"
#include "data/Info.h"
#include "data/Invoice.h"
#include "data/Payment.h"
#include "data/Product.h"
#include "data/ProductQuota.h"
#include "data/Quota.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/Calendar.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "tests/support/PlatformTest.h"

#include <ctime>

using platform::Calendar;
using platform::Value;

namespace {

// Gives the tests fresh records, a configuration and local dates, all through the one shared
// storage that the mapping code uses too.
class RecordMappingTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Dates without a zone are read as local midnights, and one graph test needs a zone whose
        // summer time starts on 29 March 2015.
        platform::TimeZone::setCurrent(platform::TimeZone("Europe/Copenhagen"));
    }
    std::shared_ptr<DataStorage> storage() { return DataStorage::sharedInstance(); }
    template <class T>
    std::shared_ptr<T> insert() {
        return storage()->managedObjectContext()->insertNewObject<T>(T::kEntityName);
    }
    // Puts a new configuration in place of the previous one, so settings from an earlier call do
    // not carry over: a test has to pass every setting it relies on together.
    void configure(Value settings) {
        auto configuration = insert<Configuration>();
        configuration->setConfigurations(std::move(settings));
        storage()->cachedData()->setConfiguration(configuration);
    }
    // The moment of a local date as the store keeps it. The result of the calendar is dereferenced
    // unchecked, so the date must exist.
    static double local(int y, int m, int d, int h = 0) { return *Calendar::gregorian().date({y, m, d, h, 0, 0}); }
};

TEST_F(RecordMappingTest, Subscription) {
    auto subscription = insert<Subscription>();
    // Nested blocks are flattened into fields of the subscription, except for the people, who
    // become Info records of their own. The phone number under "User" is there to show that it is
    // ignored, while the same field under "LegalResponsible" is read.
    subscription->mapSubscriptionWithData(
        Value::parse(R"({"Name": "Max", "SubscriptionType": "PP", "TrafficStatusCode": null,
        "CustomerInfo": {"CustomerType": "PRIVATE", "CustomerId": "C-1"}, "Payment": "POST", "SimCard": {"Puk": "1234"},
        "Commitment": {"CommitmentStart": "2015-01-01", "NextCommitment": {"CommitmentEnd": "2016-12-31"}},
        "User": {"Name": "Ada", "Email": "ada@example.net", "Phone": "not read for users"},
        "LegalResponsible": {"Name": "Ada", "Phone": "4520000001"}})"));
    EXPECT_EQ(subscription->Name(), "Max");
    // A null status becomes the text -1, unlike other null texts, which end up without a value.
    EXPECT_EQ(subscription->TrafficStatusCode(), "-1");
    EXPECT_EQ(subscription->CustomerID(), "C-1");
    EXPECT_EQ(subscription->simCardPuk(), "1234");
    EXPECT_EQ(subscription->CommitmentStart(), "2015-01-01");
    EXPECT_EQ(subscription->NextCommitmentEnd(), "2016-12-31");
    EXPECT_EQ(subscription->User()->Email(), "ada@example.net");
    EXPECT_EQ(subscription->User()->Phone(), std::nullopt);
    EXPECT_EQ(subscription->LegalResponsible()->Phone(), "4520000001");
    // The reply names no invoice receiver, yet a record is made for it with empty fields, so
    // callers find one in any case.
    ASSERT_TRUE(subscription->InvoiceReceviver());
    EXPECT_EQ(subscription->InvoiceReceviver()->Name(), std::nullopt);
    EXPECT_EQ(subscription->orderNumber(), 1);
    const auto infoRecords = [&] {
        return subscription->managedObjectContext()->countForFetchRequest(platform::FetchRequest(Info::kEntityName));
    };
    // One record each for the user, the legal responsible and the invoice receiver. The count is
    // taken again after the second mapping, where a higher one would mean that replaced records
    // stay behind in the store.
    ASSERT_EQ(infoRecords(), 3u);
    // An empty reply on a record that already has its place: the order number must stay 1 and not
    // move on to the next free one.
    subscription->mapSubscriptionWithData(Value::object());
    EXPECT_EQ(subscription->orderNumber(), 1);
    // The blocks take the new reply's fields, none here; no block is left over.
    ASSERT_TRUE(subscription->User() && subscription->LegalResponsible());
    EXPECT_EQ(subscription->User()->Name(), std::nullopt);
    EXPECT_EQ(subscription->User()->Email(), std::nullopt);
    EXPECT_EQ(subscription->LegalResponsible()->Phone(), std::nullopt);
    EXPECT_EQ(infoRecords(), 3u);
    EXPECT_EQ(subscription->CommitmentStart(), "2015-01-01");  // no "Commitment": left as it was

    auto user = insert<User>();
    user->mapUserWithData(Value::parse(R"({"accountId": "A-1", "legalOwner": {"Name": "Ada"}})"));
    EXPECT_EQ(user->accountID(), "A-1");
    EXPECT_EQ(user->ownerName(), "Ada");
    // The reply has no login type, so this is the default.
    EXPECT_EQ(user->loginType(), "LOGIN_TYPE_MOBILE");
}

// A reply handed over gives its texts to the records; one the caller keeps is copied and left as it was. Both read
// every kind of field alike.
TEST_F(RecordMappingTest, FieldsOfEveryKindReadAlikeFromAReplyKeptOrHandedOver) {
    struct Case {
        const char* name;
        Value field;  // discarded: the field is missing
        // What two kinds of field make of the same input: a plain text has no value when null or
        // missing, while a quota's number falls back to 0. A list or dictionary leaves both
        // without a value.
        std::optional<std::string> subscriptionName, quotaRemaining;
    };
    // Forty characters are more than common string implementations keep inside the object, so
    // handing this text over moves a heap buffer, while the short text is copied in place. The two
    // can fail differently.
    const std::string longText(40, 'x');
    const std::vector<Case> cases = {
        {"long text", longText, longText, longText},
        {"short text", "Max", "Max", "Max"},
        {"empty text", "", "", ""},
        {"integer", 42, "42", "42"},
        {"fraction", 3.5, "3.5", "3.5"},
        {"boolean", true, "1", "1"},
        {"null", nullptr, std::nullopt, "0"},
        {"list", Value::array({"a"}), std::nullopt, std::nullopt},
        {"dictionary", Value{{"a", "b"}}, std::nullopt, std::nullopt},
        {"missing", Value(Value::value_t::discarded), std::nullopt, "0"},
    };
    for (const auto& c : cases) {
        for (bool handedOver : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (handedOver ? ", handed over" : ", kept"));
            // The e-mail sits beside the tested name so that taking one text out of the block is
            // seen not to disturb its neighbour.
            Value subscriptionReply = {{"User", {{"Email", "e"}}}};
            Value quotaReply = Value::object();
            // The product's quota type is read from its first quota before that quota is mapped.
            Value productReply = {{"Quotas", Value::array({Value::object()})}};
            // A discarded value stands for a missing field, so the key is left out altogether
            // rather than stored with some placeholder.
            if (!c.field.is_discarded()) {
                subscriptionReply["Name"] = c.field;
                subscriptionReply["User"]["Name"] = c.field;
                quotaReply["Remaining"] = c.field;
                productReply["Quotas"][0]["Type"] = c.field;
            }
            // Copies made before the mapping, as the measure for whether a kept reply was changed.
            const Value keptSubscription = subscriptionReply, keptQuota = quotaReply, keptProduct = productReply;
            auto subscription = insert<Subscription>();
            auto quota = insert<Quota>();
            auto product = insert<Product>();
            // A reply that was handed over is not looked at again, since its texts may have been
            // moved out. Only the kept one is compared with its copy.
            if (handedOver) {
                subscription->mapSubscriptionWithData(std::move(subscriptionReply));
                quota->mapQuotaWithData(std::move(quotaReply));
                product->mapProductFormAPIWithData(std::move(productReply));
            } else {
                subscription->mapSubscriptionWithData(subscriptionReply);
                quota->mapQuotaWithData(quotaReply);
                product->mapProductFormAPIWithData(productReply);
                EXPECT_EQ(subscriptionReply, keptSubscription);
                EXPECT_EQ(quotaReply, keptQuota);
                EXPECT_EQ(productReply, keptProduct);
            }
            // The same "Type" text feeds the product's quota type and the category of its first
            // quota. If the first reader took the text out of a reply handed over, the second
            // would find it empty, so both are checked.
            EXPECT_EQ(product->quotaType(), c.subscriptionName);
            ASSERT_EQ(product->productQuotas().size(), 1u);
            EXPECT_EQ(product->productQuotas()[0]->category(), c.subscriptionName);
            EXPECT_EQ(subscription->Name(), c.subscriptionName);
            EXPECT_EQ(subscription->User()->Name(), c.subscriptionName);
            EXPECT_EQ(subscription->User()->Email(), "e");
            EXPECT_EQ(quota->Remaining(), c.quotaRemaining);
            // No reply here carries a limit, so this is the default in each case, whatever
            // "Remaining" held.
            EXPECT_EQ(quota->Limit(), "0");
        }
    }
}

TEST_F(RecordMappingTest, ANewSubscriptionsPlaceFollowsEveryStoredPlace) {
    auto context = storage()->managedObjectContext();
    auto add = [&] {
        auto subscription = insert<Subscription>();
        subscription->mapSubscriptionWithData(Value::object());
        return subscription;
    };
    // The declarations run from left to right, so the three get the places 1, 2 and 3.
    auto first = add(), second = add(), third = add();
    EXPECT_EQ(third->orderNumber(), 3);
    // One of {1, 2, 3} goes and one comes: the new page takes 4, not the count's 3 that the third holds.
    context->deleteObject(second);
    EXPECT_EQ(add()->orderNumber(), 4);

    // The places a person gave by reordering (from 0) stay, and a new page comes last.
    first->setOrderNumber(1);
    third->setOrderNumber(0);
    // The page that took place 4 was not kept in a variable. It is fetched back as the last
    // record, which relies on the fetch answering records in the order they were inserted.
    auto fourth = context->fetch<Subscription>(platform::FetchRequest(Subscription::kEntityName)).back();
    fourth->setOrderNumber(2);
    auto fifth = add();
    // The places are now 0, 1 and 2, so the new one follows the highest, 2. A count of the records
    // gives 3 as well; the deletion above is what tells the two rules apart.
    EXPECT_EQ(fifth->orderNumber(), 3);
    EXPECT_EQ(third->orderNumber(), 0);
    EXPECT_EQ(first->orderNumber(), 1);
}

// Two replies are mapped onto one balance, as happens when a number has several balance records.
// Amounts add up, quotas and details are appended, and the earlier invoice date is kept.
TEST_F(RecordMappingTest, UsageAddsUpBalanceRecords) {
    struct Case {
        bool showZero;
        // Details expected after both replies: three are sent, and the one of 0.004 is dropped
        // unless zero items are shown. The one of -0.004 stays in either case.
        size_t details;
    };
    for (auto c : {Case{false, 2}, Case{true, 3}}) {
        configure(Value{{"showZeroBalanceItems", c.showZero}, {"showBillingPeriodDetails", true}});
        auto balance = insert<Balance>();
        balance->mapBalanceWithData(
            Value::parse(R"({"type": "POST", "Amount": "10.5", "NextInvoiceDate": "2015-03-01+00:00",
            "QuotaUsage": {"Quota": [{"@category": "DATA"}, {"@category": "SMS"}]},
            "BalanceDetails": {"BalanceDetail": {"Amount": "0.004", "Description": "zero"}}})"));
        // This reply gives "Quota" as a single dictionary and "BalanceDetail" as a list, the first
        // one the other way round. Both forms must be accepted for both fields.
        balance->mapBalanceWithData(
            Value::parse(R"({"type": "POST", "Amount": "2.25", "NextInvoiceDate": "2015-02-15+00:00",
            "LastUpdated": "2015-02-10", "QuotaUsage": {"Quota": {"@category": "VOICE", "ServiceId": ["S1"]}},
            "BalanceDetails": {"BalanceDetail": [{"Amount": "-0.004", "Description": "negative",
                "BalanceDetailRow": [{"Amount": "1", "Description": "row", "ServiceId": ["S1"]}]},
                {"Amount": "5", "Description": "fee"}]}})"));
        // 10.5 + 2.25.
        EXPECT_EQ(balance->Amount(), "12.75");
        EXPECT_EQ(balance->NextInvoiceDate(), "2015-02-15+00:00");
        EXPECT_EQ(balance->lastUpdated(), local(2015, 2, 10));
        EXPECT_EQ(balance->showBillingPeriodDetails(), true);
        // Every record's quotas, numbered on from the earlier records'.
        auto quotas = balance->Quotas();
        ASSERT_EQ(quotas.size(), 3u);
        const char* categories[] = {"DATA", "SMS", "VOICE"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(quotas[i]->Category(), categories[i]);
            EXPECT_EQ(quotas[i]->sortIndex(), i);
        }
        EXPECT_EQ(quotas[2]->serviceIDs(), Value::array({"S1"}));
        auto details = balance->BalanceDetails();
        ASSERT_EQ(details.size(), c.details) << c.showZero;
        // The negative detail is the last but one in both cases: index 0 of two, or index 1 of
        // three when the zero item comes before it.
        auto negative = details[c.details - 2];
        EXPECT_EQ(negative->Description(), "negative");
        ASSERT_EQ(negative->balanceDetailRows().size(), 1u);
        EXPECT_EQ(negative->balanceDetailRows()[0]->rowDescription(), "row");
    }
}

// CPU time of the calling thread. Unlike wall time it leaves out waiting and the work of other
// threads, so a busy machine disturbs the limit below less.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Each record's work is its own: not the quotas mapped before it, nor every product of the store.
TEST_F(RecordMappingTest, ALargeBalanceReplyMapsInTimeInProportionToIt) {
    configure(Value{{"showZeroBalanceItems", false}});
    // Another number with its products linked to its quotas.
    auto other = insert<Subscription>();
    other->setBalance(insert<Balance>());
    // These 200 linked products are ballast: if mapping one record went through the products of
    // the whole store, the time for 2000 records would grow with them.
    for (int i = 0; i < 200; ++i) {
        auto product = insert<Product>();
        auto quota = insert<Quota>();
        other->balance()->addQuotasObject(quota);
        product->setRelatedQuota(quota);
        other->addProductsObject(product);
    }
    auto subscription = insert<Subscription>();
    auto balance = insert<Balance>();
    subscription->setBalance(balance);
    // The records are built before the clock is read, so that making them does not count as
    // mapping time.
    std::vector<Value> records;
    for (int i = 0; i < 2000; ++i) {
        char date[32];
        // The day stops at 28, which exists in each month. Record 0 gives 1 January, the earliest
        // date of the run, so the expected invoice date arrives first and has to survive 1999
        // later records.
        std::snprintf(date, sizeof date, "2015-%02d-%02d+00:00", 1 + i % 12, 1 + i % 28);
        records.push_back(
            Value{{"type", "POST"},
                  {"Amount", "1.25"},
                  {"NextInvoiceDate", date},
                  {"QuotaUsage", {{"Quota", {{"@category", "DATA"}, {"Unit", "BYTE"}, {"Limit", "1024"}}}}},
                  {"BalanceDetails", {{"BalanceDetail", {{"Amount", "1.25"}, {"Description", "fee"}}}}}});
    }
    const double started = threadSeconds();
    for (auto& record : records) balance->mapBalanceWithData(record);
    const double spent = threadSeconds() - started;
    // About half a second of CPU on the sanitizer build; clearing every stored product per record took seconds.
    EXPECT_LT(spent, 2.0);
    // 2000 times 1.25. The total is kept as text with two decimals.
    EXPECT_EQ(balance->Amount(), "2500.00");
    EXPECT_EQ(balance->NextInvoiceDate(), "2015-01-01+00:00");
    auto quotas = balance->Quotas();
    ASSERT_EQ(quotas.size(), 2000u);
    // Numbering starts at 0 and runs on across the records, so the last of 2000 quotas has 1999.
    EXPECT_EQ(quotas.back()->sortIndex(), 1999);
    EXPECT_EQ(balance->BalanceDetails().size(), 2000u);
    // The other number's links are its own: this number's usage leaves them.
    for (auto& product : other->products()) EXPECT_TRUE(product->RelatedQuota());
}

TEST_F(RecordMappingTest, TheEarliestReadableNextInvoiceDateWins) {
    struct Case {
        // Dates in the order in which they arrive, one reply each, mapped onto the same balance.
        std::vector<const char*> offered;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{"2015-03-01+00:00", "2015-02-15+00:00"}, "2015-02-15+00:00"},
        {{"2015-02-15+00:00", "2015-03-01+00:00"}, "2015-02-15+00:00"},
        {{"2015-02-15+00:00", "soon"}, "2015-02-15+00:00"},  // unreadable: not the moment 0
        {{"soon", "2015-03-01+00:00"}, "2015-03-01+00:00"},
        {{"soon"}, std::nullopt},
        {{"2015-02-15+00:00", "2000-01-01+00:00"}, "2000-01-01+00:00"},  // the date the reading is readied with
    };
    // Read as they come, and after the reading was readied ahead of a log-in.
    for (const bool readied : {false, true}) {
        if (readied) Balance::readyNextInvoiceDates();
        for (const auto& c : cases) {
            auto balance = insert<Balance>();
            for (const char* date : c.offered) balance->mapBalanceWithData(Value{{"NextInvoiceDate", date}});
            EXPECT_EQ(balance->NextInvoiceDate(), c.expected)
                << c.offered.front() << " then " << c.offered.back() << (readied ? ", readied" : "");
        }
    }
}

TEST_F(RecordMappingTest, InvoicesPaymentsAndProducts) {
    auto invoice = insert<Invoice>();
    invoice->mapInvoiceWithData(Value::parse(R"({"InvoiceDate": "2015-02-01", "Vat": null})"));
    // A missing total becomes 0, whereas the VAT sent as null ends up without a value.
    EXPECT_EQ(invoice->Total(), "0");
    EXPECT_EQ(invoice->InvoiceDate(), "2015-02-01");
    EXPECT_EQ(invoice->Vat(), std::nullopt);

    auto payment = insert<Payment>();
    payment->mapPaymentWithData(Value::parse(R"({"Amount": {"Amount": "99.50"}, "PaymentDate": "2015-02-03"})"));
    // The amount is nested one level deeper than the date: a dictionary "Amount" that holds a text
    // "Amount".
    EXPECT_EQ(payment->ammount(), "99.50");
    EXPECT_EQ(payment->date(), local(2015, 2, 3));

    auto product = insert<Product>();
    product->mapProductFormAPIWithData(Value::parse(R"({"@id": "SRV_1", "Name": "Roaming", "Active": "true",
        "ShortDescription": null, "Quotas": [{"Type": "DATA", "Unit": "BYTE", "Value": "1024", "AllowanceType": "QUOTA"}]})"));
    EXPECT_EQ(product->ID(), "SRV_1");
    EXPECT_EQ(product->name(), "Roaming");
    EXPECT_EQ(product->hide(), std::nullopt);
    // The product has no type of its own in the reply; this one comes from its first quota.
    EXPECT_EQ(product->quotaType(), "DATA");
    ASSERT_EQ(product->productQuotas().size(), 1u);
    EXPECT_EQ(product->productQuotas()[0]->limit(), "1024");
    product->mapProductFormAPIWithData(Value::parse(R"({"@id": "SRV_2"})"));
    EXPECT_EQ(product->name(), "Roaming");  // absent fields keep their values
    EXPECT_EQ(product->ID(), "SRV_2");
    // Quotas do not follow the rule for absent fields: a reply without "Quotas" leaves the product
    // with none.
    EXPECT_TRUE(product->productQuotas().empty());
}

TEST_F(RecordMappingTest, GraphDataHasOnePointPerCalendarDay) {
    // The clock decides where the graph ends: after the last point sent, days are filled in up to
    // this one.
    clock().set(local(2015, 3, 20, 12));
    auto group = insert<GraphDataGroup>();
    // Earliest on the 5th, one day missing, the last point two days ago.
    group->mapGraphDataGroupWithData(Value::parse(R"({"Name": "Data", "Unit": "BYTE", "Points": [
        {"Date": "2015-03-18", "Used": "3"}, {"Date": "2015-03-05", "Used": "1.5", "ChargedAmount": "2"},
        {"Date": "2015-03-06", "Used": "2"}, {"Date": "2015-03-08", "Used": "4"},
        {"Date": "2015-03-09"}, {"Date": "2015-03-10"}, {"Date": "2015-03-11"}, {"Date": "2015-03-12"},
        {"Date": "2015-03-13"}, {"Date": "2015-03-14"}, {"Date": "2015-03-15"}, {"Date": "2015-03-16"},
        {"Date": "2015-03-17"}]})"));
    auto points = group->dataPoints();
    ASSERT_EQ(points.size(), 20u);  // 1 March to 20 March
    // The points were sent out of order but come back by date, so index i is day i + 1 of March.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(points[i]->date(), local(2015, 3, 1 + i)) << i;
    // The graph begins on the first of the earliest point's month, so 1 to 4 March are filled in
    // before the 5th.
    EXPECT_EQ(points[0]->usage(), 0.0);
    EXPECT_EQ(points[4]->usage(), 1.5);
    EXPECT_EQ(points[4]->amount(), 2.0);
    EXPECT_EQ(points[6]->usage(), 0.0);  // the missing 7th
    // A filled day has a usage of zero but no amount, which keeps it apart from a day charged with
    // nothing.
    EXPECT_EQ(points[6]->amount(), std::nullopt);
    EXPECT_EQ(points[17]->usage(), 3.0);

    // Month start, single point and today are the same day here, so nothing may be filled in on
    // either side.
    clock().set(local(2015, 4, 1, 12));
    auto single = insert<GraphDataGroup>();
    single->mapGraphDataGroupWithData(Value::parse(R"({"Points": [{"Date": "2015-04-01"}]})"));
    EXPECT_EQ(single->dataPoints().size(), 1u);
    auto none = insert<GraphDataGroup>();
    // Without a point there is no day to start from, so not even today is filled in.
    none->mapGraphDataGroupWithData(Value::parse(R"({"Points": []})"));
    EXPECT_TRUE(none->dataPoints().empty());
}

// A usage graph covers this month and the twelve before it: a point outside that period is left out rather than
// filled up to day by day.
TEST_F(RecordMappingTest, GraphPointsOutsideTheGraphsPeriodAreLeftOut) {
    clock().set(local(2015, 3, 20, 12));
    struct Case {
        const char* name;
        const char* points;
        size_t count;  // points kept and filled, up to today
        std::optional<double> first;
    };
    // A usage of 9 marks the points that must be left out. The period starts on 1 March 2014, so
    // 28 February misses it by one day. From there to 20 March 2015 are 365 + 20 = 385 days. When
    // the outside point is dropped, the graph starts in the month of the remaining one, which
    // gives 20 days.
    const Case cases[] = {
        {"one point of 1970", R"([{"Date": "1970-01-01", "Used": "9"}, {"Date": "2015-03-05", "Used": "1"}])", 20,
         local(2015, 3, 1)},
        {"only a point of 1970", R"([{"Date": "1970-01-01", "Used": "9"}])", 0, std::nullopt},
        {"a point years ahead", R"([{"Date": "2015-03-05", "Used": "1"}, {"Date": "2099-01-01", "Used": "9"}])", 20,
         local(2015, 3, 1)},
        {"the period's first month", R"([{"Date": "2014-03-10", "Used": "1"}])", 385, local(2014, 3, 1)},
        {"the month before it", R"([{"Date": "2014-02-28", "Used": "9"}, {"Date": "2015-03-19", "Used": "1"}])", 20,
         local(2015, 3, 1)},
    };
    for (const auto& c : cases) {
        auto group = insert<GraphDataGroup>();
        Value reply = Value::object();
        reply["Points"] = Value::parse(c.points);
        group->mapGraphDataGroupWithData(reply);
        auto points = group->dataPoints();
        EXPECT_EQ(points.size(), c.count) << c.name;
        // Nothing was kept, and front() and back() need at least one point.
        if (points.empty()) continue;
        EXPECT_EQ(points.front()->date(), c.first) << c.name;
        EXPECT_EQ(points.back()->date(), local(2015, 3, 20)) << c.name;
        for (auto& point : points) EXPECT_NE(point->usage(), 9.0) << c.name;
    }
}

TEST_F(RecordMappingTest, GraphGapsOfAMonthOrMoreAreFilledDayByDayAcrossDaylightSaving) {
    // Summer time starts on 29 March 2015; from 1 February to 2 April are 61 days.
    clock().set(local(2015, 4, 2, 12));
    struct Case {
        const char* name;
        const char* points;
    };
    // 28 days of February, 31 of March and 2 of April make 61. The first case fills a gap between
    // two points, the second the stretch from the last point to today; both must end up with the
    // same days.
    const Case cases[] = {
        {"between points", R"([{"Date": "2015-02-20", "Used": "1"}, {"Date": "2015-04-02", "Used": "2"}])"},
        {"up to today", R"([{"Date": "2015-02-20", "Used": "1"}])"},
    };
    for (const auto& c : cases) {
        auto group = insert<GraphDataGroup>();
        Value reply = Value::object();
        reply["Points"] = Value::parse(c.points);
        group->mapGraphDataGroupWithData(reply);
        auto points = group->dataPoints();
        ASSERT_EQ(points.size(), 61u) << c.name;
        // The expected date is counted in calendar days. Adding 24 hours at a time would be an
        // hour off after 29 March, which has 23.
        for (int i = 0; i < 61; ++i)
            EXPECT_EQ(points[i]->date(), Calendar::gregorian().addingDays(local(2015, 2, 1), i)) << c.name << " " << i;
        // Index 19 is 20 February, the point that was sent, and index 40 is 13 March, inside the
        // gap.
        EXPECT_EQ(points[19]->usage(), 1.0) << c.name;
        EXPECT_EQ(points[40]->usage(), 0.0) << c.name;
    }
}

}  // namespace
