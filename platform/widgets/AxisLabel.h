#pragma once
#include <string>

#include "platform/widgets/TextStyle.h"

namespace platform {

// One label of an axis: its text and style, the plot coordinate it stands at along the axis, and its distance
// in points from the axis line (positive: below a horizontal axis, left of a vertical one; negative: the other
// side).
struct AxisLabel {
    std::string text;
    TextStyle textStyle;
    double tickLocation = 0;
    double offset = 0;

    friend bool operator==(const AxisLabel&, const AxisLabel&) = default;
};

}  // namespace platform
