#pragma once
#include <functional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace testsupport {

// Dark text on a light ground: opaque and darker than mid grey in every channel.
bool darkInk(const platform::Color& color);

// The bounding box, in points, of the pixels inside `area` (points) that `ink` accepts; null when there are none.
platform::Rect inkBounds(const platform::Image& image, platform::Rect area,
                         const std::function<bool(const platform::Color&)>& ink = darkInk);
// How many pixels inside `area` `ink` accepts, and on how many distinct pixel rows they lie.
struct InkCount {
    int pixels = 0;
    int rows = 0;
};
InkCount countInk(const platform::Image& image, platform::Rect area,
                  const std::function<bool(const platform::Color&)>& ink = darkInk);

}  // namespace testsupport
