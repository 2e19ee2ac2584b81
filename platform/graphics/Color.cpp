/*
 * Converts colours between fractional components, hex text and printed text. Writing and
 * approximate comparison share one helper that clamps and rounds to steps of 255, so two colours
 * that print the same hex also compare as nearly equal.
 */
#include "platform/graphics/Color.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace platform {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Clamps before scaling, so 1.2 gives 255 and not a third hex digit; 0.5 gives 127.5, which rounds
// up to 128.
int to255(double component) {
    double clamped = component < 0 ? 0 : component > 1 ? 1 : component;
    return static_cast<int>(std::lround(clamped * 255));
}
}  // namespace

Color Color::rgba255(int red, int green, int blue, double alpha) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

std::optional<Color> Color::fromHex(const std::string& text) {
    std::string digits = text;
    if (!digits.empty() && digits[0] == '#') digits.erase(0, 1);
    else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.erase(0, 2);
    // An even length also guarantees that the loop below finds a second digit for each pair.
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    // Alpha starts at 255, so six digits give an opaque colour: "#FF8000" yields 255, 128, 0, 255.
    int values[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < digits.size(); i += 2) {
        int high = hexDigit(digits[i]), low = hexDigit(digits[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        values[i / 2] = high * 16 + low;
    }
    return Color{values[0] / 255.0, values[1] / 255.0, values[2] / 255.0, values[3] / 255.0};
}

std::string Color::hexString() const {
    char buffer[16];
    // Opacity is judged after rounding: an alpha of 0.999 becomes 255 and is left out.
    if (to255(alpha) == 255)
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", to255(red), to255(green), to255(blue));
    else
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", to255(red), to255(green), to255(blue), to255(alpha));
    return buffer;
}

std::string Color::description() const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "rgba(%d,%d,%d,%g)", to255(red), to255(green), to255(blue), alpha);
    return buffer;
}

bool Color::nearlyEquals(const Color& o, int tolerance255) const {
    return std::abs(to255(red) - to255(o.red)) <= tolerance255 &&
           std::abs(to255(green) - to255(o.green)) <= tolerance255 &&
           std::abs(to255(blue) - to255(o.blue)) <= tolerance255 &&
           std::abs(to255(alpha) - to255(o.alpha)) <= tolerance255;
}

std::ostream& operator<<(std::ostream& out, const Color& color) { return out << color.description(); }

}  // namespace platform
