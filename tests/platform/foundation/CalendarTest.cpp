#include "platform/foundation/Calendar.h"

#include "tests/support/PlatformTest.h"

using namespace platform;

class CalendarTest : public testsupport::PlatformTest {
protected:
    Calendar calendar_{TimeZone("Europe/Copenhagen")};
    double at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) const {
        return *calendar_.date({y, mo, d, h, mi, s});
    }
};

TEST_F(CalendarTest, AddingDaysKeepsTheLocalTimeAcrossDaylightSaving) {
    struct Case {
        int month, day;
        double hours;                                      // length of the day that is crossed
    } cases[] = {{3, 28, 23}, {10, 24, 25}, {6, 10, 24}};  // 2015: summer time began 29 March, ended 25 October
    for (const auto& c : cases) {
        double start = at(2015, c.month, c.day, 10, 0);
        double next = calendar_.addingDays(start, 1);
        auto parts = calendar_.components(next);
        EXPECT_EQ(parts.hour, 10) << c.month << "/" << c.day;
        EXPECT_EQ(parts.minute, 0);
        EXPECT_EQ(parts.day, c.day + 1);
        EXPECT_EQ(next - start, c.hours * 3600) << c.month << "/" << c.day;
    }
    EXPECT_EQ(calendar_.components(calendar_.adding(Calendar::Month, 1, at(2015, 1, 31, 10))),
              (Calendar::Components{2015, 2, 28, 10, 0, 0, 7}));
}

TEST_F(CalendarTest, DifferencesAreSplitLargestUnitFirst) {
    const unsigned ymd = Calendar::Year | Calendar::Month | Calendar::Day;
    struct Case {
        double from, to;
        unsigned units;
        Calendar::Components expected;
    } cases[] = {
        {at(2015, 1, 10), at(2015, 2, 12), ymd, {0, 1, 2}},
        {at(2015, 1, 10), at(2015, 2, 12), Calendar::Day, {0, 0, 33}},
        {at(2013, 5, 20), at(2015, 3, 1), ymd, {1, 9, 9}},
        {at(2015, 2, 12), at(2015, 1, 10), ymd, {0, -1, -2}},
        {at(2015, 3, 1, 8),
         at(2015, 3, 3, 7, 30),
         Calendar::Day | Calendar::Hour | Calendar::Minute,
         {0, 0, 1, 23, 30}},
        // a day across the change to summer time is one day, not 23 hours
        {at(2015, 3, 28, 10), at(2015, 3, 29, 10), Calendar::Day | Calendar::Hour, {0, 0, 1, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(calendar_.difference(c.from, c.to, c.units), c.expected);
}

TEST_F(CalendarTest, StartsOfDaysAndMonthsAndDayCounts) {
    double date = at(2015, 3, 17, 13, 45, 10);
    EXPECT_EQ(calendar_.startOfDay(date), at(2015, 3, 17));
    EXPECT_EQ(calendar_.startOfMonth(date), at(2015, 3, 1));
    EXPECT_EQ(calendar_.components(calendar_.startOfMonth(date) - 1).day, 28);  // the day before: last of February

    double now = at(2015, 3, 17, 23, 30);
    EXPECT_EQ(calendar_.daysBetweenDays(now, at(2015, 3, 17, 23, 59)), 0);
    EXPECT_EQ(calendar_.daysBetweenDays(now, at(2015, 3, 18, 0, 1)), 1);
    EXPECT_EQ(calendar_.daysBetweenDays(now, at(2015, 3, 16, 12)), -1);
    EXPECT_EQ(calendar_.daysBetweenDays(at(2015, 3, 1), at(2015, 4, 1)), 31);  // across the summer-time change

    // Day 0 of a month is the last day of the month before.
    EXPECT_EQ(calendar_.components(at(2015, 3, 0)).day, 28);
    // The same moment is a different local day in another zone.
    EXPECT_EQ(Calendar(TimeZone("America/New_York")).components(at(2015, 3, 17, 3)).day, 16);
}
