/*
 * Splits the time between two dates by the Gregorian calendar and answers one part of it, or finds
 * a month's start. Missing dates are answered before the calendar is asked. The day count within a
 * month is the ordinary day difference, taken from that month's start.
 */
#include "data/SelfServiceDate.h"

#include "platform/foundation/Calendar.h"

using platform::Calendar;

int SelfServiceDate::daysFromDateToDate(Date from, Date to) {
    if (!from || !to) return 0;
    return test(*from, *to);
}

int SelfServiceDate::test(double from, double to) {
    return Calendar::gregorian().difference(from, to, Calendar::Year | Calendar::Month | Calendar::Day).day;
}

int SelfServiceDate::daysFromMonthBeginingToDate(Date date) {
    if (!date) return 0;
    return daysFromDateToDate(lastDayPreviousMonthDate(date), date);
}

SelfServiceDate::Date SelfServiceDate::lastDayPreviousMonthDate(Date date) {
    if (!date) return std::nullopt;
    return Calendar::gregorian().startOfMonth(*date);
}

int SelfServiceDate::yearsFromDateToDate(Date from, Date to) {
    if (!from || !to) return 0;
    return Calendar::gregorian().difference(*from, *to, Calendar::Year | Calendar::Month | Calendar::Day).year;
}

int SelfServiceDate::hoursFromDateToDate(Date from, Date to) {
    if (!from || !to) return 0;
    // Without Day in the split, the hours would run past 23: 26 hours must answer 2, not 26.
    return Calendar::gregorian().difference(*from, *to, Calendar::Day | Calendar::Hour | Calendar::Minute).hour;
}
