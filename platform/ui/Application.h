#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

namespace platform {

class ActionSheet;
class AlertView;
class Application;
class Window;

enum class ApplicationState { Active, Inactive, Background };
enum class StatusBarStyle { Default = 0, LightContent = 1, BlackOpaque = 2 };
enum class InterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 4, LandscapeRight = 3 };

// Remote-notification types (a mask).
enum NotificationType : unsigned {
    NotificationTypeNone = 0,
    NotificationTypeBadge = 1,
    NotificationTypeSound = 2,
    NotificationTypeAlert = 4
};

// The application's delegate: launch, activity changes, termination, incoming addresses and push.
// Every operation has the platform's "not implemented" default.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(Application&, const Value& options) { return true; }
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual void applicationDidReceiveMemoryWarning(Application&) {}
    virtual bool openURL(Application&, const std::string& url, const std::string& sourceApplication) { return false; }
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::string& token) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(Application&, const std::string& error) {}
    virtual void didRegisterUserNotificationSettings(Application&, unsigned types) {}
    virtual void didReceiveRemoteNotification(Application&, const Value& payload) {}
    // The delegate's window (the platform reads it as the main window).
    virtual std::shared_ptr<Window> window() const { return nullptr; }
};

// The one application object: delegate, life cycle, windows and key window, first responder, status bar,
// the alerts on screen and the opening of addresses outside the application.
//
// Opening addresses: only the schemes http, https, tel, mailto and the application's own (see
// addOwnURLScheme) are ever handed to the opener; everything else ("javascript:", "file:", unknown
// schemes, malformed addresses) is refused. The opener is pluggable: tests record, the executable
// installs systemURLOpener(), which starts the desktop's opener program directly (no shell).
class Application : public Responder {
public:
    using URLOpener = std::function<bool(const std::string& url)>;

    static constexpr const char* didFinishLaunchingNotification = "ApplicationDidFinishLaunchingNotification";
    static constexpr const char* didBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
    static constexpr const char* willResignActiveNotification = "ApplicationWillResignActiveNotification";
    static constexpr const char* didEnterBackgroundNotification = "ApplicationDidEnterBackgroundNotification";
    static constexpr const char* willEnterForegroundNotification = "ApplicationWillEnterForegroundNotification";
    static constexpr const char* willTerminateNotification = "ApplicationWillTerminateNotification";
    static constexpr const char* didReceiveMemoryWarningNotification = "ApplicationDidReceiveMemoryWarningNotification";
    static constexpr const char* contentSizeCategoryDidChangeNotification = "ContentSizeCategoryDidChangeNotification";
    static constexpr const char* didChangeStatusBarOrientationNotification =
        "ApplicationDidChangeStatusBarOrientationNotification";
    static constexpr double statusBarHeight = 20;

    static std::shared_ptr<Application> shared();
    static std::shared_ptr<Application> sharedIfExists();

    // The delegate is owned by the application (it lives as long as the process, like the platform's).
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    // Life cycle, driven by the shell's main or by tests. Each calls the delegate, then posts the notification.
    bool launch(const Value& options = nullptr);  // finish launching, then become active
    void becomeActive();
    void resignActive();
    void enterBackground();  // resigns active first when active
    void enterForeground();
    void terminate();
    void receiveMemoryWarning();
    ApplicationState applicationState() const { return state_; }
    // An address handed to the application from outside.
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication = "");
    // Text-size change of the system settings.
    void changeContentSizeCategory(const std::string& category);
    const std::string& preferredContentSizeCategory() const { return contentSizeCategory_; }

    // Push notifications.
    void registerForRemoteNotificationTypes(unsigned types);
    void registerUserNotificationSettings(unsigned types);
    unsigned registeredNotificationTypes() const { return registeredTypes_; }
    void deliverDeviceToken(const std::string& token);
    void failRemoteNotificationRegistration(const std::string& error);
    void receiveRemoteNotification(const Value& payload);

    // Windows.
    std::shared_ptr<Window> keyWindow() const { return keyWindow_; }
    void setKeyWindowInternal(std::shared_ptr<Window> window);

    // The first responder (one for the process).
    std::shared_ptr<Responder> firstResponder() const { return firstResponder_.lock(); }
    void setFirstResponderInternal(std::shared_ptr<Responder> responder) { firstResponder_ = responder; }

    // Status bar and indicators.
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style, bool animated = false) { statusBarStyle_ = style; }
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false) { statusBarHidden_ = hidden; }
    Rect statusBarFrame() const;
    InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
    void setStatusBarOrientation(InterfaceOrientation orientation);
    bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
    void setNetworkActivityIndicatorVisible(bool visible) { networkActivityIndicatorVisible_ = visible; }
    long applicationIconBadgeNumber() const { return badgeNumber_; }
    void setApplicationIconBadgeNumber(long number) { badgeNumber_ = number; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
    void beginIgnoringInteractionEvents() { ++ignoringInteraction_; }
    void endIgnoringInteractionEvents() {
        if (ignoringInteraction_ > 0) --ignoringInteraction_;
    }
    bool isIgnoringInteractionEvents() const { return ignoringInteraction_ > 0; }

    // Addresses outside the application.
    bool canOpenURL(const std::string& url) const;
    bool openURL(const std::string& url);
    void setURLOpener(URLOpener opener) { opener_ = std::move(opener); }
    // Every address that openURL accepted, in order (what tests read).
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    // The application's own schemes: those of the main bundle's Info.plist (CFBundleURLTypes) and any added here.
    void addOwnURLScheme(const std::string& scheme);
    static bool isAllowedScheme(const std::string& scheme, const std::vector<std::string>& ownSchemes);
    // The scheme of an address in lower case, "" when it has none or it is malformed.
    static std::string schemeOf(const std::string& url);
    // Starts the desktop's opener program with the address as its one argument (no shell involved) and returns
    // at once: the program is waited for on a thread of its own, so the main thread never waits for the
    // desktop. The opener answers whether the program could be started; `finished`, when given, learns on the
    // main loop whether it then ended with success (a failure is logged either way).
    static URLOpener systemURLOpener(std::string program = "xdg-open",
                                     std::function<void(bool succeeded)> finished = nullptr);

    // Alerts and action sheets on screen, oldest first (kept by the alert classes).
    const std::vector<std::shared_ptr<AlertView>>& visibleAlerts() const { return alerts_; }
    void addAlertInternal(std::shared_ptr<AlertView> alert);
    void removeAlertInternal(const AlertView* alert);

private:
    void readOwnURLSchemes() const;

    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    std::shared_ptr<Window> keyWindow_;
    std::weak_ptr<Responder> firstResponder_;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    bool statusBarHidden_ = false;
    InterfaceOrientation statusBarOrientation_ = InterfaceOrientation::Portrait;
    bool networkActivityIndicatorVisible_ = false;
    long badgeNumber_ = 0;
    bool idleTimerDisabled_ = false;
    int ignoringInteraction_ = 0;
    unsigned registeredTypes_ = 0;
    std::string contentSizeCategory_ = "M";
    URLOpener opener_;
    std::vector<std::string> openedURLs_;
    std::vector<std::string> ownSchemes_;
    mutable bool ownSchemesRead_ = false;
    std::vector<std::shared_ptr<AlertView>> alerts_;
};

}  // namespace platform
