#pragma once

// The framework bundle's interface files of the UI kit ("QXListView" with its tagged row cells,
// "QXNotificationView", the side menu's views "QXMenu"), registered as builders under the framework bundle's name. Loading through
// UIView_QXLoading registers them first; registering again is harmless.
class QXInterfaceFiles {
public:
    static constexpr int kSupportRowTag = 1;
    static constexpr int kPhoneSupportRowTag = 2;

    static void ensureRegistered();
};
