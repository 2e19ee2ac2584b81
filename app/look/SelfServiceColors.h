#pragma once
#include <optional>
#include <string>

#include "platform/graphics/Color.h"

// The application's palette: named brand colours, colours from hexadecimal texts and from user-default
// entries of the brand property list, and the colour of a quota category. Every operation answers a new
// colour value; colours with equal components compare equal (the quota rows rely on it).
class SelfServiceColors {
public:
    // "RRGGBB" or "RRGGBBAA" without prefix; 5 characters or fewer answer the clear colour; characters past
    // the eighth are ignored; a pair that is not hexadecimal counts as 0.
    static platform::Color colorFromHexString(const std::string& text);
    // The user-default dictionary of "RED", "GREEN" and "BLUE" fractions, alpha 1; a missing entry counts as 0.
    static platform::Color selfServiceColorFromUserDefaultsForKey(const std::string& key);
    // Blue for voice and video (and none), green for SMS and MMS, orange for data but roaming data,
    // turquoise for the rest; case-sensitive substring tests in that order.
    static platform::Color colorWithCategory(const std::optional<std::string>& category);

    static platform::Color selfServicePurpleColor();
    static platform::Color selfServiceYellowColor();
    static platform::Color selfServiceLogonBorderBlueColor();
    static platform::Color selfServiceGreyOnLogin();
    static platform::Color selfServiceGreyTableViewBackground();
    static platform::Color selfServiceGreyCellLabels();
    static platform::Color selfServiceBlackColor();
    static platform::Color selfServiceGreyColor();
    static platform::Color selfServiceOrangeColor();
    static platform::Color selfServiceGreyProgressColor();
    static platform::Color selfServiceGreenColor();
    static platform::Color selfServiceBlueColor();
    static platform::Color selfServiceGreyCellColor();
    static platform::Color selfServiceTurquoiseColor();
    static platform::Color selfServiceGreyQuotaColor();
    static platform::Color selfServicePinkColor();
};
