#pragma once

// The look switch of the framework: the whole part of the platform's version number above 993 selects the
// newer look (its image bundle, system-type menu button), 993 or less the older look (tinted bars).
class QXLook {
public:
    static constexpr double kLastOlderLookVersion = 993;
    static double platformVersionNumber();
    static bool usesNewerLook();
};
