/*
 * Runs argument lists through SelfServiceMain::parse and checks how the location option is read. A
 * table pairs each list with either the coordinate it must give or a piece of the error it must
 * produce, and one loop checks both kinds. A last parse without arguments shows that no location
 * is made up.
 */
#include <cmath>

#include "app/shell/SelfServiceMain.h"
#include "tests/support/PlatformTest.h"

namespace {

class LocationOptionTest : public testsupport::PlatformTest {};

TEST_F(LocationOptionTest, LocationIsLatitudeCommaLongitudeInDecimalDegrees) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<platform::Coordinate> position;  // none: refused
        // Only a part of the message is given, and it is read only when position is empty.
        const char* error;
    };
    // Accepted are the value as its own argument or after an equals sign, blanks around either
    // number, a leading plus and exponents: 5e1,1.25e1 gives 50 and 12.5. The limits themselves
    // are valid, so +90 and -180 pass while 90.0001 and -180.5 are refused with the number named.
    const Case cases[] = {
        {{"--location", "55.6795,12.5880"}, platform::Coordinate{55.6795, 12.5880}, ""},
        {{"--location=-33.8568, 151.2153"}, platform::Coordinate{-33.8568, 151.2153}, ""},
        {{"--location", " +90 , -180 "}, platform::Coordinate{90, -180}, ""},
        {{"--location", "0,0"}, platform::Coordinate{0, 0}, ""},
        {{"--location", "5e1,1.25e1"}, platform::Coordinate{50, 12.5}, ""},
        {{"--location"}, std::nullopt, "--location needs LAT,LON in decimal degrees: a position is missing"},
        {{"--location", ""}, std::nullopt, "is not LAT,LON"},
        {{"--location", "55.6795"}, std::nullopt, "is not LAT,LON"},
        {{"--location", "55,6795,12,5880"}, std::nullopt, "is not LAT,LON"},  // decimal commas
        {{"--location", "55.6795;12.5880"}, std::nullopt, "is not LAT,LON"},
        {{"--location", "55.6795,"}, std::nullopt, "is not LAT,LON"},
        {{"--location", "north,east"}, std::nullopt, "is not LAT,LON"},
        {{"--location", "55.6795x,12.5880"}, std::nullopt, "is not LAT,LON"},
        {{"--location", "nan,12"}, std::nullopt, "is not LAT,LON"},
        {{"--location", "inf,12"}, std::nullopt, "is not LAT,LON"},
        {{"--location", "0x10,12"}, std::nullopt, "is not LAT,LON"},
        {{"--location", "1e999,12"}, std::nullopt, "is not LAT,LON"},
        {{"--location", "++5,12"}, std::nullopt, "is not LAT,LON"},
        {{"--location", "90.0001,12"}, std::nullopt, "latitude 90.0001 is not within -90 to 90"},
        {{"--location", "55,-180.5"}, std::nullopt, "longitude -180.5 is not within -180 to 180"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto options = SelfServiceMain::parse(c.arguments, &error);
        const std::string shown = c.arguments.back();
        // Fatal, since the lines below dereference options whenever a position is expected.
        ASSERT_EQ(options.has_value(), c.position.has_value()) << shown << ": " << error;
        if (c.position) {
            ASSERT_TRUE(options->location) << shown;
            EXPECT_DOUBLE_EQ(options->location->latitude, c.position->latitude) << shown;
            EXPECT_DOUBLE_EQ(options->location->longitude, c.position->longitude) << shown;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << shown << ": " << error;
            // Searching backwards from index 0 can match only at the start, so every refusal must
            // open with this sentence, whatever reason follows it.
            EXPECT_EQ(error.rfind("--location needs LAT,LON in decimal degrees", 0), 0u) << error;
        }
    }
    // Without the option the run has no position of its own.
    auto plain = SelfServiceMain::parse({});
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->location);
}

}  // namespace
