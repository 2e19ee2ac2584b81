#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Subscription;

// Formatting helpers used by every screen. This file holds the date half: reading the back end's date texts
// and writing display dates in the brand's pattern (the user default "DATE_FORMAT"). Dates are seconds since
// 1970; "none" is an absent optional.
//
// Each call makes a fresh formatter: nothing is carried from one call to the next. Back-end texts are read with
// the POSIX locale in the device's time zone; display texts use the device's locale and time zone.
class SelfServiceFormatting {
public:
    static constexpr const char* kDateFormatKey = "DATE_FORMAT";
    // The quotas' "does not expire" date.
    static constexpr const char* kNoExpiryDate = "2182-01-01+00:00";

    // "yyyy-MM-dd+HH:mm" (the two numbers after "+" are read as the time of day), then "yyyy-MM-dd", then
    // "yyyy-MM-dd'T'HH:mm:ssZ"; the whole text must be read. None for anything else, the empty text included.
    static std::optional<double> dateFromSelfServiceString(std::string_view text);
    static std::optional<double> dateFromSelfServiceString(const std::optional<std::string>& text);

    // The date in the pattern "DATE_FORMAT" ("" when the brand sets none).
    static std::string selfServiceFormattedStringFromDate(double date);
    // "DATE_FORMAT HH:mm:ss".
    static std::string selfServiceFormattedStringFullFromDate(double date);
    // "HH:mm, DATE_FORMAT" in the default time zone (the time-stamp headers).
    static std::string selfServiceFormattedForLastUpdatedFromDate(double date);
    // Calendar days from today to the date's day: 0 later today, 1 tomorrow, negative for past days.
    static int daysLeftToDate(double date);
    // The days a person reads before the next invoice: as daysLeftToDate, but 0 once the date has passed (the
    // back end moves the date on only after it has made the invoice, which is then due, not overdue by days).
    static int daysToNextInvoice(double date);
    // "dd".
    static std::string onlyDayFromDate(double date);
    // "MMMM" in the device's locale.
    static std::string onlyMonthFromDate(double date);
    // "01.03 - 31.03.2015" (same year) or "15.12.2014 - 14.01.2015".
    static std::string stringFromDateToDate(double start, double end);

    // The pattern stored under "DATE_FORMAT" ("" when none).
    static std::string dateFormat();

    // ---- Units, amounts, phone numbers and names (SelfServiceFormattingText.cpp) ----
    // The display rules per brand (user default "BRAND_NAME") and per quota unit type ("NUMBER", "SECOND" in
    // minutes, "BYTE", "CURRENCY", anything else money). Absent values read as the empty text, so no result ever
    // shows a placeholder for a missing value.
public:
    static constexpr const char* kBrandNameKey = "BRAND_NAME";
    static constexpr const char* kCurrencyKey = "CURRENCY";
    static constexpr const char* kPhoneNumberKey = "phoneNumber";

    // Byte counts in one common unit: the unit of the largest value (KB below 1 MiB "%.0f", MB below 1 GiB
    // "%.1f", else GB "%.2f"; divisor 1024). `unit` (may be null) receives the unit text, untouched for an empty
    // list. Rounded: written again in the shortest form (1.50 -> 1.5, 2.00 -> 2).
    static std::vector<std::string> formattedValueStringsForBytes(const std::vector<double>& bytes, std::string* unit,
                                                                  bool rounded);
    static std::string formattedValueStringForBytes(float bytes, bool rounded);
    // DATA_UNIT_KB, DATA_UNIT_MB or DATA_UNIT_GB.
    static std::string unitStringForBytes(float bytes);
    // The unit text of a quota of `type` and category `title`.
    static std::string unitForSubscription(const std::shared_ptr<Subscription>& subscription, const std::string& type,
                                           const std::string& title, float value);
    // The limit as text; none for a limit of 0.
    static std::optional<std::string> valueForType(const std::string& type, float limit);
    // The used value with its unit.
    static std::string valueForType(const std::string& type, float used, float max, const std::string& unit);
    // The used value and QUOTA_USED (QUOTA_USED_POST for a postpaid subscription of brand "Varko").
    static std::string usedValueForSubscription(const std::shared_ptr<Subscription>& subscription,
                                                const std::string& type, float used, const std::string& unit);
    // The remaining value and QUOTA_LEFT.
    static std::string remainValueForType(const std::string& type, float remaining, const std::string& unit,
                                          const std::string& category);
    static std::string stringForRemainValue(float value, float maxValue, const std::string& unit,
                                            const std::string& category);

    // Money. For brand "Ruvesa" the euro / local ("Lt") display follows the configured dates and exchange rate;
    // without a usable rate (0, negative or absent) the amount is written by the general rule, since no second
    // figure can be computed. General rule: "0.00" in the current locale's decimal mark (or the amount rounded to
    // a whole number without `decimals`), then a blank and the currency when there is one.
    static std::string stringToCurrencyString(const std::string& amount, const std::string& currency, bool dual,
                                              bool decimals);
    static std::string stringToCurrencyString(const std::string& amount, bool dual);
    static std::string stringWithoutDecimalToCurrencyString(const std::string& amount);
    // True when the day "yyyy-MM-dd" (device time zone) has begun; false for an absent or unreadable date.
    static bool shouldShowCurrencyForDateString(const std::optional<std::string>& date);

    // A number in international form without "+" in the brand's display form. Numbers too short for a brand's
    // cuts give what is left of them instead of failing. The default rule stores its result as "phoneNumber".
    static std::string formatPhoneNumber(const std::string& number);
    // The nickname at once; otherwise, once the address book has answered (on the main loop), the contact name,
    // else the user's name, else the legal responsible's name (else the empty text). Called exactly once.
    static void userNameFromSubscription(const std::shared_ptr<Subscription>& subscription,
                                         std::function<void(const std::string&)> completion);
    // The first current package's name, else the subscription's name.
    static std::string packageNameForSubscription(const std::shared_ptr<Subscription>& subscription);
    static std::string allCurrentPackagesStringForSubscription(const std::shared_ptr<Subscription>& subscription,
                                                               bool inOneLine, bool withProducts);
    // The separators of the brand's phone rule, without its prefix changes.
    static std::string formatUsername(const std::string& text);
    // The text without "-" and " ".
    static std::string stringWithoutSpacesFormString(const std::string& text);
};
