#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

// The section header of the table screens: a 32-point grey band with the title in upper case between two
// hairlines, or a clear 10-point gap when there is no title.
class HeaderView {
public:
    static constexpr double kWidth = 320;
    static constexpr double kTitledHeight = 32;
    static constexpr double kUntitledHeight = 10;
    static constexpr double kLabelInset = 12;

    static std::shared_ptr<platform::View> headerViewForText(const std::optional<std::string>& text);
    // A hairline of that frame (grey 200/255 at half opacity).
    static std::shared_ptr<platform::View> separatorViewWithFrame(platform::Rect frame);
};
