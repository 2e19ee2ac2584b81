/*
 * Reports what a subscriber does in the application as analytics events, through static functions
 * that need no instance. A caller passes plain strings, counts, flags or a quota record, and a
 * named operation turns them into a property set for addStatisticEvent, the common entry. The
 * private helpers build the sets that several operations share. What lasts between calls is the
 * installed carrier source and the stored time of the previous start. The source has to be
 * installed before the first event that should carry a carrier name, and daysFromPreviousStart
 * belongs once in a launch, since a second call would measure from the first.
 */
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// References are enough for the declarations below, so includers are spared the full quota types;
// code that reads a quota's fields must include their definitions.
class Quota;
class SimpleQuota;

// The catalogue of named analytics events of the subscriber's journey. Each operation fills its event's
// properties under fixed snake-case keys, in argument order; the common entry adds the device and application
// properties ("DRIM ...") and hands the event to the framework core's analytics client of the application's
// token (user default "MIXPANEL_TOKEN"). Main thread only.
//
// Values that cannot be looked up (a missing display name, version or brand, no SIM carrier) are left out of
// the properties rather than sent empty; quota fields that a record lacks are left out the same way.
class SSMixpanel {
public:
    // The key under which the token is looked up, not the token itself. Like the constants below
    // it is a pointer, so compare it as a std::string: == between two pointers compares addresses,
    // not text.
    static constexpr const char* kTokenKey = "MIXPANEL_TOKEN";
    static constexpr const char* kBrandNameKey = "BRAND_NAME";
    static constexpr const char* kPreviousStartKey = "days_from_previous_start";
    static constexpr const char* kStartedAppEvent = "Started app";
    // Fixed at compile time, so it reads the same whatever device or simulator the program runs
    // on.
    static constexpr const char* kManufacturer = "Apple";

    // The name of the SIM's carrier; the default knows none. The application installs the platform's carrier
    // information here; tests set their own.
    using CarrierNameSource = std::function<std::optional<std::string>()>;
    // Applies to the whole process, so a test that installs its own source affects later tests
    // until another is set. The function is called after this returns, so whatever it captures by
    // reference must outlive its use.
    static void setCarrierNameSource(CarrierNameSource source);

    // Copies `properties` (null: none of its own), adds the "DRIM " properties over them and tracks the event.
    static void addStatisticEvent(const std::string& event, const platform::Value& properties);
    // Gives text, so a property filled from it holds a string and not a boolean. Changing the
    // words would split an event's history into old and new values.
    static std::string convertBooleanToString(bool value);
    // Sends "Started app" with the whole days since the previous call (none on the first call), then stores now.
    static void daysFromPreviousStart();

    // Both arguments are integers, so swapping them compiles: the loading time goes first, the
    // number of subscriptions second.
    static void addEventForSubscriptionOverviewAfterStartWithLoadingTime(long long loadingTime,
                                                                         long long totalShownSubscriptions);
    // The quota's type picks the overload. DonutQuota below is a form that both record types can
    // be brought into, so that addDonutEvent fills the properties in one place. The two flags can
    // be swapped unnoticed: buy button first, graph second.
    static void addEventForOpenDonutsDetailsWithQuota(const Quota& quota, const std::string& serviceCodes,
                                                      bool buyButtonShown, bool graphIsShown,
                                                      const std::string& existingPackageName,
                                                      const std::string& existingPackageCode);
    // Takes the same arguments after the record as the Quota overload; a parameter added to one is
    // needed in the other and in addDonutEvent to keep their events alike.
    static void addEventForOpenDonutsDetailsWithQuota(const SimpleQuota& quota, const std::string& serviceCodes,
                                                      bool buyButtonShown, bool graphIsShown,
                                                      const std::string& existingPackageName,
                                                      const std::string& existingPackageCode);
    // The referrer comes before the subscription's name and code, unlike the operations below,
    // which begin with the subscription.
    static void addEventForTopupSelectionWithTopupReferrer(const std::string& topupReferrer,
                                                           const std::string& subscriptionName,
                                                           const std::string& subscriptionCode);
    // Name before code, as in the operations below that take a subscription. Both are strings, so
    // a swap compiles and files each under the other's key.
    static void addEventForSubscriptionBalanceDetailsWithSubscriptionName(const std::string& subscriptionName,
                                                                          const std::string& subscriptionCode);
    static void addEventForSubscriptionInvoiceListWithSubscriptionName(const std::string& subscriptionName,
                                                                       const std::string& subscriptionCode);
    // No argument identifies the invoice, so the event tells that one was opened for this
    // subscription, not which.
    static void addEventForSubscriptionInvoiceDetailsWithSubscriptionName(const std::string& subscriptionName,
                                                                          const std::string& subscriptionCode);
    static void addEventForSubscriptionServiceListWithSubscriptionName(const std::string& subscriptionName,
                                                                       const std::string& subscriptionCode);
    // The subscription's pair comes first, then the service's pair and its type, the same order as
    // in serviceProperties.
    static void addEventForSubscriptionServiceDetailsWithSubscriptionName(const std::string& subscriptionName,
                                                                          const std::string& subscriptionCode,
                                                                          const std::string& serviceName,
                                                                          const std::string& serviceCode,
                                                                          const std::string& serviceType);
    static void addEventForUnsubscribeServiceWithSubscriptionName(const std::string& subscriptionName,
                                                                  const std::string& subscriptionCode,
                                                                  const std::string& serviceName,
                                                                  const std::string& serviceCode,
                                                                  const std::string& serviceType);
    // Takes no service, because a list is shown and none has been chosen yet.
    static void addEventForAddableServiceListWithSubscriptionName(const std::string& subscriptionName,
                                                                  const std::string& subscriptionCode);
    static void addEventForSubscribeServiceWithSubscriptionName(const std::string& subscriptionName,
                                                                const std::string& subscriptionCode,
                                                                const std::string& serviceName,
                                                                const std::string& serviceCode,
                                                                const std::string& serviceType);
    static void addEventForSubscriptionPackageListWithSubscriptionName(const std::string& subscriptionName,
                                                                       const std::string& subscriptionCode);
    static void addEventForSubscriptionPackageDetailsWithSubscriptionName(const std::string& subscriptionName,
                                                                          const std::string& subscriptionCode);
    // The present package goes first and the new one second: a move from "Basic" (B1) to "Plus"
    // (P1) is passed as "Basic", "B1", "Plus", "P1". Reversed, it would be recorded as the
    // opposite move.
    static void addEventForSubscriptionPackageConfirmationWithSubscriptionName(const std::string& subscriptionName,
                                                                               const std::string& subscriptionCode,
                                                                               const std::string& newSubscriptionName,
                                                                               const std::string& newSubscriptionCode);
    // Takes the same four arguments as the confirmation, so one flow can pass the same values to
    // both and the two events can be matched.
    static void addEventForUpgradeSubscriptionPackageWithSubscriptionName(const std::string& subscriptionName,
                                                                          const std::string& subscriptionCode,
                                                                          const std::string& newSubscriptionName,
                                                                          const std::string& newSubscriptionCode);
    static void addEventForLoginErrorWithErrorMessage(const std::string& errorMessage,
                                                      const std::string& errorDescription);
    // Active counts precede inactive ones, with mobile users before account owners in both: two
    // active users, one active owner and three inactive owners are passed as 2, 1, 0, 3.
    static void addEventForSuccessfulLoginWithActiveMobileUsers(long long activeMobileUsers,
                                                                long long activeAccountOwners,
                                                                long long inactiveMobileUsers,
                                                                long long inactiveAccountOwners);
    // The first four counts keep the order of the login event; the removed ones follow, again
    // users before owners.
    static void addEventForLogoutWithActiveMobileUsers(long long activeMobileUsers, long long activeAccountOwners,
                                                       long long inactiveMobileUsers, long long inactiveAccountOwners,
                                                       long long removedMobileUsers, long long removeAccountOwners,
                                                       const std::string& userRole);
    static void addEventForAccessedDynamicContentWithLinkTile(const std::string& linkTitle, const std::string& linkUrl);
    // The numeric code between the strings lets the compiler catch a shifted argument list, but
    // the three texts after it can still be swapped unnoticed.
    static void addEventForApiErrorWithRequestName(const std::string& requestName, long long responseCode,
                                                   const std::string& content, const std::string& errorMessage,
                                                   const std::string& errorDescription);
    static void addEventForintroGuideClosedWithPageNumber(long long pageNumber);

private:
    // An unset field differs from an empty or zero one: a sortIndex of 0 is a value to send,
    // nullopt means the record has none. Limits and amounts are held as text, not as numbers to
    // calculate with.
    struct DonutQuota {
        std::optional<std::string> category, allowanceType, limit, remaining, used, unit, chargedAmount;
        std::optional<long long> sortIndex;
    };
    static void addDonutEvent(const DonutQuota& quota, const std::string& serviceCodes, bool buyButtonShown,
                              bool graphIsShown, const std::string& existingPackageName,
                              const std::string& existingPackageCode);
    // Returns a property set rather than sending it, so an operation can add further keys before
    // it passes the set to addStatisticEvent.
    static platform::Value packageProperties(const std::string& name, const std::string& code);
    // Takes the five arguments of the service details, subscribe and unsubscribe operations in
    // their order, so those can share one set of keys and differ by event name.
    static platform::Value serviceProperties(const std::string& name, const std::string& code,
                                             const std::string& serviceName, const std::string& serviceCode,
                                             const std::string& serviceType);
};
