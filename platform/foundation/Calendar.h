#pragma once
#include <optional>

#include "platform/foundation/Locale.h"

namespace platform {

// The Gregorian calendar in a time zone (the current one by default), through ICU. Dates are seconds since 1970.
// Adding days, months or years keeps the local time of day, across daylight-saving changes too; differences are
// split the calendar way: whole years first, then months, then days, and so on down the units asked for
// (10 January to 12 February is 1 month and 2 days, or 33 days when months are not asked for).
class Calendar {
public:
    enum Unit : unsigned { Year = 1, Month = 2, Day = 4, Hour = 8, Minute = 16, Second = 32 };

    struct Components {
        int year = 0;
        int month = 0;  // 1-12 as a date; any count as a difference
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int weekday = 0;  // 1 = Sunday ... 7 = Saturday; 0 in differences
        bool operator==(const Components&) const = default;
    };

    explicit Calendar(TimeZone zone = TimeZone::current());
    static Calendar gregorian(TimeZone zone = TimeZone::current()) { return Calendar(std::move(zone)); }

    const TimeZone& timeZone() const { return zone_; }

    Components components(double date) const;
    // The date of the local time given by year, month, day, hour, minute and second (out-of-range fields roll
    // over: day 0 is the last day of the month before); absent when ICU cannot compute it.
    std::optional<double> date(const Components& components) const;

    double adding(Unit unit, int amount, double date) const;
    double addingDays(double date, int days) const { return adding(Day, days, date); }
    double startOfDay(double date) const;
    // 00:00 on the first day of the date's month.
    double startOfMonth(double date) const;
    // The difference from `from` to `to` split into the `units` asked for (a mask of Unit); the others stay 0.
    // Negative when `to` is earlier.
    Components difference(double from, double to, unsigned units) const;
    // Whole calendar days between the two dates' days (0 for later the same day, 1 for tomorrow).
    int daysBetweenDays(double from, double to) const;

private:
    TimeZone zone_;
};

}  // namespace platform
