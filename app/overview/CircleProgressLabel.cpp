/*
 * Reapplies the grey track and equal ring widths with each progress colour, so callers set only
 * the colour.
 */
#include "app/overview/CircleProgressLabel.h"

#include "app/look/SelfServiceColors.h"

void CircleProgressLabel::setProgressColor(platform::Color color) {
    platform::CircularProgressLabel::setProgressColor(color);
    setTrackWidth(kRingWidth);
    setTrackColor(SelfServiceColors::selfServiceGreyProgressColor());
    setProgressWidth(kRingWidth);
}
