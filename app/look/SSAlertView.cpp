/*
 * Creates styled alerts with the shared object as their delegate and passes their taps on to
 * whoever asked. A map from alert to asker is filled before an alert is shown, read on a tap and
 * cleared on dismissal.
 */
#include "app/look/SSAlertView.h"

#include "platform/foundation/SharedInstance.h"
#include "platform/graphics/Font.h"

std::shared_ptr<SSAlertView> SSAlertView::shared() {
    static platform::SharedInstance<SSAlertView> instance;
    return instance.get([] { return std::make_shared<SSAlertView>(); });
}

std::shared_ptr<TTAlertView> SSAlertView::showAlertWithTitle(const std::string& title, const std::string& message,
                                                             const std::string& actionButtonTitle,
                                                             const std::string& cancelTitle) {
    return present(TTAlertView::create(title, message, weakSelf<SSAlertView>(), cancelTitle, {actionButtonTitle}));
}

std::shared_ptr<TTAlertView> SSAlertView::showSimpleAlertWithTitle(const std::string& title,
                                                                   const std::string& message) {
    return present(TTAlertView::create(title, message, weakSelf<SSAlertView>(), std::string(kSimpleAlertButtonTitle)));
}

std::shared_ptr<TTAlertView> SSAlertView::present(std::shared_ptr<TTAlertView> alert) {
    style(*alert);
    // Stored before showing, and per alert, so a later setDelegate does not redirect this one. The
    // key is a bare address, so the entry must not outlive the alert.
    shownWith_[alert.get()] = delegate_;
    alert->show();
    // An alert without a superview was not put up, so its entry is removed here without waiting
    // for a dismissal.
    if (!alert->superview()) shownWith_.erase(alert.get());  // nowhere to show it
    return alert;
}

void SSAlertView::style(TTAlertView& alert) {
    alert.titleLabel()->setFont(platform::Font::named("HelveticaNeue-Medium", 17));
    alert.messageLabel()->setFont(platform::Font::named("HelveticaNeue", 15));
    alert.messageLabel()->setNumberOfLines(0);
    alert.messageLabel()->setLineBreakMode(platform::LineBreakMode::WordWrap);
}

void SSAlertView::clickedButtonAtIndex(TTAlertView& alert, int buttonIndex) {
    auto it = shownWith_.find(&alert);
    // The asker is held weakly; if it is gone the tap is ignored.
    auto delegate = it != shownWith_.end() ? it->second.lock() : nullptr;
    if (!delegate) return;
    // Keeps this object alive while the delegate runs.
    auto keep = self<SSAlertView>();
    if (buttonIndex == kActionButtonIndex) delegate->alertViewDidSelectActionButton(*this);
    else
        delegate->alertViewDidSelectCancelButton(*this);
}

void SSAlertView::didDismissWithButtonIndex(TTAlertView& alert, int) { shownWith_.erase(&alert); }
