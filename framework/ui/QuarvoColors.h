#pragma once
#include "platform/graphics/Color.h"

// The framework's own palette: bar, text and toast colours of its screens. Every call answers a new colour
// value; colours with equal components compare equal.
class QuarvoColors {
public:
    static platform::Color varkoBarTintColor();
    static platform::Color varkoTextColor();
    static platform::Color varkoIssueCellTintColor();
    static platform::Color varkoiOS6TintColor();
    static platform::Color varkoNavigationBarTintColor();
    static platform::Color varkoSuccessNotificationBackgroundColor();
    static platform::Color varkoErrorNotificationBackgroundColor();
    static platform::Color varkoWaitBackgroundColor();
    static platform::Color varkoBlueColor();
    static platform::Color varkoOrangeColor();
};
