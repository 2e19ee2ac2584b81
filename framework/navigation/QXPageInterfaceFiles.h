#pragma once

// The framework bundle's interface files of the navigation screens: "QXMenuViewController" (the menu's
// table), "QXInAppHtmlViewController", "QXNewsViewController" and "QXAppPromoViewController". The screens
// register them when they are made; registering again is harmless.
class QXPageInterfaceFiles {
public:
    static void ensureRegistered();
};
