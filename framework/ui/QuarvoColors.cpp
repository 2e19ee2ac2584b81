/*
 * Supplies fixed colours from components given as fractions of 1, some written as n / 255. The
 * wait background passes its own alpha: QXWaitView uses it for both overlay and box, so behind the
 * box 0.5 * 0.5 = 0.25 of the window shows through.
 */
#include "framework/ui/QuarvoColors.h"

using platform::Color;

Color QuarvoColors::varkoBarTintColor() { return Color::rgba(0.302, 0.082, 0.439); }
Color QuarvoColors::varkoTextColor() { return Color::rgba(0.302, 0.082, 0.439); }
Color QuarvoColors::varkoIssueCellTintColor() { return Color::rgba(0.302, 0.082, 0.439); }
Color QuarvoColors::varkoiOS6TintColor() { return Color::rgba(50.0 / 255, 0, 75.0 / 255); }
Color QuarvoColors::varkoNavigationBarTintColor() { return Color::rgba(50.0 / 255, 0, 75.0 / 255); }
Color QuarvoColors::varkoSuccessNotificationBackgroundColor() { return Color::rgba(0.294, 0.608, 0.282); }
Color QuarvoColors::varkoErrorNotificationBackgroundColor() { return Color::rgba(0.953, 0.212, 0.212); }
Color QuarvoColors::varkoWaitBackgroundColor() { return Color::rgba(0, 0, 0, 0.5); }
Color QuarvoColors::varkoBlueColor() { return Color::rgba(0.094, 0.431, 0.690); }
Color QuarvoColors::varkoOrangeColor() { return Color::rgba(0.851, 0.251, 0.102); }
