/*
 * Does calendar arithmetic in a time zone through ICU. Each operation gets the thread's calendar
 * for its zone from makeCalendar, already set to a date, changes or reads its fields, and returns
 * plain values. Dates are seconds outside and milliseconds inside ICU. Calendar objects with the
 * same zone name share that ICU calendar within a thread, so one use must be finished before the
 * next begins.
 */
#include "platform/foundation/Calendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

namespace platform {

namespace {

// An ICU calendar costs about ten times more to make (its zone's rules are read) than to set to a date, and dates
// are worked out for every record of a reply: each thread keeps one calendar per zone, and every use sets it to its
// date first (which forgets every field an earlier use set).
icu::GregorianCalendar* makeCalendar(const TimeZone& zone, double date) {
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::GregorianCalendar>> kept;
    auto& calendar = kept[zone.name()];
    UErrorCode status = U_ZERO_ERROR;
    // The ICU constructor takes ownership of the zone that createTimeZone allocates.
    if (!calendar)
        calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createTimeZone(
                                                                icu::UnicodeString::fromUTF8(zone.name())),
                                                            icu::Locale("en_US_POSIX"), status);
    calendar->setTime(date * 1000.0, status);
    // The map keeps ownership. The next call for this zone on the same thread sets this very
    // calendar to another date.
    return calendar.get();
}

double timeOf(const icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    return calendar.getTime(status) / 1000.0;
}

int field(const icu::Calendar& calendar, UCalendarDateFields which) {
    UErrorCode status = U_ZERO_ERROR;
    return calendar.get(which, status);
}

UCalendarDateFields icuField(Calendar::Unit unit) {
    switch (unit) {
        case Calendar::Year: return UCAL_YEAR;
        case Calendar::Month: return UCAL_MONTH;
        case Calendar::Day: return UCAL_DATE;
        case Calendar::Hour: return UCAL_HOUR_OF_DAY;
        case Calendar::Minute: return UCAL_MINUTE;
        case Calendar::Second: return UCAL_SECOND;
    }
    return UCAL_DATE;
}

}  // namespace

Calendar::Calendar(TimeZone zone) : zone_(std::move(zone)) {}

Calendar::Components Calendar::components(double date) const {
    auto calendar = makeCalendar(zone_, date);
    Components c;
    // The extended year has no era: it runs on through 0 (1 BC) into negative numbers.
    c.year = field(*calendar, UCAL_EXTENDED_YEAR);
    // ICU counts months from 0, so January is 0 there and 1 here.
    c.month = field(*calendar, UCAL_MONTH) + 1;
    c.day = field(*calendar, UCAL_DATE);
    c.hour = field(*calendar, UCAL_HOUR_OF_DAY);
    c.minute = field(*calendar, UCAL_MINUTE);
    c.second = field(*calendar, UCAL_SECOND);
    c.weekday = field(*calendar, UCAL_DAY_OF_WEEK);
    return c;
}

std::optional<double> Calendar::date(const Components& c) const {
    auto calendar = makeCalendar(zone_, 0);
    // Drops the fields of the date 0 set above, milliseconds included, so the result falls on a
    // whole second.
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, c.year);
    // ICU calendars are lenient by default: month 13 of 2023 is passed as 12 and becomes January
    // 2024. The weekday in c is not used.
    calendar->set(UCAL_MONTH, c.month - 1);
    calendar->set(UCAL_DATE, c.day);
    calendar->set(UCAL_HOUR_OF_DAY, c.hour);
    calendar->set(UCAL_MINUTE, c.minute);
    calendar->set(UCAL_SECOND, c.second);
    UErrorCode status = U_ZERO_ERROR;
    UDate time = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return time / 1000.0;
}

double Calendar::adding(Unit unit, int amount, double date) const {
    auto calendar = makeCalendar(zone_, date);
    UErrorCode status = U_ZERO_ERROR;
    // ICU pins a day the target month lacks: 31 January plus one month is the last day of
    // February.
    calendar->add(icuField(unit), amount, status);
    return timeOf(*calendar);
}

double Calendar::startOfDay(double date) const {
    auto calendar = makeCalendar(zone_, date);
    // The fields take effect together when timeOf asks for the time. Milliseconds are cleared as
    // well because a date may carry a fraction of a second.
    for (auto f : {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND}) calendar->set(f, 0);
    return timeOf(*calendar);
}

double Calendar::startOfMonth(double date) const {
    auto calendar = makeCalendar(zone_, date);
    calendar->set(UCAL_DATE, 1);
    for (auto f : {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND}) calendar->set(f, 0);
    return timeOf(*calendar);
}

Calendar::Components Calendar::difference(double from, double to, unsigned units) const {
    // ICU's fieldDifference moves the calendar forward by the whole amount of each field in turn, which is
    // exactly the largest-unit-first split.
    auto calendar = makeCalendar(zone_, from);
    UDate target = to * 1000.0;
    Components c;
    UErrorCode status = U_ZERO_ERROR;
    const std::pair<Unit, int Components::*> order[] = {
        {Year, &Components::year}, {Month, &Components::month},   {Day, &Components::day},
        {Hour, &Components::hour}, {Minute, &Components::minute}, {Second, &Components::second},
    };
    for (const auto& [unit, member] : order) {
        // Each step measures only what the larger units left over, so the order of the table
        // matters. For 90 minutes, Hour and Minute together give 1 and 30, while Minute alone
        // gives 90.
        if (units & unit) c.*member = calendar->fieldDifference(target, icuField(unit), status);
    }
    // ICU calls do nothing once status holds a failure, so one test after the loop covers all
    // units; a failure answers all zeros.
    if (U_FAILURE(status)) return {};
    return c;
}

int Calendar::daysBetweenDays(double from, double to) const {
    // Both ends are moved to the start of their day first, so 23:00 to 01:00 the next morning
    // counts as 1. Counting calendar days also makes a 23-hour day at a clock change count as a
    // whole one.
    return difference(startOfDay(from), startOfDay(to), Day).day;
}

}  // namespace platform
