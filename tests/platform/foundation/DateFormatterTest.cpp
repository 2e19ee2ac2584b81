#include "platform/foundation/DateFormatter.h"

#include "platform/foundation/Calendar.h"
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
