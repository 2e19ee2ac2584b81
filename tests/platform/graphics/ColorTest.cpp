/*
 * Checks that colours read from hexadecimal text, compare by value, and print back to text that
 * reads as an equal colour.
 */
#include "platform/graphics/Color.h"

#include <gtest/gtest.h>

#include "tests/support/PlatformTest.h"

using platform::Color;

namespace {

struct HexCase {
    const char* text;
    std::optional<Color> expected;
};

class ColorTest : public testsupport::PlatformTest {};

TEST_F(ColorTest, FromHexReadsSixOrEightDigitsWithOrWithoutPrefix) {
    // Pairs of digits run red, green, blue, then an optional alpha: 4d, 15, 70 give 77, 21, 112,
    // and a last 80 gives 128 / 255. An expected nullopt means the whole text must be refused, as
    // with a leading space or a second # in front.
    const HexCase cases[] = {
        {"4d1570", Color::rgba255(77, 21, 112)},
        {"#4D1570", Color::rgba255(77, 21, 112)},
        {"0x4d1570", Color::rgba255(77, 21, 112)},
        {"4d157080", Color::rgba255(77, 21, 112, 128 / 255.0)},
        {"#ffffff", Color::whiteColor()},
        {"000000", Color::black()},
        {"#00000000", Color::clear()},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"abc", std::nullopt},
        {"#4d157", std::nullopt},
        {"4d15700", std::nullopt},
        {"4d1570801", std::nullopt},
        {"4g1570", std::nullopt},
        {" 4d1570", std::nullopt},
        {"##4d1570", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Color::fromHex(c.text), c.expected);
    }
}

TEST_F(ColorTest, EqualityIsByValueWhicheverWayTheColourWasMade) {
    EXPECT_EQ(Color::white(1), Color::whiteColor());
    EXPECT_EQ(Color::white(0, 0), Color::clear());
    EXPECT_EQ(Color::rgba(1, 0, 0).withAlpha(0.5), Color::rgba(1, 0, 0, 0.5));
    EXPECT_NE(Color::rgba(1, 0, 0), Color::rgba(1, 0, 0, 0.99));
    EXPECT_EQ(Color::rgba255(77, 21, 112).hexString(), "#4D1570");
    // A translucent colour prints its alpha as a fourth pair, while the opaque one above stays at
    // six digits.
    EXPECT_EQ(Color::rgba255(77, 21, 112, 128 / 255.0).hexString(), "#4D157080");
    EXPECT_EQ(Color::fromHex(Color::rgba255(1, 2, 3).hexString()), Color::rgba255(1, 2, 3));
}

}  // namespace
