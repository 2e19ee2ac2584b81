/*
 * Turns app happenings into named analytics events. The event methods pack their arguments into a
 * property object, partly through shared helpers for packages, services and quotas, and hand it to
 * addStatisticEvent. That adds the app, device, locale and carrier values, reads the token from
 * the user defaults and passes everything to QuarvoCore. State outside the call is small: the
 * installed carrier source, and the time of the previous start, which daysFromPreviousStart reads
 * and then replaces.
 */
#include "app/shell/SSMixpanel.h"

#include "data/Quota.h"
#include "data/SimpleQuota.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"

using platform::Value;

namespace {

// The installed carrier source, dropped with the other shared instances between tests.
std::shared_ptr<SSMixpanel::CarrierNameSource> carrierSource(bool create = false) {
    // Without create this only looks, and may return null, so sending an event does not install an
    // empty source. With create the holder is made on first use, ready for setCarrierNameSource to
    // fill.
    static platform::SharedInstance<SSMixpanel::CarrierNameSource> shared;
    if (!create) return shared.current();
    return shared.get([] { return std::make_shared<SSMixpanel::CarrierNameSource>(); });
}

// Leaves the key untouched when the value is absent or empty, so the event carries no blank
// property and a value already under that key survives.
void putIfPresent(Value& properties, const char* key, const std::optional<std::string>& value) {
    if (value && !value->empty()) properties[key] = *value;
}

// A quota amount (a decimal text) as a whole number.
void putWholeNumber(Value& properties, const char* key, const std::optional<std::string>& value) {
    // Only an absent amount is left out; an empty text still goes through integerValue, unlike in
    // putIfPresent.
    if (value) properties[key] = platform::text::integerValue(*value);
}

}  // namespace

// Replaces the function inside the shared holder, so later events use the new one. Installing an
// empty function turns the carrier lookup off, as addStatisticEvent tests for that before calling.
void SSMixpanel::setCarrierNameSource(CarrierNameSource source) { *carrierSource(true) = std::move(source); }

// The common gate for events. The shared "DRIM" values are written over a copy of the caller's
// properties, so the caller's object stays unchanged and, where a shared value is available, it
// wins over a caller's entry of the same name.
void SSMixpanel::addStatisticEvent(const std::string& event, const Value& properties) {
    // Anything but an object is replaced by an empty one, because the writes below need string
    // keys.
    Value all = properties.is_object() ? properties : Value::object();
    auto bundle = platform::Bundle::mainBundle();
    auto device = platform::Device::currentDevice();
    auto defaults = platform::UserDefaults::standard();

    putIfPresent(all, "DRIM App Name",
                 bundle ? bundle->objectForInfoDictionaryKey("CFBundleDisplayName") : std::nullopt);
    putIfPresent(all, "DRIM App Version",
                 bundle ? bundle->objectForInfoDictionaryKey("CFBundleShortVersionString") : std::nullopt);
    putIfPresent(all, "DRIM Brand", defaults->stringForKey(kBrandNameKey));
    std::optional<std::string> carrier;
    // Two checks: the holder may not exist yet, and the function in it may be empty. The source is
    // asked again for each event, so a changed carrier shows up in the next one.
    if (auto source = carrierSource(); source && *source) carrier = (*source)();
    if (carrier && !carrier->empty()) all["DRIM Carrier"] = *carrier;
    else
        all.erase("DRIM Carrier");
    // From here on the values are set unconditionally, replacing entries of the same name.
    all["DRIM Locale"] = platform::Locale::current().identifier();
    all["DRIM Manufacturer"] = kManufacturer;
    all["DRIM Model"] = device->model();
    all["DRIM Operating System"] = device->systemName();
    all["DRIM OS Version"] = device->systemVersion();

    // Read per event, so a token stored while the app runs counts from the next event on. The
    // properties are moved into the call below and must not be used after it.
    const std::string token = defaults->stringForKey(kTokenKey).value_or("");
    QuarvoCore::instance()->trackEventToken(event, std::move(all), token);
}

// Gives the flags as the texts "true" and "false", so they reach the tracker as strings and not as
// boolean values.
std::string SSMixpanel::convertBooleanToString(bool value) { return value ? "true" : "false"; }

// Measures the gap between two calls, so it is meant to run once per start: a second call in the
// same run would measure from the first one. With no stored time, as on a first start, no event is
// sent and only the time is stored.
void SSMixpanel::daysFromPreviousStart() {
    auto defaults = platform::UserDefaults::standard();
    const double now = platform::Clock::current()->now();
    // The stored time must be read before the line at the end overwrites it. A stored value that
    // is not a number is treated like a missing one.
    if (auto previous = defaults->objectForKey(kPreviousStartKey); previous && previous->is_number()) {
        // The whole span in days, however many months it covers.
        const int days = platform::Calendar().difference(previous->get<double>(), now, platform::Calendar::Day).day;
        addStatisticEvent(kStartedAppEvent, Value{{"days_from_previous_start", days}});
    }
    // Runs whether or not an event was sent; otherwise the first start would leave nothing for the
    // second to measure from. It uses the same reading of the clock as the difference above, so no
    // time is lost between two spans.
    defaults->setDouble(kPreviousStartKey, now);
}

// MARK: - Events

void SSMixpanel::addEventForSubscriptionOverviewAfterStartWithLoadingTime(long long loadingTime,
                                                                          long long totalShownSubscriptions) {
    // Both figures go out as numbers, in whatever unit the caller measured; nothing is converted
    // here.
    addStatisticEvent("Opened subscription overview after app start",
                      Value{{"loading_time", loadingTime}, {"total_shown_subscriptions", totalShownSubscriptions}});
}

void SSMixpanel::addEventForOpenDonutsDetailsWithQuota(const Quota& quota, const std::string& serviceCodes,
                                                       bool buyButtonShown, bool graphIsShown,
                                                       const std::string& existingPackageName,
                                                       const std::string& existingPackageCode) {
    // The braces fill DonutQuota by position, so the order must follow its members. Limit,
    // remaining and used are alike in type, and swapping them would go unnoticed by the compiler.
    // The closing nullopt is the sort index, filled in next if the quota has one.
    DonutQuota donut{quota.Category(), quota.allowanceType(), quota.Limit(),         quota.Remaining(),
                     quota.Used(),     quota.Unit(),          quota.chargedAmount(), std::nullopt};
    if (auto index = quota.sortIndex()) donut.sortIndex = *index;
    addDonutEvent(donut, serviceCodes, buyButtonShown, graphIsShown, existingPackageName, existingPackageCode);
}

void SSMixpanel::addEventForOpenDonutsDetailsWithQuota(const SimpleQuota& quota, const std::string& serviceCodes,
                                                       bool buyButtonShown, bool graphIsShown,
                                                       const std::string& existingPackageName,
                                                       const std::string& existingPackageCode) {
    // The same mapping for the simple quota, which offers plain members where Quota has getters.
    // Keep both lists in the same order, so that either kind yields the same event.
    DonutQuota donut{quota.Category, quota.allowanceType, quota.Limit,         quota.Remaining,
                     quota.Used,     quota.Unit,          quota.chargedAmount, std::nullopt};
    if (quota.sortIndex) donut.sortIndex = *quota.sortIndex;
    addDonutEvent(donut, serviceCodes, buyButtonShown, graphIsShown, existingPackageName, existingPackageCode);
}

// Both quota overloads end here, which keeps the property names in one place. Amounts become
// numbers, while the charged amount stays text: a limit of "1024" is sent as the number 1024, a
// charged amount of "5" as "5".
void SSMixpanel::addDonutEvent(const DonutQuota& quota, const std::string& serviceCodes, bool buyButtonShown,
                               bool graphIsShown, const std::string& existingPackageName,
                               const std::string& existingPackageCode) {
    Value properties = Value::object();
    putIfPresent(properties, "donut_category", quota.category);
    putIfPresent(properties, "donut_allowance_type", quota.allowanceType);
    putWholeNumber(properties, "donut_limit", quota.limit);
    putWholeNumber(properties, "donut_remaining", quota.remaining);
    putWholeNumber(properties, "donut_used", quota.used);
    putIfPresent(properties, "donut_unit", quota.unit);
    // Tests for presence, not for the value, so a sort index of 0 is still sent.
    if (quota.sortIndex) properties["donut_sort_index"] = *quota.sortIndex;
    putIfPresent(properties, "donut_charged_amount", quota.chargedAmount);
    properties["donut_is_buy_button_shown"] = convertBooleanToString(buyButtonShown);
    properties["donut_is_graph_shown"] = convertBooleanToString(graphIsShown);
    // The codes and the package name and code are sent even when empty, unlike the quota's own
    // texts above, so these keys are present in every donut event.
    properties["donut_service_codes"] = serviceCodes;
    properties["existing_package_name"] = existingPackageName;
    properties["existing_package_code"] = existingPackageCode;
    addStatisticEvent("Opened donut details", properties);
}

// The base set for events about a subscription. The keys match those written in addDonutEvent, so
// package values can be compared across events. Name comes before code, and as both are strings a
// swap would compile.
Value SSMixpanel::packageProperties(const std::string& name, const std::string& code) {
    return Value{{"existing_package_name", name}, {"existing_package_code", code}};
}

// Extends the package set by three service keys. The service details, subscribe and unsubscribe
// events share it, so a key changed here changes in all three.
Value SSMixpanel::serviceProperties(const std::string& name, const std::string& code, const std::string& serviceName,
                                    const std::string& serviceCode, const std::string& serviceType) {
    Value properties = packageProperties(name, code);
    properties["service_name"] = serviceName;
    properties["service_code"] = serviceCode;
    properties["service_type"] = serviceType;
    return properties;
}

void SSMixpanel::addEventForTopupSelectionWithTopupReferrer(const std::string& topupReferrer,
                                                            const std::string& subscriptionName,
                                                            const std::string& subscriptionCode) {
    Value properties{{"topup_referrer", topupReferrer}};
    // The merge would overwrite equal keys, but the package set has no "topup_referrer", so the
    // referrer stays. The subscription's name and code travel under the "existing_package" keys.
    properties.update(packageProperties(subscriptionName, subscriptionCode));
    addStatisticEvent("Opened data topup type selection", properties);
}

void SSMixpanel::addEventForSubscriptionBalanceDetailsWithSubscriptionName(const std::string& name,
                                                                           const std::string& code) {
    addStatisticEvent("Opened subscriptions balance details", packageProperties(name, code));
}

void SSMixpanel::addEventForSubscriptionInvoiceListWithSubscriptionName(const std::string& name,
                                                                        const std::string& code) {
    addStatisticEvent("Opened subscriptions invoice list", packageProperties(name, code));
}

void SSMixpanel::addEventForSubscriptionInvoiceDetailsWithSubscriptionName(const std::string& name,
                                                                           const std::string& code) {
    addStatisticEvent("Event: Opened subscriptions invoice details", packageProperties(name, code));
}

void SSMixpanel::addEventForSubscriptionServiceListWithSubscriptionName(const std::string& name,
                                                                        const std::string& code) {
    // Sends the same properties as the list of addable services further down; only the event name
    // tells the two lists apart.
    addStatisticEvent("Opened subscriptions service list", packageProperties(name, code));
}

void SSMixpanel::addEventForSubscriptionServiceDetailsWithSubscriptionName(const std::string& name,
                                                                           const std::string& code,
                                                                           const std::string& serviceName,
                                                                           const std::string& serviceCode,
                                                                           const std::string& serviceType) {
    addStatisticEvent("Opened subscription service details",
                      serviceProperties(name, code, serviceName, serviceCode, serviceType));
}

void SSMixpanel::addEventForUnsubscribeServiceWithSubscriptionName(const std::string& name, const std::string& code,
                                                                   const std::string& serviceName,
                                                                   const std::string& serviceCode,
                                                                   const std::string& serviceType) {
    // Carries the same five properties as "Subscribed to service", so the direction of the change
    // lies in the event name alone.
    addStatisticEvent("Unsubscribed from service",
                      serviceProperties(name, code, serviceName, serviceCode, serviceType));
}

void SSMixpanel::addEventForAddableServiceListWithSubscriptionName(const std::string& name, const std::string& code) {
    addStatisticEvent("Opened list of addable services", packageProperties(name, code));
}

void SSMixpanel::addEventForSubscribeServiceWithSubscriptionName(const std::string& name, const std::string& code,
                                                                 const std::string& serviceName,
                                                                 const std::string& serviceCode,
                                                                 const std::string& serviceType) {
    addStatisticEvent("Subscribed to service", serviceProperties(name, code, serviceName, serviceCode, serviceType));
}

void SSMixpanel::addEventForSubscriptionPackageListWithSubscriptionName(const std::string& name,
                                                                        const std::string& code) {
    addStatisticEvent("Opened subscription package list", packageProperties(name, code));
}

void SSMixpanel::addEventForSubscriptionPackageDetailsWithSubscriptionName(const std::string& name,
                                                                           const std::string& code) {
    addStatisticEvent("Opened subscription package details", packageProperties(name, code));
}

void SSMixpanel::addEventForSubscriptionPackageConfirmationWithSubscriptionName(const std::string& name,
                                                                                const std::string& code,
                                                                                const std::string& newName,
                                                                                const std::string& newCode) {
    // The current package keeps the "existing_package" keys and the chosen one gets "new_package"
    // keys, so one event holds both sides of the change.
    Value properties = packageProperties(name, code);
    properties["new_package_name"] = newName;
    properties["new_package_code"] = newCode;
    addStatisticEvent("Opened subscription package confirmation", properties);
}

void SSMixpanel::addEventForUpgradeSubscriptionPackageWithSubscriptionName(const std::string& name,
                                                                           const std::string& code,
                                                                           const std::string& newName,
                                                                           const std::string& newCode) {
    // Uses the same four keys as the confirmation event, so an opened confirmation can be matched
    // with a completed upgrade. A key renamed in one must be renamed in the other.
    Value properties = packageProperties(name, code);
    properties["new_package_name"] = newName;
    properties["new_package_code"] = newCode;
    addStatisticEvent("Upgraded subscription package", properties);
}

void SSMixpanel::addEventForLoginErrorWithErrorMessage(const std::string& errorMessage,
                                                       const std::string& errorDescription) {
    // The message goes out as "error_name" here, whereas the API error event uses "error_message"
    // for its own.
    addStatisticEvent("Login error", Value{{"error_name", errorMessage}, {"error_description", errorDescription}});
}

void SSMixpanel::addEventForSuccessfulLoginWithActiveMobileUsers(long long activeMobileUsers,
                                                                 long long activeAccountOwners,
                                                                 long long inactiveMobileUsers,
                                                                 long long inactiveAccountOwners) {
    // The four counts are taken as the caller gives them, zeros included. They are neighbours of
    // one type, so the order of the arguments is all that keeps them apart.
    addStatisticEvent("Successful login", Value{{"active_mobile_users", activeMobileUsers},
                                                {"active_account_owners", activeAccountOwners},
                                                {"inactive_mobile_users", inactiveMobileUsers},
                                                {"inactive_account_owners", inactiveAccountOwners}});
}

void SSMixpanel::addEventForLogoutWithActiveMobileUsers(long long activeMobileUsers, long long activeAccountOwners,
                                                        long long inactiveMobileUsers, long long inactiveAccountOwners,
                                                        long long removedMobileUsers, long long removeAccountOwners,
                                                        const std::string& userRole) {
    // Repeats the four count keys of the log-in event, so the figures can be set against each
    // other, and adds the removed users and the role. Whether the counts are from before or after
    // the removal is up to the caller; nothing is subtracted here.
    addStatisticEvent("Logout", Value{{"active_mobile_users", activeMobileUsers},
                                      {"active_account_owners", activeAccountOwners},
                                      {"inactive_mobile_users", inactiveMobileUsers},
                                      {"inactive_account_owners", inactiveAccountOwners},
                                      {"removed_mobile_users", removedMobileUsers},
                                      {"removed_account_owners", removeAccountOwners},
                                      {"user_role", userRole}});
}

void SSMixpanel::addEventForAccessedDynamicContentWithLinkTile(const std::string& linkTitle,
                                                               const std::string& linkUrl) {
    addStatisticEvent("Accessed dynamic content", Value{{"link_title", linkTitle}, {"link_url", linkUrl}});
}

void SSMixpanel::addEventForApiErrorWithRequestName(const std::string& requestName, long long responseCode,
                                                    const std::string& content, const std::string& errorMessage,
                                                    const std::string& errorDescription) {
    // The response content is passed on whole, without shortening, so the size of the event grows
    // with the answer the caller hands in.
    addStatisticEvent("API error", Value{{"request_name", requestName},
                                         {"response_code", responseCode},
                                         {"response_content", content},
                                         {"error_message", errorMessage},
                                         {"error_description", errorDescription}});
}

void SSMixpanel::addEventForintroGuideClosedWithPageNumber(long long pageNumber) {
    // The number is sent as given; whether pages count from 0 or 1 is decided by the caller.
    addStatisticEvent("Intro guide closed", Value{{"intro_guide_page_number", pageNumber}});
}
