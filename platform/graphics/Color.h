#pragma once
#include <iosfwd>
#include <optional>
#include <string>

namespace platform {

// An RGBA colour, each component a fraction from 0 to 1 (not premultiplied). Two colours with equal components
// are equal, whichever way they were made.
struct Color {
    double red = 0, green = 0, blue = 0, alpha = 1;

    static Color rgba(double red, double green, double blue, double alpha = 1) { return {red, green, blue, alpha}; }
    // Components given as whole numbers out of 255.
    static Color rgba255(int red, int green, int blue, double alpha = 1);
    // A grey: `level` on red, green and blue.
    static Color white(double level, double alpha = 1) { return {level, level, level, alpha}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color gray() { return white(0.5); }
    static Color lightGray() { return white(2.0 / 3.0); }
    static Color darkGray() { return white(1.0 / 3.0); }
    static Color redColor() { return {1, 0, 0, 1}; }
    static Color greenColor() { return {0, 1, 0, 1}; }
    static Color blueColor() { return {0, 0, 1, 1}; }

    // "#RRGGBB", "RRGGBB", "#RRGGBBAA" or "RRGGBBAA" (hex digits in either case, "0x" also accepted as a prefix);
    // anything else answers none.
    static std::optional<Color> fromHex(const std::string& text);

    Color withAlpha(double newAlpha) const { return {red, green, blue, newAlpha}; }
    // "#RRGGBB" when opaque, else "#RRGGBBAA".
    std::string hexString() const;
    // Components rounded to whole numbers out of 255 ("rgba(77,21,112,1)"), for dumps and logs.
    std::string description() const;
    // Equality after rounding each component to a 255 step (for colours that went through a bitmap).
    bool nearlyEquals(const Color& other, int tolerance255 = 1) const;

    friend bool operator==(const Color&, const Color&) = default;
};

// Prints the description (readable test failures).
std::ostream& operator<<(std::ostream& out, const Color& color);

}  // namespace platform
