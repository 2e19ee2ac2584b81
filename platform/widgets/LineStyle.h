#pragma once
#include <vector>

#include "platform/graphics/Color.h"

namespace platform {

// How the charting kit strokes a line: width in points, colour and an optional dash pattern (lengths alternating
// on and off, in points; empty for a solid line).
struct LineStyle {
    double lineWidth = 1;
    Color lineColor = Color::black();
    std::vector<double> dashPattern;

    friend bool operator==(const LineStyle&, const LineStyle&) = default;
};

}  // namespace platform
