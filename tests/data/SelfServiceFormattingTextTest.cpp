/*
 * Checks the texts SelfServiceFormatting makes for users: data volumes, units, amounts of money,
 * phone numbers, display names and package summaries. The results depend on shared state as well
 * as on arguments, chiefly the brand name and currency in the user defaults, the locale, the clock
 * and the cached configuration. Each test therefore sets that state first and then calls the
 * formatter. Subscriptions, products and quotas are real objects inserted into the shared store.
 * Display names may arrive through a callback, so those tests have to run the main loop before
 * they look at the result.
 */
#include <optional>
#include <string>
#include <vector>

#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/Info.h"
#include "data/Product.h"
#include "data/ProductQuota.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "tests/support/PlatformTest.h"

using platform::Value;
using F = SelfServiceFormatting;

namespace {

// Units are powers of 1024, held as doubles so that the cases can use fractions such as 1.5 *
// kMiB.
constexpr double kGiB = 1073741824.0, kMiB = 1048576.0, kKiB = 1024.0;

// Base for the tests below. It fixes locale, zone and currency, and its helpers change the shared
// defaults, store and cached data that the formatter reads. A brand or configuration therefore
// stays in force until the next call replaces it.
class FormattingTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::Locale::setCurrent(platform::Locale("en_US"));
        platform::TimeZone::setCurrent(platform::TimeZone("UTC"));
        defaults()->setString("CURRENCY", "DKK");
    }
    std::shared_ptr<platform::UserDefaults> defaults() { return platform::UserDefaults::standard(); }
    void brand(const std::string& name) { defaults()->setString("BRAND_NAME", name); }
    std::shared_ptr<DataStorage> storage() { return DataStorage::sharedInstance(); }
    template <class T>
    std::shared_ptr<T> insert() {
        return storage()->managedObjectContext()->insertNewObject<T>(T::kEntityName);
    }
    std::shared_ptr<Subscription> subscription(const char* payment = "PRE") {
        auto s = insert<Subscription>();
        s->setMsisdn(std::string("4512345678"));
        s->setPayment(std::string(payment));
        return s;
    }
    // Each call inserts a new Configuration and makes it the cached one, so settings from an
    // earlier call are replaced as a whole, not merged.
    void configure(Value settings) {
        auto configuration = insert<Configuration>();
        configuration->setConfigurations(std::move(settings));
        storage()->cachedData()->setConfiguration(configuration);
    }
};

// MARK: - Bytes

TEST_F(FormattingTest, BytesAreWrittenInKilobytesMegabytesOrGigabytes) {
    // Kilobytes are written without decimals, megabytes with one and gigabytes with two; 1023
    // bytes is 0.999 KB and so shows as 1. The rounded flag drops a zero fraction but keeps a real
    // one: 1.0 becomes 1, while 1.5 stays.
    struct Case {
        std::vector<double> bytes;
        bool rounded;
        std::vector<std::string> texts;
        std::string unit;
    } cases[] = {
        {{1023}, false, {"1"}, "KB"},
        {{kMiB}, false, {"1.0"}, "MB"},
        {{kMiB}, true, {"1"}, "MB"},
        {{1.5 * kMiB}, true, {"1.5"}, "MB"},
        {{kGiB}, false, {"1.00"}, "GB"},
        {{kGiB - 1}, false, {"1024.0"}, "MB"},  // below 1 GiB stays MB
        {{2.5 * kGiB}, true, {"2.5"}, "GB"},
        // A list takes the unit of its largest value.
        {{500 * kKiB, 2 * kGiB}, false, {"0.00", "2.00"}, "GB"},
        {{500 * kKiB, 2 * kGiB}, true, {"0", "2"}, "GB"},
        {{3 * kMiB, 100}, false, {"3.0", "0.0"}, "MB"},
    };
    for (const auto& c : cases) {
        // The starting text makes it visible whether the call wrote the unit at all.
        std::string unit = "untouched";
        EXPECT_EQ(F::formattedValueStringsForBytes(c.bytes, &unit, c.rounded), c.texts) << c.texts.front();
        EXPECT_EQ(unit, c.unit) << c.texts.front();
    }
    std::string unit = "untouched";
    // An empty list has no largest value to choose a unit from, so the caller's unit text is left
    // as it was.
    EXPECT_TRUE(F::formattedValueStringsForBytes({}, &unit, true).empty());
    EXPECT_EQ(unit, "untouched");
    EXPECT_EQ(F::formattedValueStringForBytes(1023, false), "1");
    EXPECT_EQ(F::unitStringForBytes(kMiB), "MB");
}

// MARK: - Units and values

TEST_F(FormattingTest, QuotaUnitsFollowBrandPaymentAndType) {
    // The same type and category can read differently per brand and payment kind. For "Varko" a
    // postpaid "SMS" gives "text messages", and the payment kind matches in any letter case. The
    // value matters in the "BYTE" row, where 3 * kMiB selects "MB".
    struct Case {
        const char* brand;
        const char* payment;
        const char* type;
        const char* category;
        float value;
        std::string unit;
    } cases[] = {
        {"Varko", "POST", "NUMBER", "SMS", 0, "text messages"},
        {"Varko", "post", "NUMBER", "VOICE", 0, "calls made"},
        {"Varko", "POST", "NUMBER", "paygo_sms", 0, "paygo_sms"},  // postpaid: no pay-as-you-go rule
        {"Varko", "PRE", "NUMBER", "paygo_sms", 0, "SMS"},
        {"Varko DK", "POST", "NUMBER", "SMS", 0, "SMS"},  // postpaid texts are for "Varko" alone
        {"Quellin", "PRE", "NUMBER", "SMSMMS", 0, "SMS/MMS"},
        {"Quellin", "PRE", "NUMBER", "DATA", 0, "data"},
        {"Quellin", "PRE", "CURRENCY", "PRICE", 0, "DKK"},
        {"Ruvesa", "PRE", "CURRENCY", "PRICE", 0, "EUR"},
        {"Dalmor", "PRE", "SECOND", "VOICE", 0, "min"},
        {"Dalmor", "PRE", "BYTE", "DATA", 3 * kMiB, "MB"},
        {"Dalmor", "PRE", "EEK", "PRICE", 0, "EEK"},
    };
    // A new subscription is inserted for each row, because the payment kind is read from it and
    // not passed as an argument.
    for (const auto& c : cases) {
        brand(c.brand);
        EXPECT_EQ(F::unitForSubscription(subscription(c.payment), c.type, c.category, c.value), c.unit)
            << c.brand << " " << c.payment << " " << c.type << " " << c.category;
    }
    // No "CURRENCY" setting: an empty unit, never a placeholder.
    defaults()->removeObjectForKey("CURRENCY");
    brand("Varko");
    EXPECT_EQ(F::unitForSubscription(subscription(), "CURRENCY", "PRICE", 0), "");
}

TEST_F(FormattingTest, LimitUsedAndRemainingTexts) {
    brand("Quellin");
    // A zero limit gives no text at all rather than "0", so callers must handle the empty
    // optional.
    EXPECT_EQ(F::valueForType("NUMBER", 0), std::nullopt);
    EXPECT_EQ(F::valueForType("NUMBER", 100), "100");
    // Seconds are shown as minutes: 125 / 60 is 2.08, written as 2.
    EXPECT_EQ(F::valueForType("SECOND", 125), "2");
    EXPECT_EQ(F::valueForType("BYTE", kMiB), "1");
    EXPECT_EQ(F::valueForType("EUR", 12.4f), "12");

    // The maximum of 600 does not appear in the text. It matters for bytes, where it takes part in
    // choosing the unit.
    EXPECT_EQ(F::valueForType("SECOND", 125, 600, "min"), "2 min");
    EXPECT_EQ(F::valueForType("NUMBER", 5, 100, "SMS"), "5 SMS");
    // Used bytes take the unit of the larger of used and maximum; the given unit text is not used.
    EXPECT_EQ(F::valueForType("BYTE", 512 * kKiB, 2 * kGiB, "ignored"), "0 GB");
    // The larger value, 10 MB, sets the unit, so 1.5 MB used keeps its fraction. In the case
    // above, 512 KB measured in gigabytes is about 0.0005 and rounds to 0.
    EXPECT_EQ(F::valueForType("BYTE", 1.5 * kMiB, 10 * kMiB, "ignored"), "1.5 MB");
    EXPECT_EQ(F::valueForType("DKK", 12.5, 0, "DKK"), "12.50 DKK");

    // The ending depends on the brand: this postpaid subscription gets "used", while under "Varko"
    // the same call ends in "used this month".
    EXPECT_EQ(F::usedValueForSubscription(subscription("POST"), "NUMBER", 3, "SMS"), "3 SMS used");
    brand("Varko");
    EXPECT_EQ(F::usedValueForSubscription(subscription("POST"), "NUMBER", 3, "SMS"), "3 SMS used this month");

    EXPECT_EQ(F::remainValueForType("NUMBER", 30, "SMS", "SMS"), "30 SMS left");
    EXPECT_EQ(F::remainValueForType("SECOND", 600, "min", "VOICE"), "10 min left");
    // The unit argument is empty here and "MB" still appears, because for bytes the unit comes
    // from the value.
    EXPECT_EQ(F::remainValueForType("BYTE", 1.5 * kMiB, "", "DATA"), "1.5 MB left");
    EXPECT_EQ(F::remainValueForType("DKK", 12.5, "DKK", "PRICE"), "12.50 DKK left");
    platform::Locale::setCurrent(platform::Locale("de_DE"));
    // The decimal sign follows the current locale, while the wording stays as it was.
    EXPECT_EQ(F::remainValueForType("DKK", 12.5, "DKK", "PRICE"), "12,50 DKK left");
}

// MARK: - Money

TEST_F(FormattingTest, GeneralAmountRule) {
    brand("Quellin");
    // The amount comes in as text with a decimal point whatever the locale. The output has no
    // thousands separator.
    EXPECT_EQ(F::stringToCurrencyString("1234.5", "DKK", false, true), "1234.50 DKK");
    EXPECT_EQ(F::stringToCurrencyString("12.5", "", false, true), "12.50");
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. Rounding halves to the even
    // digit would give 2.
    EXPECT_EQ(F::stringToCurrencyString("2.5", "DKK", false, false), "3 DKK");
    EXPECT_EQ(F::stringToCurrencyString("-2.5", "DKK", false, false), "-3 DKK");
    EXPECT_EQ(F::stringWithoutDecimalToCurrencyString("99.4"), "99 DKK");
    // This shorter form takes the currency from the "CURRENCY" setting instead of an argument.
    EXPECT_EQ(F::stringToCurrencyString("7", true), "7.00 DKK");
    platform::Locale::setCurrent(platform::Locale("da_DK"));
    EXPECT_EQ(F::stringToCurrencyString("1234.5", "DKK", false, true), "1234,50 DKK");
    defaults()->removeObjectForKey("CURRENCY");
    // With no currency set, the blank before it goes too, so the text ends at the last digit.
    EXPECT_EQ(F::stringToCurrencyString("7", true), "7,00");
}

TEST_F(FormattingTest, RuvesaDualDisplayFollowsTheConfiguredDates) {
    brand("Ruvesa");
    // One date long gone and one far ahead, so each row decides which display phases have begun
    // without moving the clock.
    const char* past = "2000-01-01";
    const char* future = "2999-01-01";
    // With a rate of 2, 30 in local money is 15.00 in euros (30 / 2); when the interface already
    // delivers euros, 30 is 60.00 in local money (30 * 2). A passed euro-only date wins over both
    // dual dates. With dual off, the euro-first phase shows euros alone and the local-first phase
    // falls back to the general text. A date that is empty or unreadable counts as not passed.
    struct Case {
        bool apiInEuros;
        double rate;
        const char* euroOnly;
        const char* dualEuroFirst;
        const char* dualLocalFirst;
        bool dual;
        std::string text;
    } cases[] = {
        {false, 2, future, future, future, true, "30.00 LTL"},  // no date passed: the general rule
        {false, 2, future, past, future, true, "15.00 \u20AC (30.00 Lt)"},
        {false, 2, future, past, future, false, "15.00 \u20AC"},
        {false, 2, past, past, past, true, "15.00 \u20AC"},
        {false, 2, future, future, past, true, "30.00 Lt (15.00 \u20AC)"},
        {false, 2, future, future, past, false, "30.00 LTL"},
        {true, 2, future, past, future, true, "30.00 \u20AC (60.00 Lt)"},
        {false, 2, "", "not a date", past, true, "30.00 Lt (15.00 \u20AC)"},
        // No usable exchange rate: no second figure can be computed, so the amount is shown as given.
        {false, 0, future, past, future, true, "30.00 LTL"},
        {true, 0, past, past, past, true, "30.00 LTL"},
        {false, -3, past, past, past, true, "30.00 LTL"},
    };
    for (const auto& c : cases) {
        // The settings must be in the cached configuration before the amount is formatted, since
        // the call itself receives only the amount, the currency and two flags.
        configure(Value{{"APIInEuros", c.apiInEuros},
                        {"EuroExchangeRate", c.rate},
                        {"DateEuroOnly", c.euroOnly},
                        {"DateDualEuroFirst", c.dualEuroFirst},
                        {"DateDualLocalFirst", c.dualLocalFirst}});
        EXPECT_EQ(F::stringToCurrencyString("30", "LTL", c.dual, true), c.text) << c.text;
    }
}

TEST_F(FormattingTest, CurrencyDatesCountFromTheStartOfTheirDay) {
    // The fixture's clock stands at 2023-11-14 22:13:20 UTC.
    EXPECT_TRUE(F::shouldShowCurrencyForDateString(std::string("2023-11-14")));
    EXPECT_FALSE(F::shouldShowCurrencyForDateString(std::string("2023-11-15")));
    EXPECT_FALSE(F::shouldShowCurrencyForDateString(std::nullopt));
    // The display form of a date is not accepted and reads as not reached, just like a missing
    // one.
    EXPECT_FALSE(F::shouldShowCurrencyForDateString(std::string("14.11.2023")));
    platform::TimeZone::setCurrent(platform::TimeZone("Pacific/Kiritimati"));  // UTC+14: already the 15th
    // The same instant is 12:13 on the 15th in this zone, so a date refused under UTC is now
    // accepted.
    EXPECT_TRUE(F::shouldShowCurrencyForDateString(std::string("2023-11-15")));
}

// MARK: - Phone numbers and names

TEST_F(FormattingTest, PhoneNumbersPerBrand) {
    // For "Varko", 358401234567 loses 358, gains a leading 0 and gets a hyphen after the third
    // digit: 040-1234567. A number that starts with 45 loses just those two digits. "Dalmor" drops
    // two digits and groups the rest as 3, 2 and 3. "PLX" cuts a leading 372 only when the number
    // is longer than 8 digits, so 37212345 stays whole.
    struct Case {
        const char* brand;
        const char* number;
        std::string shown;
    } cases[] = {
        {"Varko", "358401234567", "040-1234567"},
        {"Varko", "4540123456", "040-123456"},
        {"Quellin", "358401234567", "040 1234567"},
        {"Dalmor", "4512345678", "123 45 678"},
        {"PLX", "37251234567", "51234567"},
        {"PLX", "37212345", "37212345"},  // not longer than 8: unchanged
        {"PLX", "4951234567", "4951234567"},
        {"Varko DK", "4512345678", "12345678"},
        // The default rule keeps the last 8 digits; a number of 8 or fewer has nothing to cut and shows whole.
        {"ZINTARO", "12345678", "12345678"},
        {"Ruvesa", "3701234567", "01234567"},
        {"Ruvesa", "1234567", "1234567"},
        {"Varko DK", "112", "112"},
        {"Varko DK", "", ""},
        // Too short for the cuts: what is left, never a failure.
        {"Varko", "35", "0"},
        {"Varko", "3584", "04"},
        {"Quellin", "", "0"},
        {"Dalmor", "45123", "123"},
        {"Dalmor", "4512345", "123 45"},
        {"Dalmor", "4", ""},
    };
    for (const auto& c : cases) {
        brand(c.brand);
        EXPECT_EQ(F::formatPhoneNumber(c.number), c.shown) << c.brand << " " << c.number;
    }
}

TEST_F(FormattingTest, DefaultPhoneRuleStoresItsResult) {
    brand("Varko DK");
    F::formatPhoneNumber("4587654321");
    // Formatting has a side effect under the default rule: the shortened number is also written to
    // the "phoneNumber" setting.
    EXPECT_EQ(defaults()->stringForKey("phoneNumber"), "87654321");
    brand("Varko");
    F::formatPhoneNumber("358401234567");
    // The "Varko" rule does not store its result, so the number from the earlier call is still
    // there.
    EXPECT_EQ(defaults()->stringForKey("phoneNumber"), "87654321");
    brand("ZINTARO");
    F::formatPhoneNumber("23456789");
    // Eight digits leave nothing to cut, but the number is stored all the same.
    EXPECT_EQ(defaults()->stringForKey("phoneNumber"), "23456789");
}

TEST_F(FormattingTest, UserNameSeparatorsAndStripping) {
    // Unlike the phone number cases, no leading digits are removed and no 0 is added; only
    // separators go in. "04" is too short to need one and stays as it is.
    struct Case {
        const char* brand;
        const char* text;
        std::string shown;
    } cases[] = {
        {"Varko", "0401234567", "040-1234567"},
        {"Quellin", "0401234567", "040 1234567"},
        {"Dalmor", "12345678", "123 45 678"},
        {"PLX", "12345678", "12345678"},
        {"Varko", "04", "04"},
    };
    for (const auto& c : cases) {
        brand(c.brand);
        EXPECT_EQ(F::formatUsername(c.text), c.shown) << c.brand;
    }
    // Hyphens are removed as well as blanks, which turns a separated number back into plain
    // digits.
    EXPECT_EQ(F::stringWithoutSpacesFormString("040-123 45 67"), "0401234567");
}

// A host whose address book knows one name.
class ContactsHost : public DataLayerHost {
public:
    std::string contactName;
    // Records each number looked up, so a test can check both that no lookup took place and in
    // which form the number was passed.
    std::vector<std::string> asked;
    void contactNameForPhoneNumber(const std::string& phone,
                                   std::function<void(const std::string&)> completion) override {
        asked.push_back(phone);
        // The answer is queued on the main loop instead of given at once, so a caller cannot rely
        // on having it when the call returns. The name is copied at the time of asking, so a later
        // change of contactName does not alter an answer already queued.
        platform::dispatchMain([completion, name = contactName] { completion(name); });
    }
};

TEST_F(FormattingTest, DisplayNameFallsBackFromNicknameToContactToUserToLegalResponsible) {
    brand("Varko");
    auto host = std::make_shared<ContactsHost>();
    // The formatter is given no host as an argument, so this one must be made current before the
    // first name is requested.
    DataLayerHost::setCurrent(host);
    auto s = subscription();
    s->setMsisdn(std::string("358401234567"));
    auto user = insert<Info>();
    auto responsible = insert<Info>();
    s->setUser(user);
    s->setLegalResponsible(responsible);
    std::vector<std::string> names;
    auto record = [&](const std::string& name) { names.push_back(name); };

    // A nickname answers before the call returns, without the address book.
    s->setNickname(std::string("Work"));
    F::userNameFromSubscription(s, record);
    EXPECT_EQ(names, std::vector<std::string>{"Work"});
    EXPECT_TRUE(host->asked.empty());

    // An empty nickname counts as none, which opens the way to the address book for the cases
    // below.
    s->setNickname(std::string(""));
    // Each row empties one more source. An empty text and a missing one are both passed over, and
    // if nothing is left the callback still runs, with an empty name.
    struct Case {
        const char* contact;
        std::optional<std::string> user, responsible;
        std::string name;
    } cases[] = {
        {"Anna", std::string("Bo"), std::string("Cy"), "Anna"},
        {"", std::string("Bo"), std::string("Cy"), "Bo"},
        {"", std::string(""), std::string("Cy"), "Cy"},
        {"", std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        names.clear();
        host->contactName = c.contact;
        user->setName(c.user);
        responsible->setName(c.responsible);
        F::userNameFromSubscription(s, record);
        EXPECT_TRUE(names.empty());  // only once the address book has answered
        // Delivers the queued answer. It has to happen before the next row changes the names, or
        // that answer would land in the wrong row.
        runUntilIdle();
        EXPECT_EQ(names, std::vector<std::string>{c.name});
    }
    EXPECT_EQ(host->asked.back(), "040-1234567");  // the number in display form
}

// No nickname is set and the test installs no host of its own, so the name comes from the
// subscription's user. It still arrives by callback after the main loop has run, not during the
// call.
TEST_F(FormattingTest, SilentHostAnswersWithTheStoredNamesLater) {
    auto s = subscription();
    auto user = insert<Info>();
    user->setName(std::string("Bo"));
    s->setUser(user);
    std::vector<std::string> names;
    F::userNameFromSubscription(s, [&](const std::string& name) { names.push_back(name); });
    EXPECT_TRUE(names.empty());
    runUntilIdle();
    EXPECT_EQ(names, std::vector<std::string>{"Bo"});
}

// MARK: - Packages

class PackagesTest : public FormattingTest {
protected:
    // Prepares one subscription with a name of its own and the type "P1". A product is its current
    // package when its ID equals that type, so tests choose the current package through the ID
    // they pass to package().
    void SetUp() override {
        FormattingTest::SetUp();
        brand("Quellin");
        sub = subscription();
        sub->setName(std::string("Plan name"));
        sub->setSubscriptionType(std::string("P1"));
    }
    // Adds the product to the subscription straight away. A name or price left empty stands for a
    // value that is not there, which the summaries must cope with.
    std::shared_ptr<Product> package(const char* id, std::optional<std::string> name,
                                     std::optional<std::string> price = std::nullopt) {
        auto p = insert<Product>();
        p->setID(std::string(id));
        p->setName(name);
        p->setPrice(price);
        sub->addProductsObject(p);
        return p;
    }
    // The limit is given as text, as ProductQuota keeps it, and the allowance type defaults to an
    // ordinary quota with a figure.
    void quota(const std::shared_ptr<Product>& p, const char* unit, const char* category, const char* limit,
               const char* allowance = "QUOTA") {
        auto q = insert<ProductQuota>();
        q->setAllowanceType(std::string(allowance));
        q->setUnit(std::string(unit));
        q->setCategory(std::string(category));
        q->setLimit(std::string(limit));
        p->addProductQuotasObject(q);
    }
    std::shared_ptr<Subscription> sub;
};

TEST_F(PackagesTest, PackageNameIsTheCurrentPackagesElseTheSubscriptions) {
    EXPECT_EQ(F::packageNameForSubscription(sub), "Plan name");
    package("OTHER", std::string("Extra"));
    // "OTHER" does not match the type "P1", so this product is not the current package and its
    // name is ignored.
    EXPECT_EQ(F::packageNameForSubscription(sub), "Plan name");
    auto current = package("P1", std::string(""));
    // The current package now exists but its name is empty, so the subscription's name is still
    // used.
    EXPECT_EQ(F::packageNameForSubscription(sub), "Plan name");
    current->setName(std::string("Super"));
    EXPECT_EQ(F::packageNameForSubscription(sub), "Super");
}

// A count has no unit text, and the figure stands one blank from its name, as every other does.
TEST_F(PackagesTest, PackagesTextListsQuotasSortedByUnit) {
    auto current = package("P1", std::string("Super"), std::string("99 kr"));
    // The quotas go in as NUMBER, BYTE, CURRENCY and are expected as BYTE, CURRENCY, NUMBER, so
    // the order comes from sorting the unit names and not from insertion.
    quota(current, "NUMBER", "SMS", "100");
    quota(current, "BYTE", "DATA", "1073741824");
    quota(current, "CURRENCY", "PRICE", "10");

    // The first flag asks for the header line, with the quotas joined by separators and the price
    // at the end. Without it each quota ends in a line break and the price is left out. The second
    // flag decides whether quotas are listed at all.
    EXPECT_EQ(F::allCurrentPackagesStringForSubscription(sub, true, true),
              "Current subscription: Super\n1 GB data | 10 DKK price | 100 sms | 99 kr");
    EXPECT_EQ(F::allCurrentPackagesStringForSubscription(sub, false, true), "1 GB data\n10 DKK price\n100 sms\n");
    EXPECT_EQ(F::allCurrentPackagesStringForSubscription(sub, true, false), "Current subscription: Super\n");
    EXPECT_EQ(F::allCurrentPackagesStringForSubscription(sub, false, false), "");

    // Without a price the final separator goes; a configured separator replaces the default one.
    current->setPrice(std::nullopt);
    configure(Value{{"separatorSign", "/"}});
    // Only the last separator sign and the blank after it are removed. The blank before it stays,
    // which is why the text ends in "sms ".
    EXPECT_EQ(F::allCurrentPackagesStringForSubscription(sub, true, true),
              "Current subscription: Super\n1 GB data / 10 DKK price / 100 sms ");
}

// An allowance with no figure (a limit of 0): an unlimited one reads "Unlimited" and its category, with no unit; one
// that includes nothing (pay as you go) is not listed.
TEST_F(PackagesTest, PackagesTextSaysUnlimitedForAnAllowanceWithoutALimit) {
    auto current = package("P1", std::string("Unlimited Data"), std::string("299.00"));
    quota(current, "BYTE", "DATA", "0", "UNLIMITED");
    quota(current, "SECOND", "VOICE", "0", "UNLIMITED");
    quota(current, "EUR", "PAYGO_MONEY", "0", "PAY_GO");
    quota(current, "NUMBER", "SMS", "100");
    // Sorted by unit, BYTE comes before NUMBER and NUMBER before SECOND, so the limited texts
    // stand between the two unlimited entries. The EUR allowance would come second but is left
    // out.
    EXPECT_EQ(F::allCurrentPackagesStringForSubscription(sub, false, true),
              "Unlimited data\n100 sms\nUnlimited calls\n");
    EXPECT_EQ(F::allCurrentPackagesStringForSubscription(sub, true, true),
              "Current subscription: Unlimited Data\nUnlimited data | 100 sms | Unlimited calls | 299.00");
}

TEST_F(PackagesTest, PackageWithoutQuotasOrPriceKeepsTheHeaderWhole) {
    package("P1", std::string("Super"));
    // Nothing follows the header, so there is no final separator to remove. The trimming must not
    // take the line break or the end of the package name instead.
    EXPECT_EQ(F::allCurrentPackagesStringForSubscription(sub, true, true), "Current subscription: Super\n");
}

}  // namespace
