#pragma once
#include <optional>

// Calendar differences and month starts on back-end dates (seconds since 1970), each worked out with a new
// Gregorian calendar in the device's default time zone. A difference is split the calendar way and only one
// part of the split is answered: the days beyond whole months, the years, or the hours beyond whole days.
class SelfServiceDate {
public:
    using Date = std::optional<double>;

    // The day part of the difference split into years, months and days (10 January to 12 February: 2).
    // 0 when either date is missing.
    static int daysFromDateToDate(Date from, Date to);
    // Day of the month minus one; 0 for a missing date.
    static int daysFromMonthBeginingToDate(Date date);
    // 00:00 on the first day of the date's month; none for none.
    static Date lastDayPreviousMonthDate(Date date);
    // Whole years of the split; 0 when either date is missing.
    static int yearsFromDateToDate(Date from, Date to);
    // The hour part (0-23) of the difference split into days, hours and minutes; 0 when either is missing.
    static int hoursFromDateToDate(Date from, Date to);
    // daysFromDateToDate on two present dates.
    static int test(double from, double to);
};
