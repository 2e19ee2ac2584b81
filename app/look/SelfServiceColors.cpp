/*
 * Supplies colours from hexadecimal text, from stored settings, from usage categories and from a
 * fixed palette. The category lookup answers with palette entries, and some of those are
 * themselves parsed from hexadecimal text. Malformed input gives a fallback colour or a zero
 * component and raises no error.
 */
#include "app/look/SelfServiceColors.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

using platform::Color;

namespace {

// Two hexadecimal digits; a pair that is not hexadecimal counts as 0.
int hexPair(const std::string& text, size_t at) {
    // The caller must make sure that two characters exist at this position. "4d" gives 4 * 16 + 13
    // = 77, while one bad digit zeroes the whole pair, so "4g" gives 0 and not 64.
    int value = 0;
    for (size_t i = at; i < at + 2; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * 16 + digit;
    }
    return value;
}

float fraction(const platform::Value& dictionary, const char* key) {
    const platform::Value* entry = platform::values::find(dictionary, key);
    // A missing key or an unsupported type counts as 0. Numbers and strings are taken as they are,
    // with no clamping here, and are expected to be fractions of 1.
    if (!entry) return 0;
    if (entry->is_number()) return entry->get<float>();
    if (entry->is_string()) return platform::text::floatValue(entry->get<std::string>());
    if (entry->is_boolean()) return entry->get<bool>() ? 1 : 0;
    return 0;
}

}  // namespace

Color SelfServiceColors::colorFromHexString(const std::string& text) {
    // Digits must start at the first character, as no prefix is skipped. "4d1570" gives 77, 21 and
    // 112.
    if (text.size() <= 5) return Color::clear();
    const int red = hexPair(text, 0);
    const int green = hexPair(text, 2);
    const int blue = hexPair(text, 4);
    // Six or seven characters mean opaque; from eight on, the fourth pair is the alpha and
    // anything after it is ignored.
    const int alpha = text.size() >= 8 ? hexPair(text, 6) : 255;
    return Color::rgba(red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0);
}

Color SelfServiceColors::selfServiceColorFromUserDefaultsForKey(const std::string& key) {
    auto entry = platform::UserDefaults::standard()->dictionaryForKey(key);
    // No stored dictionary gives black; a stored one that lacks a component only has that
    // component at 0.
    if (!entry) return Color::black();
    return Color::rgba(fraction(*entry, "RED"), fraction(*entry, "GREEN"), fraction(*entry, "BLUE"), 1);
}

Color SelfServiceColors::colorWithCategory(const std::optional<std::string>& category) {
    if (!category) return selfServiceBlueColor();
    const std::string& c = *category;
    auto has = [&c](const char* part) { return c.find(part) != std::string::npos; };
    // The tests are case-sensitive and their order decides when several match: "VOICE_ROAMING" is
    // blue because voice is tested before roaming matters, while "DATA_ROAMING" fails the data
    // test and ends as turquoise.
    if (has("VOICE") || has("VIDEO")) return selfServiceBlueColor();
    if (has("SMS") || has("MMS")) return selfServiceGreenColor();
    if (has("DATA") && !has("ROAMING")) return selfServiceOrangeColor();
    return selfServiceTurquoiseColor();
}

Color SelfServiceColors::selfServicePurpleColor() { return colorFromHexString("4d1570"); }
Color SelfServiceColors::selfServiceYellowColor() { return colorFromHexString("f9dc00"); }
Color SelfServiceColors::selfServiceLogonBorderBlueColor() { return colorFromHexString("0083be"); }
// The text has no alpha pair, so it parses as opaque and the alpha is then replaced.
Color SelfServiceColors::selfServiceGreyOnLogin() { return colorFromHexString("9a9999").withAlpha(0.9); }
Color SelfServiceColors::selfServiceGreyTableViewBackground() { return colorFromHexString("f4f4f4"); }
Color SelfServiceColors::selfServiceGreyCellLabels() { return colorFromHexString("5a5d5e"); }
Color SelfServiceColors::selfServiceBlackColor() { return colorFromHexString("333333"); }
// Takes fractions of 1, unlike the rgba255 entries, whose components run from 0 to 255.
Color SelfServiceColors::selfServiceGreyColor() { return Color::rgba(0.59, 0.59, 0.59); }
Color SelfServiceColors::selfServiceOrangeColor() { return Color::rgba255(235, 98, 39); }
Color SelfServiceColors::selfServiceGreyProgressColor() { return Color::rgba255(228, 228, 228); }
Color SelfServiceColors::selfServiceGreenColor() { return Color::rgba255(161, 174, 50); }
Color SelfServiceColors::selfServiceBlueColor() { return Color::rgba255(19, 159, 214); }
Color SelfServiceColors::selfServiceGreyCellColor() { return Color::rgba255(242, 242, 242); }
Color SelfServiceColors::selfServiceTurquoiseColor() { return Color::rgba255(0, 171, 131); }
Color SelfServiceColors::selfServiceGreyQuotaColor() { return Color::rgba255(152, 152, 152); }
Color SelfServiceColors::selfServicePinkColor() { return Color::rgba255(239, 234, 243); }
