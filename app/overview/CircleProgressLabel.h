#pragma once
#include <memory>

#include "platform/widgets/CircularProgressLabel.h"

// The ring of the quota rows: setting the progress colour also sets the 10-point grey track and arc widths.
class CircleProgressLabel : public platform::CircularProgressLabel {
public:
    static constexpr double kRingWidth = 10;
    explicit CircleProgressLabel(platform::Rect frame = {}) : platform::CircularProgressLabel(frame) {}
    void setProgressColor(platform::Color color);
};
