/*
 * Checks how back-end date texts become instants, how instants become display texts, and how days,
 * hours and years between two instants are counted. Instants are seconds held in a double, and the
 * expected ones are mostly built by the fixture's local() from wall-clock parts in the current
 * time zone. The zone must therefore be set before local() is called. The counting tests also move
 * the fixture's clock, which stands for the present moment.
 */
#include "data/SelfServiceDate.h"
#include "data/SelfServiceFormatting.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/PlatformTest.h"

using platform::Calendar;
using platform::Locale;
using platform::TimeZone;

namespace {

// Fixes the zone and locale so that expected texts and instants do not depend on the machine.
// Copenhagen is of use because it has daylight saving, which the day counts must survive.
class SelfServiceDateTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        TimeZone::setCurrent(TimeZone("Europe/Copenhagen"));
        Locale::setCurrent(Locale("en_US"));
    }
    // Turns wall-clock parts into an instant in the zone current at the time of the call, so the
    // same arguments give another number after TimeZone::setCurrent. The result is dereferenced
    // unchecked, so the parts must form a date the calendar can resolve.
    static double local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        Calendar::Components c;
        c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = s;
        return *Calendar::gregorian().date(c);
    }
    static void setDateFormat(const std::string& pattern) {
        platform::UserDefaults::standard()->registerDefaults({{"DATE_FORMAT", pattern}});
    }
};

TEST_F(SelfServiceDateTest, BackEndDatesReadInTheirThreeShapes) {
    // An empty optional marks a text that must be refused. Trailing characters, a month 13 and the
    // display form 01.03.2015 all count as unreadable, not as a partly read date.
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"2015-03-01+02:00", local(2015, 3, 1, 2, 0)},  // the offset reads as the time of day
        {"2015-03-01+00:00", local(2015, 3, 1)},
        {"2015-03-01", local(2015, 3, 1)},
        {"2015-03-01T10:15:00+0200", 1425197700.0},  // 08:15 UTC
        {"2015-07-01T10:15:00+0000", 1435745700.0},
        {"2182-01-01+00:00", local(2182, 1, 1)},  // the no-expiry date
        {"01.03.2015", std::nullopt},
        {"", std::nullopt},
        {"2015-03-01 extra", std::nullopt},
        {"2015-13-01", std::nullopt},
        {"yesterday", std::nullopt},
    };
    // Twice over, and more texts than are remembered: a text read again answers as it did the first time.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            auto date = SelfServiceFormatting::dateFromSelfServiceString(std::string_view(c.text));
            EXPECT_EQ(date, c.expected) << c.text << " round " << round;
        }
    }
    EXPECT_EQ(SelfServiceFormatting::dateFromSelfServiceString(std::optional<std::string>()), std::nullopt);
}

TEST_F(SelfServiceDateTest, ADateReadAgainFollowsTheTimeZone) {
    const std::string_view text("2015-03-01+06:00");
    // The "+06:00" is read as six in the morning local time, so the instant depends on the current
    // zone. A remembered result for this text must not outlive a change of zone, and changing back
    // must give the first instant again.
    const double inCopenhagen = local(2015, 3, 1, 6);
    EXPECT_EQ(SelfServiceFormatting::dateFromSelfServiceString(text), inCopenhagen);
    TimeZone::setCurrent(TimeZone("America/New_York"));
    const double inNewYork = local(2015, 3, 1, 6);
    ASSERT_NE(inNewYork, inCopenhagen);
    EXPECT_EQ(SelfServiceFormatting::dateFromSelfServiceString(text), inNewYork);
    TimeZone::setCurrent(TimeZone("Europe/Copenhagen"));
    EXPECT_EQ(SelfServiceFormatting::dateFromSelfServiceString(text), inCopenhagen);
}

TEST_F(SelfServiceDateTest, BackEndDatesDoNotDependOnTheDeviceLocale) {
    Locale::setCurrent(Locale("ar_EG"));  // native digits in its own patterns
    EXPECT_EQ(SelfServiceFormatting::dateFromSelfServiceString(std::string_view("2015-03-01")), local(2015, 3, 1));
}

TEST_F(SelfServiceDateTest, DisplayDatesFollowTheBrandPattern) {
    double date = local(2015, 3, 1, 9, 5, 7);
    EXPECT_EQ(SelfServiceFormatting::selfServiceFormattedStringFromDate(date), "");  // no pattern: no text
    setDateFormat("dd.MM.yyyy");
    EXPECT_EQ(SelfServiceFormatting::selfServiceFormattedStringFromDate(date), "01.03.2015");
    // The full and last-updated forms add the time around the same brand pattern, at the end or at
    // the front.
    EXPECT_EQ(SelfServiceFormatting::selfServiceFormattedStringFullFromDate(date), "01.03.2015 09:05:07");
    EXPECT_EQ(SelfServiceFormatting::selfServiceFormattedForLastUpdatedFromDate(date), "09:05, 01.03.2015");
    EXPECT_EQ(SelfServiceFormatting::onlyDayFromDate(date), "01");
    EXPECT_EQ(SelfServiceFormatting::onlyMonthFromDate(date), "March");
    setDateFormat("d/M/yy");
    EXPECT_EQ(SelfServiceFormatting::selfServiceFormattedStringFromDate(date), "1/3/15");
}

TEST_F(SelfServiceDateTest, PeriodTextDropsTheStartYearWithinOneYear) {
    // Both dates lie in 2015, so the year is written once, at the end. The next pair crosses New
    // Year and keeps both years.
    EXPECT_EQ(SelfServiceFormatting::stringFromDateToDate(local(2015, 3, 1), local(2015, 3, 31)), "01.03 - 31.03.2015");
    EXPECT_EQ(SelfServiceFormatting::stringFromDateToDate(local(2014, 12, 15), local(2015, 1, 14)),
              "15.12.2014 - 14.01.2015");
}

TEST_F(SelfServiceDateTest, DaysLeftCountsCalendarDaysAcrossDaylightSaving) {
    clock().set(local(2015, 3, 10, 12, 0));
    EXPECT_EQ(SelfServiceFormatting::daysLeftToDate(local(2015, 3, 10, 23, 59)), 0);
    // Only about twelve hours lie between noon and 00:01, yet midnight is crossed, so the answer
    // is 1. Dividing elapsed seconds by 86400 would give 0.
    EXPECT_EQ(SelfServiceFormatting::daysLeftToDate(local(2015, 3, 11, 0, 1)), 1);
    EXPECT_EQ(SelfServiceFormatting::daysLeftToDate(local(2015, 3, 9, 12, 0)), -1);
    // Summer time starts on 29 March 2015 in this zone: that day has 23 hours.
    clock().set(local(2015, 3, 28, 0, 30));
    // From 00:30 on the 28th to 00:10 on the 30th is 46 hours 40 minutes, short of two full days
    // even without the lost hour, but two midnights are crossed.
    EXPECT_EQ(SelfServiceFormatting::daysLeftToDate(local(2015, 3, 30, 0, 10)), 2);
    clock().advance(24 * 3600);  // 29 March 00:30
    EXPECT_EQ(SelfServiceFormatting::daysLeftToDate(local(2015, 3, 30, 0, 10)), 1);
    // And ends on 25 October (a 25-hour day).
    clock().set(local(2015, 10, 25, 23, 30));
    // Half an hour is left on the clock, and the date still counts as one day away.
    EXPECT_EQ(SelfServiceFormatting::daysLeftToDate(local(2015, 10, 26, 0, 0)), 1);
}

// A next invoice date the back end has not moved on yet reads as due, never as a negative count of days.
TEST_F(SelfServiceDateTest, DaysToNextInvoiceStopAtZeroOnceTheDateHasPassed) {
    clock().set(local(2015, 3, 10, 12, 0));
    const struct {
        double date;
        int days;
    } cases[] = {{local(2015, 3, 12, 0, 0), 2},
                 {local(2015, 3, 10, 0, 1), 0},
                 {local(2015, 3, 9, 23, 59), 0},
                 {local(2015, 2, 10, 12, 0), 0},
                 {local(2015, 3, 11, 0, 0), 1}};
    // From noon on the 10th, 00:00 on the 12th is 36 hours off and counts as 2. A date at 23:59 on
    // the 9th would be -1 as a plain difference and is held at 0.
    for (auto& c : cases) EXPECT_EQ(SelfServiceFormatting::daysToNextInvoice(c.date), c.days) << c.date;
}

TEST_F(SelfServiceDateTest, CalendarDifferencesAnswerOnePartOfTheSplit) {
    EXPECT_EQ(SelfServiceDate::daysFromDateToDate(local(2015, 3, 10), local(2015, 3, 12)), 2);
    EXPECT_EQ(SelfServiceDate::daysFromDateToDate(local(2015, 1, 10), local(2015, 2, 12)), 2);  // 1 month, 2 days
    // 28 March to 30 March spans the 23-hour day and still is two days.
    EXPECT_EQ(SelfServiceDate::daysFromDateToDate(local(2015, 3, 28), local(2015, 3, 30)), 2);
    // A missing date on either side gives 0, which callers cannot tell from two dates on the same
    // day.
    EXPECT_EQ(SelfServiceDate::daysFromDateToDate(std::nullopt, local(2015, 3, 12)), 0);
    EXPECT_EQ(SelfServiceDate::daysFromDateToDate(local(2015, 3, 12), std::nullopt), 0);
    EXPECT_EQ(SelfServiceDate::test(local(2015, 3, 10), local(2015, 3, 12)), 2);

    EXPECT_EQ(SelfServiceDate::daysFromMonthBeginingToDate(local(2015, 3, 1, 10)), 0);
    // The first of the month counts as 0, so the 15th gives 14 and the 31st gives 30, whatever the
    // time of day.
    EXPECT_EQ(SelfServiceDate::daysFromMonthBeginingToDate(local(2015, 3, 15, 10)), 14);
    EXPECT_EQ(SelfServiceDate::daysFromMonthBeginingToDate(local(2015, 3, 31, 23, 59)), 30);
    EXPECT_EQ(SelfServiceDate::daysFromMonthBeginingToDate(std::nullopt), 0);
    EXPECT_EQ(SelfServiceDate::lastDayPreviousMonthDate(local(2015, 3, 15, 10)), local(2015, 3, 1));
    EXPECT_EQ(SelfServiceDate::lastDayPreviousMonthDate(std::nullopt), std::nullopt);

    // The 35th year is complete on 2 June 2015, one day after the end date, so 34 full years are
    // counted.
    EXPECT_EQ(SelfServiceDate::yearsFromDateToDate(local(1980, 6, 2), local(2015, 6, 1)), 34);
    EXPECT_EQ(SelfServiceDate::yearsFromDateToDate(local(1980, 6, 2), std::nullopt), 0);
    // The span is 2 days, 5 hours and 30 minutes. The answer is the hours part alone, 5, not the
    // 53 hours in total.
    EXPECT_EQ(SelfServiceDate::hoursFromDateToDate(local(2015, 3, 1, 8), local(2015, 3, 3, 13, 30)), 5);
    EXPECT_EQ(SelfServiceDate::hoursFromDateToDate(std::nullopt, local(2015, 3, 3)), 0);
}

}  // namespace
