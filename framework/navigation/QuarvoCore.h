#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/navigation/IQXMenu.h"
#include "framework/navigation/QXCustomMenuItem.h"
#include "framework/webservice/QXBaseWebserviceRequest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/ui/ViewController.h"

class QXMNavigationViewController;
class QXPrimeViewController;

// The host framework's one core object. The host application hands it its front screen, takes the window's
// root container from it (the reveal container with the side menu behind), adds its own menu entries,
// brings its front screen back, refreshes the framework's content and configuration and sends analytics
// events through it.
//
// Creation reads the framework settings first (a missing settings file raises and no core is made), then
// sets the bar look, puts the embedded content into the framework store (opening it), limits the remote-
// image cache's age, builds the side menu and sends "App Start".
class QuarvoCore : public platform::Object, public QXWebserviceRequestDelegate {
public:
    static constexpr const char* kAppStartEvent = "App Start";
    static constexpr const char* kContentWasUpdatedNotification = "QuarvoContentWasUpdatedNotification";
    static constexpr const char* kConfigurationWasUpdatedNotification = "QuarvoConfigurationWasUpdatedNotification";
    static constexpr const char* kMenuClassName = "QXMenuViewController";
    static constexpr double kRemoteImageMaxAge = 172800;
    static constexpr double kMoveToHostRepeatDelay = 0.3;
    static constexpr double kAnalyticsFlushInterval = 60;

    static std::shared_ptr<QuarvoCore> instance();

    // Host front screen: set it before the first primeViewController call.
    std::shared_ptr<platform::ViewController> hostAppViewController() const { return hostAppViewController_; }
    void setHostAppViewController(std::shared_ptr<platform::ViewController> controller) {
        hostAppViewController_ = std::move(controller);
    }
    // Made on first call with the host front screen in front and the menu behind.
    std::shared_ptr<QXPrimeViewController> primeViewController();
    const std::shared_ptr<platform::ViewController>& menuViewController() const { return menuViewController_; }
    IQXMenu* menu() const { return menu_; }
    const std::shared_ptr<QXMNavigationViewController>& menuNavController() const { return menuNavController_; }

    // Makes the host front screen the container's front now and again 0.3 s later.
    void moveToHostAppController();
    // Starts the content and configuration downloads.
    void updateContent();

    // Host menu entries.
    void addMenuItem(const std::string& className, const std::string& title, const std::string& imageName);
    void addMenuItemAtIndex(const std::string& className, const std::string& title, const std::string& imageName,
                            int index);
    std::shared_ptr<QXCustomMenuItem> createMenuItemWithClassName(const std::string& className,
                                                                  const std::string& title,
                                                                  const std::string& imageName);
    void removeMenuItemWithIndex(int index);
    void removeMenuItemWithTitle(const std::string& title);

    // Screens shown over the menu side.
    void pushOverlayViewControllerOnPrime(const std::shared_ptr<platform::ViewController>& controller);
    void popOverlayViewControllerOffPrime();

    bool allowRotation() const { return allowRotation_; }
    void setAllowRotation(bool allow) { allowRotation_ = allow; }
    bool markTheSpotAvailable() const { return markTheSpotAvailable_; }
    void setMarkTheSpotAvailable(bool available) { markTheSpotAvailable_ = available; }
    bool supportAvailable() const { return supportAvailable_; }
    void setSupportAvailable(bool available) { supportAvailable_ = available; }

    // Analytics: the framework's own client, or the client of a token of the host application.
    void trackEvent(const std::string& event, const platform::Value& properties = nullptr);
    void trackEventToken(const std::string& event, platform::Value properties, const std::string& token);
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken, const std::string& token);
    const std::shared_ptr<platform::AnalyticsClient>& mixpanel() const { return mixpanel_; }
    std::shared_ptr<platform::AnalyticsClient> userMixpanel(const std::string& token) const;
    // "App Name", "Platform", "Quarvo Version": made once per process, given to every client.
    static const platform::Value& superProperties();

    // Request results.
    void didReceiveData(QXBaseWebserviceRequest& request, const std::optional<platform::Value>& data) override;
    void didFailWithError(QXBaseWebserviceRequest& request, const QXWebserviceError& error) override {}

    void handlePrimeUIRotationNotification(const platform::Notification& notification);
    void customizeAppUIAppearance();
    void insertEmbeddedContentIntoDB();

private:
    QuarvoCore() = default;
    static std::shared_ptr<QuarvoCore> make();
    void initialize();
    std::shared_ptr<platform::AnalyticsClient> makeClient(const std::string& token) const;
    std::shared_ptr<platform::AnalyticsClient> clientForToken(const std::string& token);
    // The embedded content's locations, inserted whatever the store holds.
    void insertEmbeddedLocations();
    // The reply's texts are moved into the store.
    void applyContent(platform::Value reply);
    void applyConfiguration(const platform::Value& reply);

    std::shared_ptr<platform::ViewController> menuViewController_;
    IQXMenu* menu_ = nullptr;  // the menu's own interface, owned through menuViewController_
    std::shared_ptr<QXPrimeViewController> primeViewController_;
    std::shared_ptr<QXMNavigationViewController> menuNavController_;
    std::shared_ptr<platform::AnalyticsClient> mixpanel_;
    std::map<std::string, std::shared_ptr<platform::AnalyticsClient>> userMixpanels_;
    std::shared_ptr<platform::ViewController> hostAppViewController_;
    bool allowRotation_ = false;
    bool markTheSpotAvailable_ = false;
    bool supportAvailable_ = false;
    // The locations of the bundle's embedded content, once read (null: it has none).
    std::optional<platform::Value> embeddedLocations_;
};
