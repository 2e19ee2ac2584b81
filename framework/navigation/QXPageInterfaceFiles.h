#pragma once

#include "platform/ui/InterfaceFile.h"

// The builders of the framework bundle's interface files of the navigation screens: "QXMenuViewController" (the
// menu's table), "QXInAppHtmlViewController", "QXNewsViewController" and "QXAppPromoViewController". Each screen
// registers its file in its own .cpp.
class QXPageInterfaceFiles {
public:
    static void buildMenuScreen(platform::InterfaceBuilder& file);
    static void buildInAppHtml(platform::InterfaceBuilder& file);
    static void buildNews(platform::InterfaceBuilder& file);
    static void buildAppPromo(platform::InterfaceBuilder& file);
};
