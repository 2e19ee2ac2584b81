#pragma once
#include <optional>
#include <string>
#include <string_view>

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
    // "dd".
    static std::string onlyDayFromDate(double date);
    // "MMMM" in the device's locale.
    static std::string onlyMonthFromDate(double date);
    // "01.03 - 31.03.2015" (same year) or "15.12.2014 - 14.01.2015".
    static std::string stringFromDateToDate(double start, double end);

    // The pattern stored under "DATE_FORMAT" ("" when none).
    static std::string dateFormat();
};
