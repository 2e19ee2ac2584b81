/*
 * Answers the calls that the data layer and the screens make on their host, once installServices
 * has registered this object with both. Failure texts go through a queue that moves on each time
 * its alert is dismissed, while plain alerts and confirmations bypass that queue. A confirmation
 * is held in a list here until it is answered, and then runs one of its two callbacks. The wait
 * overlay is one reused view, governed by a flag that can suppress it, and analytics events are
 * completed with device and subscription data before they are sent on.
 */
#include "app/shell/SelfServiceAppDelegate.h"

#include <algorithm>

#include "app/look/SSAlertView.h"
#include "app/screenbase/InAppHtmlViewController.h"
#include "app/screenbase/NewsDetailsViewController.h"
#include "app/screenbase/RssFeedItemsViewController.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/WaitView.h"
#include "data/AppData.h"
#include "data/DataStorage.h"
#include "data/Subscription.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"

// One confirmation asked through the shared custom alert: the two answers the data layer waits for. It
// stays with the delegate until the alert reports.
class SelfServiceAppDelegate::Confirmation : public SSAlertViewDelegate {
public:
    Confirmation(std::weak_ptr<SelfServiceAppDelegate> owner, std::function<void()> onAction,
                 std::function<void()> onCancel)
        : owner_(std::move(owner)), onAction_(std::move(onAction)), onCancel_(std::move(onCancel)) {}

    void alertViewDidSelectActionButton(SSAlertView&) override { answer(onAction_); }
    void alertViewDidSelectCancelButton(SSAlertView&) override { answer(onCancel_); }
    // Finds the entry by address and does nothing once the delegate is gone. The list may hold the
    // last reference, so a caller must keep this object alive across the call.
    void release() {
        if (auto owner = owner_.lock()) {
            auto& list = owner->confirmations_;
            list.erase(std::remove_if(list.begin(), list.end(), [this](auto& c) { return c.get() == this; }),
                       list.end());
        }
    }

private:
    // The parameter refers to a member of this object, which release may destroy. The copy in
    // `keep` and the reference in `me` therefore both last until the callback has returned. With
    // the delegate gone, the callback still runs.
    void answer(const std::function<void()>& callback) {
        auto keep = std::function<void()>(callback);
        auto self = owner_.lock();
        // Let go of this confirmation before running outside code (which may ask another one).
        std::shared_ptr<Confirmation> me;
        if (self)
            for (auto& c : self->confirmations_)
                if (c.get() == this) me = c;
        release();
        if (keep) keep();
    }

    // Weak because the delegate's list owns the confirmations: a strong pointer back would form a
    // cycle.
    std::weak_ptr<SelfServiceAppDelegate> owner_;
    std::function<void()> onAction_;
    std::function<void()> onCancel_;
};

std::shared_ptr<SelfServiceAppDelegate> SelfServiceAppDelegate::create() {
    return std::make_shared<SelfServiceAppDelegate>();
}

std::shared_ptr<SelfServiceAppDelegate> SelfServiceAppDelegate::shared() {
    auto app = platform::Application::sharedIfExists();
    return app ? std::dynamic_pointer_cast<SelfServiceAppDelegate>(app->delegate()) : nullptr;
}

SelfServiceAppDelegate::SelfServiceAppDelegate() = default;
SelfServiceAppDelegate::~SelfServiceAppDelegate() = default;

void SelfServiceAppDelegate::installServices(bool withWaitOverlay) {
    // Each part is built only when absent, so a repeated call keeps existing views and those put
    // in through the setters.
    if (!waitView_ && withWaitOverlay) waitView_ = WaitView::loadFromNib();
    if (!inAppHtmlViewController_) inAppHtmlViewController_ = InAppHtmlViewController::create();
    if (!rssFeedItemsViewController_) rssFeedItemsViewController_ = RssFeedItemsViewController::create();
    if (!newsDetailsViewController_) newsDetailsViewController_ = NewsDetailsViewController::create();
    DataLayerHost::setCurrent(self<SelfServiceAppDelegate>());
    ScreenHost::setCurrent(self<SelfServiceAppDelegate>());
}

std::shared_ptr<LoginScreen> SelfServiceAppDelegate::makeLoginScreen() { return LoginViewController::create(); }

// MARK: error-alert queue

void SelfServiceAppDelegate::showErrorMessage(const std::string& text) {
    if (text.empty()) return;
    messages_.push_back(text);
    // With an alert already up, the text only waits; the dismissal handler shows it later.
    if (msgShowingFlag_) return;
    msgShowingFlag_ = true;
    showNewestMessage();
}

// Needs a non-empty list, since size() - 1 would wrap around on an empty one. Example: A is on
// screen at index 0 when B and C arrive. Dismissing A leaves [B, C], so C at index 1 comes next,
// and B last.
void SelfServiceAppDelegate::showNewestMessage() {
    shownIndex_ = messages_.size() - 1;
    queueAlert_ = platform::AlertView::create(platform::localizedString("ERROR"), messages_.back(),
                                              weakSelf<SelfServiceAppDelegate>(), platform::localizedString("OK"));
    queueAlert_->show();
}

// Removes the entry just shown and then either goes idle or shows the next. The index is checked
// before erasing because setMessages can have put in a shorter list while the alert was up.
void SelfServiceAppDelegate::didDismissWithButtonIndex(platform::AlertView& alertView, int) {
    if (!queueAlert_ || &alertView != queueAlert_.get()) return;  // not the queue's alert
    queueAlert_.reset();
    // The entry this alert showed, by position: an equal text queued again stays for its own turn.
    if (shownIndex_ < messages_.size()) messages_.erase(messages_.begin() + static_cast<long>(shownIndex_));
    if (messages_.empty()) {
        msgShowingFlag_ = false;
        return;
    }
    showNewestMessage();
}

// MARK: wait overlay

std::shared_ptr<platform::Window> SelfServiceAppDelegate::overlayWindow() const {
    // Before the delegate has a window of its own, the application's key window serves, and the
    // result may be null.
    if (window_) return window_;
    auto app = platform::Application::sharedIfExists();
    return app ? app->keyWindow() : nullptr;
}

void SelfServiceAppDelegate::showWaitViewWithText(const std::string& text) {
    if (!shouldShowWaitView_) return;
    if (!waitView_) waitView_ = WaitView::loadFromNib();
    auto window = overlayWindow();
    if (!waitView_ || !window) return;
    window->addSubview(waitView_);  // again: brought to the top
    if (auto label = waitView_->waitText()) label->setText(text);
}

void SelfServiceAppDelegate::hideWaitView() {
    // A suppressed hide only sets the flag back to true and leaves the overlay as it is. Setting
    // the flag to false thus mutes shows up to the next hide, and the pair after that works
    // normally.
    if (!shouldShowWaitView_) {
        shouldShowWaitView_ = true;
        return;
    }
    if (waitView_) waitView_->removeFromSuperview();
}

// MARK: analytics entry

void SelfServiceAppDelegate::addStatisticEvent(const std::string& event, const platform::Value& properties) {
    // Works on a copy, and starts from an empty object when the properties are not one. The keys
    // written below replace the caller's values of the same name.
    platform::Value dictionary = properties.is_object() ? properties : platform::Value::object();
    auto device = platform::Device::currentDevice();
    dictionary["Model"] = device->model();
    dictionary["Platform"] = platform::text::fillPlaceholder(kPlatformFormat, device->systemVersion());
    // Stays empty when there is no cached data, no basic info or no subscription type; the event
    // is sent all the same.
    std::string subscriptionName;
    if (auto root = DataStorage::sharedInstance()->cachedData())
        if (auto subscription = root->BasicInfo()) subscriptionName = subscription->SubscriptionType().value_or("");
    dictionary["Subscription Name"] = subscriptionName;

    const std::string token = platform::UserDefaults::standard()->stringForKey(kAnalyticsTokenKey).value_or("");
    if (eventTracker_) eventTracker_(event, dictionary, token);
    else
        QuarvoCore::instance()->trackEventToken(event, std::move(dictionary), token);
}

// MARK: the data layer's other alerts

void SelfServiceAppDelegate::showPlainAlert(const std::string& title, const std::string& message,
                                            const std::string& button) {
    // Created without a delegate, so its dismissal does not advance the error queue.
    platform::AlertView::create(title, message, {}, button)->show();
}

void SelfServiceAppDelegate::showActionAlert(const std::string& title, const std::string& message,
                                             const std::string& actionTitle, const std::string& cancelTitle,
                                             std::function<void()> onAction, std::function<void()> onCancel) {
    auto confirmation =
        std::make_shared<Confirmation>(weakSelf<SelfServiceAppDelegate>(), std::move(onAction), std::move(onCancel));
    // Stored before the alert is shown, so that an answer finds the entry in the list.
    confirmations_.push_back(confirmation);
    auto shared = SSAlertView::shared();
    shared->setDelegate(confirmation);
    auto alert = shared->showAlertWithTitle(title, message, actionTitle, cancelTitle);
    // Neither callback runs in this case. The local pointer keeps the object alive while release
    // drops it from the list.
    if (!alert->superview()) confirmation->release();  // nowhere to show it: nobody will answer
}
