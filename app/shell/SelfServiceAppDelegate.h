#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screenbase/ScreenHost.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

class CustomNavigationViewController;
class InAppHtmlViewController;
class OverviewViewController;
class NewsDetailsViewController;
class RssFeedItemsViewController;
class WaitView;

// The application's delegate.
//
// Launch (didFinishLaunchingWithOptions), in this order: the settings bundle's defaults where the user
// defaults hold no value, the brand's list as the registered defaults, the crash-report client, the
// observer that re-posts "SUBSCRIPTION_RECEIVED" as "CONTENT_UPDATED", the services and row heights, the host
// navigation controller with the overview, the framework core with that controller in front of its reveal
// container (the window's root), the brand's switches and side-menu entries, the framework's content
// refresh, the menu's header and return row, the address-book access request, "Client started.", the launch
// download of the configuration and content files, the application-wide bar colours and, for the
// enterprise build only, push registration.
//
// The launch download's result posts "CONTENT_UPDATED" and then, once per launch only, "CONTENT_RECEIVED"
// while the network is reachable; offline it shows the CONNECTION_CHECK notice, an alert of its own outside
// the error queue. A push message shows its "aps" "alert" text; an alert that is not a text shows nothing.
//
// It also holds the application-wide services that every other part reaches through the shared application's
// delegate (the data layer through DataLayerHost, the screens through ScreenHost):
//
// - the error-alert queue: failure texts shown one platform alert at a time (title ERROR, button OK), the
//   newest waiting text first. Each queued entry is shown and removed on its own, so a text queued twice
//   is shown twice;
// - the full-window wait overlay (no counting: one hide removes it whatever number of shows came before);
// - the analytics entry, which adds "Model", "Platform" and "Subscription Name" and hands the event to the
//   framework core with the brand's analytics token;
// - the shared content screens built at launch.
class SelfServiceAppDelegate : public platform::Object,
                               public platform::ApplicationDelegate,
                               public platform::AlertViewDelegate,
                               public DataLayerHost,
                               public ScreenHost {
public:
    static constexpr const char* kAnalyticsTokenKey = "MIXPANEL_TOKEN";
    static constexpr const char* kPlatformFormat = "iOS v%@";

    // Hands an analytics event on: name, properties, token.
    using EventTracker =
        std::function<void(const std::string& event, const platform::Value& properties, const std::string& token)>;

    static constexpr const char* kSettingsBundleName = "Settings.bundle";
    static constexpr const char* kSettingsRootFile = "Root.plist";
    static constexpr const char* kBrandResource = "brand";
    static constexpr const char* kCrashReportConfigurationResource = "HockeyAppConfiguration";
    static constexpr const char* kCrashReportIdentifierKey = "HockeyAppIdentifier";
    static constexpr const char* kBrandNameKey = "BRAND_NAME";
    static constexpr const char* kLastSessionTimeKey = "lastSessionTime";
    // Info.plist: the enterprise build's bundle identifier; push registration only when the bundle's equals it.
    static constexpr const char* kEnterpriseBundleIdentifierKey = "SelfServiceEnterpriseBundleIdentifier";
    static constexpr const char* kSubscriptionReceivedNotification = "SUBSCRIPTION_RECEIVED";
    static constexpr const char* kContentUpdatedNotification = "CONTENT_UPDATED";
    static constexpr const char* kContentReceivedNotification = "CONTENT_RECEIVED";
    static constexpr const char* kClientStartedEvent = "Client started.";
    static constexpr const char* kDalmorMenuTitle = "Dazu Dalmor";
    static constexpr const char* kSubtitleFormat = "v %@";

    static std::shared_ptr<SelfServiceAppDelegate> create();
    // The shared application's delegate when it is one of these.
    static std::shared_ptr<SelfServiceAppDelegate> shared();

    // Builds the services' parts (wait overlay from its interface file, the shared content screens) and
    // makes this object the data layer's host. The launch leaves the wait overlay, which no first screen shows,
    // until the first screen is up (`withWaitOverlay` false); showing it makes it in any case.
    void installServices(bool withWaitOverlay = true);

    // Process entry, before the loop: "AppleLanguages" becomes the one-element list of the bundle's
    // development region.
    static void setupLanguage();
    // Process entry, before the launch: opens the application's store and the framework's (DataStorage,
    // NSManagedObjectContext_QXUtils), each through the store opener. False, with `error`, when either cannot be
    // opened at all; the caller decides what then (the program says so and stops).
    static bool openStores(platform::StoreError* error);

    // Launch and the application's events.
    bool didFinishLaunchingWithOptions(platform::Application& application, const platform::Value& options) override;
    void setupDefaults(const std::string& fileName);
    void loadBrandSettings();
    void setupHockeyApp();
    void subscriptionReceived();
    void downloadComplete(const platform::Value& result, DataStorage::ReceiverCall why);
    bool shouldShowMarkTheSpot() const;
    bool shouldShowSupport() const;
    void didRegisterForRemoteNotificationsWithDeviceToken(platform::Application&, const std::string& token) override;
    void didReceiveRemoteNotification(platform::Application&, const platform::Value& payload) override;
    bool openURL(platform::Application&, const std::string&, const std::string&) override { return true; }
    void applicationDidEnterBackground(platform::Application&) override;
    void applicationWillTerminate(platform::Application&) override;

    // Host front screen.
    void setupHostController(const std::shared_ptr<platform::ViewController>& controller, bool animated);
    void dismissLoginView();
    std::shared_ptr<CustomNavigationViewController> mySubsNC() const { return mySubsNC_; }
    std::shared_ptr<OverviewViewController> overviewController() const { return overviewController_; }

    // The data layer's ways back to the host front screen.
    void showLoginControllerWithUser(const std::shared_ptr<User>& user) override;
    void updateOverview() override;
    bool openURL(const std::string& url) override;
    // The data layer's contact names come from the address book.
    void contactNameForPhoneNumber(const std::string& phoneNumber,
                                   std::function<void(const std::string&)> completion) override;

    std::shared_ptr<platform::Window> window() const override { return window_; }
    void setWindow(std::shared_ptr<platform::Window> window) { window_ = std::move(window); }

    // Error-alert queue.
    void showErrorMessage(const std::string& text) override;
    void didDismissWithButtonIndex(platform::AlertView& alertView, int buttonIndex) override;
    const std::vector<std::string>& messages() const { return messages_; }
    void setMessages(std::vector<std::string> messages) { messages_ = std::move(messages); }
    bool msgShowingFlag() const { return msgShowingFlag_; }

    // Wait overlay.
    void showWaitViewWithText(const std::string& text) override;
    void hideWaitView() override;
    bool shouldShowWaitView() const { return shouldShowWaitView_; }
    void setShouldShowWaitView(bool show) { shouldShowWaitView_ = show; }
    std::shared_ptr<WaitView> waitView() const { return waitView_; }
    void setWaitView(std::shared_ptr<WaitView> view) { waitView_ = std::move(view); }

    // Analytics entry.
    void addStatisticEvent(const std::string& event, const platform::Value& properties) override;
    // Where events go: the framework core's client of the token unless another tracker is set.
    void setEventTracker(EventTracker tracker) { eventTracker_ = std::move(tracker); }

    // The data layer's other alerts.
    void showPlainAlert(const std::string& title, const std::string& message, const std::string& button) override;
    void showActionAlert(const std::string& title, const std::string& message, const std::string& actionTitle,
                         const std::string& cancelTitle, std::function<void()> onAction,
                         std::function<void()> onCancel) override;

    // Shared content screens.
    std::shared_ptr<InAppHtmlViewController> inAppHtmlViewController() const override {
        return inAppHtmlViewController_;
    }
    void setInAppHtmlViewController(std::shared_ptr<InAppHtmlViewController> c) {
        inAppHtmlViewController_ = std::move(c);
    }
    std::shared_ptr<RssFeedItemsViewController> rssFeedItemsViewController() const override {
        return rssFeedItemsViewController_;
    }
    void setRssFeedItemsViewController(std::shared_ptr<RssFeedItemsViewController> c) {
        rssFeedItemsViewController_ = std::move(c);
    }
    std::shared_ptr<NewsDetailsViewController> newsDetailsViewController() const override {
        return newsDetailsViewController_;
    }
    // A new log-in screen for the screens below the shell.
    std::shared_ptr<LoginScreen> makeLoginScreen() override;
    void setNewsDetailsViewController(std::shared_ptr<NewsDetailsViewController> c) {
        newsDetailsViewController_ = std::move(c);
    }

    SelfServiceAppDelegate();
    ~SelfServiceAppDelegate() override;

private:
    class Confirmation;
    std::string brandName() const;
    void setupMenu();
    void setupAppearance();
    void registerForPush(platform::Application& application);
    // Pops the host navigation controller to its root; the overview when that is one.
    std::shared_ptr<OverviewViewController> overviewAtRoot();

    void showNewestMessage();
    std::shared_ptr<platform::Window> overlayWindow() const;
    // A store found damaged at this start and replaced: the person is told once, and the user last logged in,
    // stored again, is logged in with the kept password once the launch load has brought the configuration.
    void tellOfReplacedStores();

    std::shared_ptr<platform::Window> window_;
    std::vector<std::string> messages_;
    bool msgShowingFlag_ = false;
    std::shared_ptr<platform::AlertView> queueAlert_;  // the queue's alert on screen
    size_t shownIndex_ = 0;                            // its entry in messages_
    std::shared_ptr<WaitView> waitView_;
    bool shouldShowWaitView_ = true;
    EventTracker eventTracker_;
    std::vector<std::shared_ptr<Confirmation>> confirmations_;  // callbacks of alerts on screen
    std::shared_ptr<InAppHtmlViewController> inAppHtmlViewController_;
    std::shared_ptr<RssFeedItemsViewController> rssFeedItemsViewController_;
    std::shared_ptr<NewsDetailsViewController> newsDetailsViewController_;
    std::shared_ptr<OverviewViewController> overviewController_;
    std::shared_ptr<CustomNavigationViewController> mySubsNC_;
    bool contentReceivedPosted_ = false;
    std::shared_ptr<User> userToLogInAgain_;
};
