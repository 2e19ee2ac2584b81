/*
 * Finds and counts the pixels that a caller's predicate accepts as ink. Both scans first turn the
 * area from points into a clipped pixel box; the bounds are converted back to points, while the
 * counts stay in pixels.
 */
#include "tests/support/DrawnInk.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace testsupport {

namespace {

// The pixel box of `area`, inside the picture.
void pixelBox(const platform::Image& image, platform::Rect area, int& x0, int& y0, int& x1, int& y1) {
    const double s = image.scale();
    // Rounding outwards includes partly covered pixels, and the upper ends are exclusive. At scale
    // 2, an area from 1.25 to 3.25 covers pixels 2 to 6. An area outside the picture gives an
    // empty range.
    x0 = std::max(0, int(std::floor(area.minX() * s)));
    y0 = std::max(0, int(std::floor(area.minY() * s)));
    x1 = std::min(image.pixelWidth(), int(std::ceil(area.maxX() * s)));
    y1 = std::min(image.pixelHeight(), int(std::ceil(area.maxY() * s)));
}

}  // namespace

bool darkInk(const platform::Color& c) { return c.alpha > 0.5 && c.red < 0.5 && c.green < 0.5 && c.blue < 0.5; }

platform::Rect inkBounds(const platform::Image& image, platform::Rect area,
                         const std::function<bool(const platform::Color&)>& ink) {
    int x0, y0, x1, y1;
    pixelBox(image, area, x0, y0, x1, y1);
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (ink(image.pixelAt(x, y))) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    if (maxX < 0) return platform::Rect::null();
    const double s = image.scale();
    // The maxima are inclusive, hence the +1: ink in columns 4 to 7 at scale 2 is 2 points wide.
    return platform::Rect::make(minX / s, minY / s, (maxX + 1 - minX) / s, (maxY + 1 - minY) / s);
}

InkCount countInk(const platform::Image& image, platform::Rect area,
                  const std::function<bool(const platform::Color&)>& ink) {
    int x0, y0, x1, y1;
    pixelBox(image, area, x0, y0, x1, y1);
    InkCount count;
    for (int y = y0; y < y1; ++y) {
        bool row = false;
        for (int x = x0; x < x1; ++x)
            if (ink(image.pixelAt(x, y))) {
                ++count.pixels;
                row = true;
            }
        if (row) ++count.rows;
    }
    return count;
}

}  // namespace testsupport
