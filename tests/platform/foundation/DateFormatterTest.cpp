#include "platform/foundation/DateFormatter.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Calendar.h"
#include "tests/support/ICUDateReading.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

class DateFormatterTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Locale::setCurrent(Locale("da_DK"));
        TimeZone::setCurrent(TimeZone("Europe/Copenhagen"));
    }
    static std::optional<double> read(const std::string& pattern, const std::string& text,
                                      Locale locale = Locale::posix()) {
        DateFormatter formatter;
        formatter.setLocale(std::move(locale));
        formatter.setDateFormat(pattern);
        return formatter.dateFromString(text);
    }
    static double local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return *Calendar(TimeZone::current()).date({y, mo, d, h, mi, s});
    }
};

TEST_F(DateFormatterTest, BackEndDateShapesReadStrictly) {
    // The "+" of the first shape is a plain character: the offset is read as the time of that local day.
    EXPECT_EQ(read("yyyy-MM-dd+HH:mm", "2182-01-01+00:00"), local(2182, 1, 1));
    EXPECT_EQ(read("yyyy-MM-dd+HH:mm", "2182-01-01+00:00", Locale::current()), local(2182, 1, 1));
    EXPECT_EQ(read("yyyy-MM-dd+HH:mm", "2015-03-01+02:00"), local(2015, 3, 1, 2, 0));
    EXPECT_FALSE(read("yyyy-MM-dd+HH:mm", "2015-03-01"));
    EXPECT_EQ(read("yyyy-MM-dd", "2015-03-01"), local(2015, 3, 1));
    EXPECT_EQ(read("yyyy-MM-dd'T'HH:mm:ssZ", "2015-03-01T10:15:00+0200"), 1425197700.0);  // 08:15 UTC
    EXPECT_EQ(local(2015, 3, 1), 1425164400.0);  // midnight in Copenhagen, 23:00 UTC the day before

    struct Case {
        const char* pattern;
        const char* text;
    } rejected[] = {
        {"yyyy-MM-dd", "2015-03-01+02:00"},  // trailing text is not read
        {"yyyy-MM-dd", "2015-03-01 "},
        {"yyyy-MM-dd", "2015-13-01"},
        {"yyyy-MM-dd", "2015-02-30"},
        {"yyyy-MM-dd", "01.03.2015"},
        {"yyyy-MM-dd", ""},
        {"yyyy-MM-dd'T'HH:mm:ssZ", "2015-03-01T10:15:00"},
        {"dd.MM.yyyy", "2015-03-01"},
    };
    for (const auto& c : rejected) EXPECT_FALSE(read(c.pattern, c.text)) << c.pattern << " / " << c.text;
}

TEST_F(DateFormatterTest, WritesInTheFormattersLocaleAndTimeZone) {
    double date = 1425197700.0;  // 2015-03-01 08:15 UTC
    DateFormatter formatter;
    EXPECT_EQ(formatter.locale().identifier(), "da_DK");
    EXPECT_EQ(formatter.timeZone().name(), "Europe/Copenhagen");
    formatter.setDateFormat("HH:mm, dd.MM.yyyy");
    EXPECT_EQ(formatter.stringFromDate(date), "09:15, 01.03.2015");
    formatter.setTimeZone(TimeZone("America/New_York"));
    EXPECT_EQ(formatter.stringFromDate(date), "03:15, 01.03.2015");
    formatter.setDateFormat("MMMM");
    EXPECT_EQ(formatter.stringFromDate(date), "marts");
    formatter.setLocale(Locale("de_DE"));
    EXPECT_EQ(formatter.stringFromDate(date), "M\xC3\xA4rz");

    DateFormatter styled;
    styled.setLocale(Locale("en_US"));
    styled.setTimeZone(TimeZone::utc());
    EXPECT_EQ(styled.stringFromDate(date), "");  // neither pattern nor style
    EXPECT_FALSE(styled.dateFromString("3/1/15"));
    styled.setDateStyle(DateFormatter::Style::Short);
    EXPECT_EQ(styled.stringFromDate(date), "3/1/15");
    EXPECT_EQ(styled.dateFromString("3/1/15"), 1425168000.0);
}

TEST_F(DateFormatterTest, ReadsBackWhatItWrites) {
    DateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd'T'HH:mm:ssZ");
    for (double date : {0.0, 1425197700.0, 1445734800.0, 6690124800.0}) {
        EXPECT_EQ(formatter.dateFromString(formatter.stringFromDate(date)), date) << formatter.stringFromDate(date);
    }
}

using testsupport::readByICU;

// The numeric shapes read without ICU's parser give what it gives, in zones with and without daylight saving,
// next to their changes, across a skipped day and in years the zone's rules only foresee; whatever that reader
// does not take in full is left to ICU, which reads or refuses it; so is every text in a locale of another calendar
// or other digits.
TEST_F(DateFormatterTest, NumericShapesReadAsICUReadsThem) {
    const char* day = "yyyy-MM-dd";
    const char* dayAndTime = "yyyy-MM-dd+HH:mm";
    const char* stamp = "yyyy-MM-dd'T'HH:mm:ssZ";
    struct Case {
        const char* pattern;
        const char* text;
        enum {
            Read,
            WhereSteady,
            Refused,
            LeftToICU
        } reader;  // what the numeric reader does with it in the zones below
    } cases[] = {
        {dayAndTime, "2182-01-01+00:00", Case::Read},
        {dayAndTime, "2015-03-01+02:00", Case::Read},
        {dayAndTime, "2024-02-29+23:59", Case::Read},
        {dayAndTime, "2000-12-31+12:30", Case::Read},
        {dayAndTime, "2015-07-01+12:00", Case::Read},  // the summer around the two changes below
        {dayAndTime, "2015-12-01+12:00", Case::Read},
        {day, "2015-03-01", Case::Read},
        {day, "1970-01-01", Case::Read},
        {day, "2100-02-28", Case::Read},
        {stamp, "2015-03-01T10:15:00+0200", Case::Read},
        {stamp, "2015-03-01T10:15:59-0530", Case::Read},
        {stamp, "1999-12-31T23:59:59+0000", Case::Read},
        // Near the European and South American changes of 2015: read only when the zone keeps its offset.
        {dayAndTime, "2015-03-29+02:30", Case::WhereSteady},  // skipped in Copenhagen
        {dayAndTime, "2015-10-25+02:30", Case::WhereSteady},  // repeated in Copenhagen
        {dayAndTime, "2015-10-18+00:30", Case::WhereSteady},  // skipped in Sao Paulo
        {day, "2015-10-18", Case::WhereSteady},
        {day, "2011-12-30", Case::WhereSteady},  // the day Apia skipped
        // Refused by both.
        {day, "2015-02-29", Case::Refused},
        {day, "2015-13-01", Case::Refused},
        {day, "2015-00-10", Case::Refused},
        {day, "2015-03-00", Case::Refused},
        {day, "2015-03-01 ", Case::Refused},
        {day, "2015-03-01+02:00", Case::Refused},
        {day, "2015/03/01", Case::Refused},
        {day, "", Case::Refused},
        {dayAndTime, "2015-03-01", Case::Refused},
        {dayAndTime, "2015-03-01+24:00", Case::Refused},
        {dayAndTime, "2015-03-01+12:60", Case::Refused},
        {dayAndTime, "2015-03-01T12:00", Case::Refused},
        {dayAndTime, "2015-03-01+1a:00", Case::Refused},
        {stamp, "2015-03-01T10:15:00", Case::Refused},
        {stamp, "2015-03-01T10:15:60+0000", Case::Refused},
        // Other spellings ICU may read, left to it.
        {day, "2015-3-01", Case::LeftToICU},
        {day, " 2015-03-01", Case::LeftToICU},
        {day, "15-03-01", Case::LeftToICU},
        {day, "02015-03-01", Case::LeftToICU},
        {day, "1500-03-01", Case::LeftToICU},
        {dayAndTime, "2015-03-01+2:00", Case::LeftToICU},
        {stamp, "2015-03-01T10:15:00Z", Case::LeftToICU},
        {stamp, "2015-03-01T10:15:00+02:00", Case::LeftToICU},
        {stamp, "2015-03-01T10:15:00GMT+02:00", Case::LeftToICU},
        {"dd.MM.yyyy", "01.03.2015", Case::LeftToICU},
    };
    std::vector<std::pair<std::string, std::string>> places;  // zone, locale
    for (const char* zone : {"UTC", "Europe/Copenhagen", "America/Sao_Paulo", "Pacific/Apia", "Australia/Lord_Howe",
                             "Asia/Kathmandu", "No/Such_Zone"})
        places.emplace_back(zone, Locale::kPosixIdentifier);
    for (const char* locale : {"da_DK", "th_TH", "ar_EG", "ja_JP@calendar=japanese"})
        places.emplace_back("Europe/Copenhagen", locale);
    for (const auto& [zone, locale] : places) {
        for (const auto& c : cases) {
            SCOPED_TRACE(zone + " " + locale + " " + c.pattern + " / " + c.text);
            const auto expected = readByICU(c.pattern, c.text, zone, locale);
            const auto numeric = DateFormatter::readNumericShape(c.pattern, c.text, TimeZone(zone));
            if (c.reader == Case::Read) {
                EXPECT_TRUE(numeric);
            }
            if (c.reader == Case::Refused || c.reader == Case::LeftToICU) {
                EXPECT_FALSE(numeric);
            }
            const bool gregorianDigits = locale == Locale::kPosixIdentifier || locale == "da_DK";
            if (c.reader == Case::Refused && gregorianDigits) {
                EXPECT_FALSE(expected);
            }
            if (numeric && gregorianDigits) {
                EXPECT_EQ(numeric, expected);
            }
            DateFormatter formatter;
            formatter.setLocale(Locale(locale));
            formatter.setTimeZone(TimeZone(zone));
            formatter.setDateFormat(c.pattern);
            EXPECT_EQ(formatter.dateFromString(c.text), expected);
        }
    }
    // Each date of a year, at a time on each side of midnight, in a zone with daylight saving: the reader's
    // stretches between the zone's changes meet ICU's calendar on every day they take.
    const TimeZone copenhagen("Europe/Copenhagen");
    int read = 0;
    for (int dayOfYear = 0; dayOfYear < 366; ++dayOfYear) {
        for (const char* time : {"00:00", "02:30", "23:59"}) {
            const double noon = 1420113600.0 + dayOfYear * 86400.0;  // 2015-01-01 12:00 UTC onwards
            DateFormatter writer;
            writer.setLocale(Locale::posix());
            writer.setTimeZone(TimeZone::utc());
            writer.setDateFormat("yyyy-MM-dd");
            const std::string text = writer.stringFromDate(noon) + "+" + time;
            const auto numeric = DateFormatter::readNumericShape(dayAndTime, text, copenhagen);
            if (!numeric) continue;
            ++read;
            EXPECT_EQ(numeric, readByICU(dayAndTime, text, "Europe/Copenhagen")) << text;
        }
    }
    EXPECT_GT(read, 3 * 366 - 3 * 10);  // only the days near the two changes are left to ICU
}
