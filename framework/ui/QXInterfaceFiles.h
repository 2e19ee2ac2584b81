#pragma once

#include "platform/ui/InterfaceFile.h"

// The builders of the framework bundle's interface files of the UI kit: "QXListView" with its tagged row cells,
// "QXNotificationView" and the side menu's views "QXMenu". QXListView, QXNotificationView and QXMenuViewController
// register them in their own .cpp.
class QXInterfaceFiles {
public:
    static constexpr int kSupportRowTag = 1;
    static constexpr int kPhoneSupportRowTag = 2;

    static void buildListView(platform::InterfaceBuilder& file);
    static void buildNotificationView(platform::InterfaceBuilder& file);
    static void buildMenu(platform::InterfaceBuilder& file);
};
