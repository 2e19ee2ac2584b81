/*
 * Calls the static event senders of SSMixpanel and reads back what the analytics client recorded
 * for the application's token. The fixture first writes the token, brand, locale and device model,
 * because the expected device entries are built from them. Each test then sends an event and looks
 * at the newest record, so sending has to come before reading. The tests cover a table of events
 * with fixed names and properties, the merging of device entries with an event's own, the
 * conversion of quota text to whole numbers, and the day count between two starts.
 */
#include "app/shell/SSMixpanel.h"

#include <functional>
#include <string>
#include <vector>

#include "data/DataStorage.h"
#include "data/Quota.h"
#include "data/SimpleQuota.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/Device.h"
#include "tests/support/PlatformTest.h"

using platform::Value;

namespace {

class SSMixpanelTest : public testsupport::PlatformTest {
protected:
    // The base set-up runs first, so the values written here stand over whatever it leaves behind.
    void SetUp() override {
        PlatformTest::SetUp();
        auto defaults = platform::UserDefaults::standard();
        // events() looks the client up under this same text. The two literals must change
        // together, or the tests would no longer read the events sent with this token.
        defaults->setString("MIXPANEL_TOKEN", "app-token");
        defaults->setString("BRAND_NAME", "Ruvesa");
        platform::Locale::setCurrent(platform::Locale("lt_LT"));
        platform::Device::currentDevice()->setModel("Phone 5");
    }
    // Gives an empty list when no client exists for the token, so a test can take a count before
    // anything was sent. The list is static because the method returns a reference, which must
    // outlive the call.
    const std::vector<platform::AnalyticsClient::Event>& events() {
        static const std::vector<platform::AnalyticsClient::Event> none;
        auto client = QuarvoCore::instance()->userMixpanel("app-token");
        return client ? client->events() : none;
    }
    // The last event sent with the application's token.
    const platform::AnalyticsClient::Event& last() { return events().back(); }
    // Checks a subset: keys in properties that expected does not name are let through, so one
    // event can be checked against its own entries and the device entries in turn. The event text
    // only labels failures.
    static void expectContains(const Value& properties, const Value& expected, const std::string& event) {
        for (const auto& [key, value] : expected.items()) {
            // Presence is asserted before the value is read, so a missing key is reported by name
            // instead of being looked up. A failed ASSERT leaves this helper only; the calling
            // test goes on.
            ASSERT_TRUE(properties.contains(key)) << event << ": " << key;
            EXPECT_EQ(properties[key], value) << event << ": " << key;
        }
    }
};

TEST_F(SSMixpanelTest, EveryCatalogueEventCarriesItsPropertiesAndTheDeviceProperties) {
    // The sender is stored as a function rather than called while the table is built, so the loop
    // can take a count just before each event.
    struct Case {
        std::function<void()> send;
        std::string name;
        Value properties;
    };
    const Value package{{"existing_package_name", "Basic"}, {"existing_package_code", "B1"}};
    const Value service{{"existing_package_name", "Basic"},
                        {"existing_package_code", "B1"},
                        {"service_name", "Roaming"},
                        {"service_code", "R9"},
                        {"service_type", "SERVICE"}};
    // The existing package comes from the first name and code passed, the new one from the second
    // pair. Distinct values (Basic/B1, Max/M2) make swapped arguments show up as a mismatch.
    const Value upgrade{{"existing_package_name", "Basic"},
                        {"existing_package_code", "B1"},
                        {"new_package_name", "Max"},
                        {"new_package_code", "M2"}};
    // Names are compared letter for letter, including the one that begins with "Event: ". Numeric
    // arguments differ within a call, such as 1, 2, 3, 4 for the login counts, so that two
    // exchanged counters fail.
    const std::vector<Case> cases = {
        {[] { SSMixpanel::addEventForSubscriptionOverviewAfterStartWithLoadingTime(3, 2); },
         "Opened subscription overview after app start",
         {{"loading_time", 3}, {"total_shown_subscriptions", 2}}},
        {[] { SSMixpanel::addEventForTopupSelectionWithTopupReferrer("donut", "Basic", "B1"); },
         "Opened data topup type selection",
         {{"topup_referrer", "donut"}, {"existing_package_name", "Basic"}, {"existing_package_code", "B1"}}},
        {[] { SSMixpanel::addEventForSubscriptionBalanceDetailsWithSubscriptionName("Basic", "B1"); },
         "Opened subscriptions balance details", package},
        {[] { SSMixpanel::addEventForSubscriptionInvoiceListWithSubscriptionName("Basic", "B1"); },
         "Opened subscriptions invoice list", package},
        {[] { SSMixpanel::addEventForSubscriptionInvoiceDetailsWithSubscriptionName("Basic", "B1"); },
         "Event: Opened subscriptions invoice details", package},
        {[] { SSMixpanel::addEventForSubscriptionServiceListWithSubscriptionName("Basic", "B1"); },
         "Opened subscriptions service list", package},
        {[] {
             SSMixpanel::addEventForSubscriptionServiceDetailsWithSubscriptionName("Basic", "B1", "Roaming", "R9",
                                                                                   "SERVICE");
         },
         "Opened subscription service details", service},
        {[] {
             SSMixpanel::addEventForUnsubscribeServiceWithSubscriptionName("Basic", "B1", "Roaming", "R9", "SERVICE");
         },
         "Unsubscribed from service", service},
        {[] { SSMixpanel::addEventForAddableServiceListWithSubscriptionName("Basic", "B1"); },
         "Opened list of addable services", package},
        {[] { SSMixpanel::addEventForSubscribeServiceWithSubscriptionName("Basic", "B1", "Roaming", "R9", "SERVICE"); },
         "Subscribed to service", service},
        {[] { SSMixpanel::addEventForSubscriptionPackageListWithSubscriptionName("Basic", "B1"); },
         "Opened subscription package list", package},
        {[] { SSMixpanel::addEventForSubscriptionPackageDetailsWithSubscriptionName("Basic", "B1"); },
         "Opened subscription package details", package},
        {[] { SSMixpanel::addEventForSubscriptionPackageConfirmationWithSubscriptionName("Basic", "B1", "Max", "M2"); },
         "Opened subscription package confirmation", upgrade},
        {[] { SSMixpanel::addEventForUpgradeSubscriptionPackageWithSubscriptionName("Basic", "B1", "Max", "M2"); },
         "Upgraded subscription package", upgrade},
        {[] { SSMixpanel::addEventForLoginErrorWithErrorMessage("Wrong", "401"); },
         "Login error",
         {{"error_name", "Wrong"}, {"error_description", "401"}}},
        {[] { SSMixpanel::addEventForSuccessfulLoginWithActiveMobileUsers(1, 2, 3, 4); },
         "Successful login",
         {{"active_mobile_users", 1},
          {"active_account_owners", 2},
          {"inactive_mobile_users", 3},
          {"inactive_account_owners", 4}}},
        {[] { SSMixpanel::addEventForLogoutWithActiveMobileUsers(1, 2, 3, 4, 5, 6, "OWNER"); },
         "Logout",
         {{"active_mobile_users", 1},
          {"active_account_owners", 2},
          {"inactive_mobile_users", 3},
          {"inactive_account_owners", 4},
          {"removed_mobile_users", 5},
          {"removed_account_owners", 6},
          {"user_role", "OWNER"}}},
        {[] { SSMixpanel::addEventForAccessedDynamicContentWithLinkTile("News", "https://example.net/n"); },
         "Accessed dynamic content",
         {{"link_title", "News"}, {"link_url", "https://example.net/n"}}},
        {[] { SSMixpanel::addEventForApiErrorWithRequestName("Product update", 503, "{}", "Down", "busy"); },
         "API error",
         {{"request_name", "Product update"},
          {"response_code", 503},
          {"response_content", "{}"},
          {"error_message", "Down"},
          {"error_description", "busy"}}},
        {[] { SSMixpanel::addEventForintroGuideClosedWithPageNumber(2); },
         "Intro guide closed",
         {{"intro_guide_page_number", 2}}},
    };
    // Brand, locale and model repeat what SetUp wrote; a change there has to be made here too.
    const Value device{{"DRIM App Name", "My Account"},    {"DRIM App Version", "4.2.0"},  {"DRIM Brand", "Ruvesa"},
                       {"DRIM Locale", "lt_LT"},           {"DRIM Manufacturer", "Apple"}, {"DRIM Model", "Phone 5"},
                       {"DRIM Operating System", "Linux"}, {"DRIM OS Version", "7.1"}};
    for (const auto& c : cases) {
        // The size is copied before sending, since events() hands out a reference to a list that
        // may grow.
        const size_t before = events().size();
        c.send();
        // Exactly one new event is required. This also makes sure that last() is the event just
        // sent and not one left from the case before; a failure here ends the test, skipping the
        // remaining cases.
        ASSERT_EQ(events().size(), before + 1) << c.name;
        EXPECT_EQ(last().name, c.name);
        expectContains(last().properties, c.properties, c.name);
        expectContains(last().properties, device, c.name);
        EXPECT_FALSE(last().properties.contains("DRIM Carrier")) << c.name;  // no SIM carrier known
    }
}

// On a key clash the device entry wins: the caller's "mine" gives way to the brand from SetUp,
// while "own", which clashes with nothing, is kept.
TEST_F(SSMixpanelTest, DeviceEntriesReplaceOwnOnesAndNullPropertiesSendOnlyThem) {
    SSMixpanel::addStatisticEvent("Custom", Value{{"DRIM Brand", "mine"}, {"own", 1}});
    EXPECT_EQ(last().properties["DRIM Brand"], "Ruvesa");
    EXPECT_EQ(last().properties["own"], 1);

    SSMixpanel::addStatisticEvent("Bare", nullptr);
    // Goes through the keys that were sent rather than the expected ones, so a stray entry fails,
    // for example "own" carried over from the event before.
    for (const auto& [key, value] : last().properties.items()) {
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test: "DRIM Brand" gives 0, "own" gives npos.
        const bool device = key.rfind("DRIM ", 0) == 0;
        const bool framework =
            QuarvoCore::superProperties().contains(key) || key == "token" || key == "time" || key == "distinct_id";
        EXPECT_TRUE(device || framework) << key;
    }

    // The carrier entry appears once a source supplies a name. The catalogue test sets no source
    // and expects the key to be absent, not empty.
    SSMixpanel::setCarrierNameSource([] { return std::optional<std::string>("Telco"); });
    SSMixpanel::addStatisticEvent("With carrier", nullptr);
    EXPECT_EQ(last().properties["DRIM Carrier"], "Telco");
}

// The quota holds its amounts as text, and the event carries limit, remaining and used as numbers
// with the fraction cut off: "1000.75" becomes 1000, where rounding would give 1001, and "23.25"
// becomes 23.
TEST_F(SSMixpanelTest, DonutEventReadsTheQuotaAsWholeNumbers) {
    auto quota = DataStorage::sharedInstance()->managedObjectContext()->insertNewObject<Quota>(Quota::kEntityName);
    quota->setCategory(std::string("DATA"));
    quota->setAllowanceType(std::string("QUOTA"));
    quota->setLimit(std::string("1024"));
    quota->setRemaining(std::string("1000.75"));
    quota->setUsed(std::string("23.25"));
    quota->setUnit(std::string("BYTE"));
    quota->setSortIndex(4);
    quota->setChargedAmount(std::string("0.00"));
    // The charged amount stays the text "0.00", and the two flags passed as true and false arrive
    // as the words "true" and "false", not as booleans.
    const Value expected{{"donut_category", "DATA"},
                         {"donut_allowance_type", "QUOTA"},
                         {"donut_limit", 1024},
                         {"donut_remaining", 1000},
                         {"donut_used", 23},
                         {"donut_unit", "BYTE"},
                         {"donut_sort_index", 4},
                         {"donut_charged_amount", "0.00"},
                         {"donut_is_buy_button_shown", "true"},
                         {"donut_is_graph_shown", "false"},
                         {"donut_service_codes", "S1,S2"},
                         {"existing_package_name", "Basic"},
                         {"existing_package_code", "B1"}};

    SSMixpanel::addEventForOpenDonutsDetailsWithQuota(*quota, "S1,S2", true, false, "Basic", "B1");
    EXPECT_EQ(last().name, "Opened donut details");
    expectContains(last().properties, expected, "quota");
    // Checks the type apart from the value, since an equality check may also accept 1024.0.
    EXPECT_TRUE(last().properties["donut_limit"].is_number_integer());

    // A SimpleQuota made from the same quota must yield the same properties, so the expected set
    // is reused unchanged.
    auto simple = SimpleQuota::initWithQuota(*quota);
    SSMixpanel::addEventForOpenDonutsDetailsWithQuota(*simple, "S1,S2", true, false, "Basic", "B1");
    expectContains(last().properties, expected, "simple quota");
}

TEST_F(SSMixpanelTest, StartedAppReportsTheWholeDaysSinceThePreviousStart) {
    // Taken once and used for both checks below: the first call must leave the count as it is, and
    // the second must raise it by exactly one.
    const size_t before = events().size();
    SSMixpanel::daysFromPreviousStart();
    EXPECT_EQ(events().size(), before);  // the first start sends nothing

    // An hour is less than a whole day, so the count is 0, yet the event is still sent; only the
    // lack of an earlier start suppresses it.
    advance(3600);
    SSMixpanel::daysFromPreviousStart();
    ASSERT_EQ(events().size(), before + 1);
    EXPECT_EQ(last().name, "Started app");
    EXPECT_EQ(last().properties["days_from_previous_start"], 0);

    advance(40 * 86400.0);  // more than a month: still counted in days
    SSMixpanel::daysFromPreviousStart();
    // Splitting the span into months and days would leave roughly 10 in the day part, not 40. No
    // count check is needed here: had no event been sent, last() would still show the 0 from
    // before.
    EXPECT_EQ(last().properties["days_from_previous_start"], 40);
}

}  // namespace
