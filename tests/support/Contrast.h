#pragma once
#include <algorithm>
#include <cmath>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace testsupport {

// Relative luminance of an opaque colour (sRGB components 0-1).
inline double luminance(const platform::Color& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
}

// Contrast ratio of two opaque colours, 1 to 21.
inline double contrastRatio(const platform::Color& a, const platform::Color& b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The lowest contrast of `colour` against the picture's pixels in `area` (in the picture's points; pixels
// that are mostly transparent are left out). 21 when the area holds no opaque pixel.
inline double lowestContrastIn(const platform::Image& picture, platform::Rect area, const platform::Color& colour) {
    const double scale = picture.pixelWidth() / std::max(1.0, picture.size().width);
    double lowest = 21;
    const int x0 = std::max(0, int(std::floor(area.minX() * scale))),
              x1 = std::min(picture.pixelWidth(), int(std::ceil(area.maxX() * scale)));
    const int y0 = std::max(0, int(std::floor(area.minY() * scale))),
              y1 = std::min(picture.pixelHeight(), int(std::ceil(area.maxY() * scale)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            auto pixel = picture.pixelAt(x, y);
            if (pixel.alpha < 0.5) continue;
            lowest = std::min(lowest, contrastRatio(pixel, colour));
        }
    return lowest;
}

}  // namespace testsupport
