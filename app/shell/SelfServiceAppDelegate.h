#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DataLayerHost.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

class InAppHtmlViewController;
class NewsDetailsViewController;
class RssFeedItemsViewController;
class WaitView;

// The application's delegate. This part holds the application-wide services that every other part reaches
// through the shared application's delegate (and the data layer through DataLayerHost):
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
                               public DataLayerHost {
public:
    static constexpr const char* kAnalyticsTokenKey = "MIXPANEL_TOKEN";
    static constexpr const char* kPlatformFormat = "iOS v%@";

    // Hands an analytics event on: name, properties, token.
    using EventTracker = std::function<void(const std::string& event, const platform::Value& properties,
                                            const std::string& token)>;

    static std::shared_ptr<SelfServiceAppDelegate> create();
    // The shared application's delegate when it is one of these.
    static std::shared_ptr<SelfServiceAppDelegate> shared();

    // Builds the services' parts (wait overlay from its interface file, the shared content screens) and
    // makes this object the data layer's host.
    void installServices();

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
    std::shared_ptr<InAppHtmlViewController> inAppHtmlViewController() const { return inAppHtmlViewController_; }
    void setInAppHtmlViewController(std::shared_ptr<InAppHtmlViewController> c) { inAppHtmlViewController_ = std::move(c); }
    std::shared_ptr<RssFeedItemsViewController> rssFeedItemsViewController() const { return rssFeedItemsViewController_; }
    void setRssFeedItemsViewController(std::shared_ptr<RssFeedItemsViewController> c) {
        rssFeedItemsViewController_ = std::move(c);
    }
    std::shared_ptr<NewsDetailsViewController> newsDetailsViewController() const { return newsDetailsViewController_; }
    void setNewsDetailsViewController(std::shared_ptr<NewsDetailsViewController> c) {
        newsDetailsViewController_ = std::move(c);
    }

    SelfServiceAppDelegate();
    ~SelfServiceAppDelegate() override;

private:
    class Confirmation;
    void showNewestMessage();
    std::shared_ptr<platform::Window> overlayWindow() const;

    std::shared_ptr<platform::Window> window_;
    std::vector<std::string> messages_;
    bool msgShowingFlag_ = false;
    std::shared_ptr<platform::AlertView> queueAlert_;  // the queue's alert on screen
    size_t shownIndex_ = 0;                           // its entry in messages_
    std::shared_ptr<WaitView> waitView_;
    bool shouldShowWaitView_ = true;
    EventTracker eventTracker_;
    std::vector<std::shared_ptr<Confirmation>> confirmations_;  // callbacks of alerts on screen
    std::shared_ptr<InAppHtmlViewController> inAppHtmlViewController_;
    std::shared_ptr<RssFeedItemsViewController> rssFeedItemsViewController_;
    std::shared_ptr<NewsDetailsViewController> newsDetailsViewController_;
};
