#pragma once
#include <vector>

#include "platform/graphics/Color.h"

namespace platform {

// Colour stops of a gradient, locations from 0 (start) to 1 (end).
struct Gradient {
    struct Stop {
        double location = 0;
        Color color;
        friend bool operator==(const Stop&, const Stop&) = default;
    };
    std::vector<Stop> stops;

    // Colours spread evenly from 0 to 1 when `locations` is empty; otherwise one location per colour.
    static Gradient make(const std::vector<Color>& colors, const std::vector<double>& locations = {});

    friend bool operator==(const Gradient&, const Gradient&) = default;
};

// Whether a gradient continues with its end colours before its start and after its end.
enum GradientDrawingOptions : unsigned {
    GradientDrawsNone = 0,
    GradientDrawsBeforeStart = 1,
    GradientDrawsAfterEnd = 2,
};

}  // namespace platform
