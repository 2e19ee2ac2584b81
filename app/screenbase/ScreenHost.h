#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class InAppHtmlViewController;
class LoginScreen;
class NewsDetailsViewController;
class RssFeedItemsViewController;

// What the screens ask of the application shell above them: the analytics entry, the shared content screens
// (one in-app page, one feed list and one news item, made once at launch) and a new log-in screen. The shell
// installs its host at start-up (setter injection, as the data layer's host); until then events go nowhere and
// there are no shared screens, so the screens run on their own in tests and tools.
class ScreenHost {
public:
    virtual ~ScreenHost() = default;

    static std::shared_ptr<ScreenHost> current();  // never none: a silent host when nothing is installed
    static void setCurrent(std::shared_ptr<ScreenHost> host);

    // The analytics entry point.
    virtual void addStatisticEvent(const std::string& event, const platform::Value& properties) {}

    // The shared content screens that content rows open.
    virtual std::shared_ptr<InAppHtmlViewController> inAppHtmlViewController() const { return nullptr; }
    virtual std::shared_ptr<RssFeedItemsViewController> rssFeedItemsViewController() const { return nullptr; }
    virtual std::shared_ptr<NewsDetailsViewController> newsDetailsViewController() const { return nullptr; }

    // A new log-in screen (for a known user, or for adding a subscription).
    virtual std::shared_ptr<LoginScreen> makeLoginScreen() { return nullptr; }
};
