/*
 * Checks how a locale is derived from an environment value, how the process-wide locale and time
 * zone are pinned and dropped again, and which offsets a time zone gives at fixed instants. The
 * pinned values are shared state, which resetAll returns to the device's own.
 */
#include "platform/foundation/Locale.h"

#include "platform/foundation/SharedInstance.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

class LocaleTest : public testsupport::PlatformTest {};

TEST_F(LocaleTest, DeviceLocaleComesFromTheEnvironmentValue) {
    struct Case {
        const char* value;
        // The encoding after the point and the modifier after the at sign are cut off. C and POSIX
        // name no language or country, so they give en_US, as an empty value does.
        const char* identifier;
    } cases[] = {{"da_DK.UTF-8", "da_DK"}, {"de_DE@euro", "de_DE"}, {"en_GB", "en_GB"}, {"C", "en_US"},
                 {"POSIX", "en_US"},       {"C.UTF-8", "en_US"},    {"", "en_US"}};
    for (const auto& c : cases) EXPECT_EQ(Locale::identifierFromEnvironmentValue(c.value), c.identifier) << c.value;

    Locale danish("da_DK");
    EXPECT_EQ(danish.languageCode(), "da");
    EXPECT_EQ(danish.countryCode(), "DK");
    EXPECT_EQ(Locale("en").countryCode(), "");
}

TEST_F(LocaleTest, PinnedDefaultsLastUntilTheReset) {
    Locale::setCurrent(Locale("da_DK"));
    TimeZone::setCurrent(TimeZone("Europe/Copenhagen"));
    EXPECT_EQ(Locale::current().identifier(), "da_DK");
    EXPECT_EQ(TimeZone::current().name(), "Europe/Copenhagen");
    SharedInstances::resetAll();
    EXPECT_EQ(Locale::current(), Locale::device());
    EXPECT_EQ(TimeZone::current(), TimeZone::device());
}

TEST_F(LocaleTest, TimeZoneOffsetsIncludeDaylightSaving) {
    TimeZone copenhagen("Europe/Copenhagen");
    EXPECT_EQ(copenhagen.secondsFromGMT(1420070400), 3600);  // 2015-01-01
    EXPECT_EQ(copenhagen.secondsFromGMT(1435708800), 7200);  // 2015-07-01
    EXPECT_EQ(TimeZone::utc().secondsFromGMT(1435708800), 0);
    EXPECT_TRUE(TimeZone::named("Europe/Copenhagen"));
    EXPECT_FALSE(TimeZone::named("Mars/Olympus_Mons"));
}
