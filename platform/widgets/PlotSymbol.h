#pragma once
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/widgets/LineStyle.h"

namespace platform {

// The mark a scatter plot draws at each of its points: an ellipse of `size` points centred on the point, filled
// and outlined when given a fill and a line style.
struct PlotSymbol {
    enum class Type { None, Ellipse };
    Type type = Type::Ellipse;
    Size size{5, 5};
    std::optional<Color> fill;
    std::optional<LineStyle> lineStyle;

    static PlotSymbol ellipse(Size size, std::optional<Color> fill, std::optional<LineStyle> lineStyle = {}) {
        return {Type::Ellipse, size, fill, std::move(lineStyle)};
    }

    friend bool operator==(const PlotSymbol&, const PlotSymbol&) = default;
};

}  // namespace platform
