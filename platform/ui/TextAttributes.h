#pragma once
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

namespace platform {

// Text attributes of bar titles and bar-item titles.
struct TextAttributes {
    std::optional<Color> foregroundColor;
    std::optional<Font> font;
    std::optional<Color> shadowColor;
    std::optional<Size> shadowOffset;
    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

enum class BarMetrics { Default, LandscapePhone };
enum class BarStyle { Default = 0, Black = 1 };
// Where a bar stands; a bar attached to the top of the screen, right below the status strip, draws its background
// up under the strip too.
enum class BarPosition { Any = 0, Bottom = 1, Top = 2, TopAttached = 3 };

}  // namespace platform
