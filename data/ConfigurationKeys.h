#pragma once
#include <utility>

// The keys of the operator's configuration file as the stored dictionary names them.
namespace configkeys {

inline constexpr const char* kRoot = "configuration";
inline constexpr const char* kApplication = "application";

// Booleans that read as false when the file lacks them (entry names matched without regard to case).
inline constexpr const char* kFalseBooleans[] = {
    "supportForIplookup",
    "showSupportContacts",
    "showZeroBalanceItems",
    "showPackageNameInQuotaBar",
    "allowLogon_iOS",
    "showStartViewUsage",
    "showDataPackageButton",
    "hideServiceDetailsTitle",
    "confirmServiceChange",
    "supportBuyMoreSurf",
    "showRemainingForDonut",
    "showUsageGraph",
    "showBillingPeriodDetails",
    "useQuotaDescription",
    "showUsedInQuotaBar",
    "APIInEuros",
    "showTimestamp",
    "showIntroGuide",
    "introUpdated",
};
// Booleans that read as true when the file lacks them.
inline constexpr const char* kTrueBooleans[] = {"showQuotaDetails", "showQuotaDaysLeft", "supportQuotaDetailsPage"};
// Texts stored as found; no key when the file lacks them.
inline constexpr const char* kTexts[] = {
    "excludeInvoicesFromSubscriptions",
    "excludeServicesFromSubscriptions",
    "excludedSubscriptions",
    "prepaidDefaultNamePrivate",
    "prepaidDefaultNameBusiness",
    "separatorSign",
    "useAlternateInvoiceLocalization",
    "DateEuroOnly",
    "DateDualLocalFirst",
    "DateDualEuroFirst",
    "passwordResetUrl",
    "CustomDisabledLoginMessageEndDate",
    "CustomDisabledLoginMessageStartDate",
    "CustomDisabledLoginMessageHeader",
    "CustomDisabledLoginMessageText",
};
// A number only when present / a number always (0 when absent).
inline constexpr const char* kShowQuotaTopupBuyButtonThreshold = "showQuotaTopupBuyButtonThreshold";
inline constexpr const char* kEuroExchangeRate = "EuroExchangeRate";
// Category to product identifiers, from five exact-case entries.
inline constexpr const char* kUnlimitedQuotas = "unlimitedQuotas";
inline constexpr std::pair<const char*, const char*> kUnlimitedEntries[] = {
    {"UnlimitedData", "DATA"}, {"UnlimitedSMS", "SMS"},       {"UnlimitedVoice", "VOICE"},
    {"UnlimitedMMS", "MMS"},   {"UnlimitedSMSMMS", "SMSMMS"},
};
// Exact-case entries of the forced upgrade; the address is kept in the stored dictionary until the next mapping.
inline constexpr const char* kMinimumAppVersion = "minimumAppVersion";
inline constexpr const char* kUpgradeURL = "upgradeUrliPhone";

inline constexpr const char* kShowZeroBalanceItems = "showZeroBalanceItems";
inline constexpr const char* kShowBillingPeriodDetails = "showBillingPeriodDetails";
inline constexpr const char* kExcludedSubscriptions = "excludedSubscriptions";
inline constexpr const char* kExcludeInvoicesFromSubscriptions = "excludeInvoicesFromSubscriptions";

}  // namespace configkeys
