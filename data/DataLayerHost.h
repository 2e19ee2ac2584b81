#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class User;

// What the data layer asks of the application around it: the application delegate's wait overlay, alert
// queue and analytics entry, the shared confirmation alert, and the screens that session expiry leads back
// to. The application installs its own host at start-up (setter injection); until then every call is a
// no-op, so the data layer runs on its own in tests and tools.
class DataLayerHost {
public:
    virtual ~DataLayerHost() = default;

    static std::shared_ptr<DataLayerHost> current();  // never none: a silent host when nothing is installed
    static void setCurrent(std::shared_ptr<DataLayerHost> host);

    // The full-window wait overlay.
    virtual void showWaitViewWithText(const std::string& text) {}
    virtual void hideWaitView() {}
    // The alert queue (title ERROR, button OK; one alert at a time).
    virtual void showErrorMessage(const std::string& text) {}
    // The analytics entry point.
    virtual void addStatisticEvent(const std::string& event, const platform::Value& properties) {}
    // A plain platform alert with one button and no delegate.
    virtual void showPlainAlert(const std::string& title, const std::string& message, const std::string& button) {}
    // The shared custom alert with an action and a cancel button; exactly one of the callbacks runs when the
    // user answers; each alert keeps its own callbacks, also when another alert is shown meanwhile.
    virtual void showActionAlert(const std::string& title, const std::string& message, const std::string& actionTitle,
                                 const std::string& cancelTitle, std::function<void()> onAction,
                                 std::function<void()> onCancel) {}
    // Back on the host front screen at its root: open a log-in screen for the user, or rebuild the overview.
    virtual void showLoginControllerWithUser(const std::shared_ptr<User>& user) {}
    virtual void updateOverview() {}

    // Configuration file: opening the forced-upgrade address. The application passes it to Application::openURL,
    // whose allow-list of schemes decides; the data layer offers only http and https addresses.
    virtual bool openURL(const std::string& url) { return false; }

    // ---- Address book (DataLayerHostContacts.cpp) ----
    // The contact name for a phone number in display form, answered later on the main loop ("" when there is no
    // such contact or no access). The silent host answers "" on the next turn.
    virtual void contactNameForPhoneNumber(const std::string& phoneNumber,
                                           std::function<void(const std::string&)> completion);
};
