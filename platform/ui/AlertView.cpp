#include "platform/ui/AlertView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"

namespace platform {

std::shared_ptr<AlertView> AlertView::create(const std::string& title, const std::string& message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles) {
    auto alert = std::make_shared<AlertView>();
    alert->title_ = title;
    alert->message_ = message;
    alert->delegate_ = std::move(delegate);
    if (cancelButtonTitle) alert->cancelButtonIndex_ = alert->addButtonWithTitle(*cancelButtonTitle);
    for (auto& other : otherButtonTitles) {
        int index = alert->addButtonWithTitle(other);
        if (alert->firstOtherButtonIndex_ < 0) alert->firstOtherButtonIndex_ = index;
    }
    return alert;
}

AlertView::AlertView() : View(Rect::make(0, 0, 270, 0)) {}

int AlertView::addButtonWithTitle(const std::string& title) {
    buttonTitles_.push_back(title);
    return int(buttonTitles_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    return index >= 0 && index < numberOfButtons() ? buttonTitles_[size_t(index)] : std::string();
}

int AlertView::indexOfButtonWithTitle(const std::string& title) const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (buttonTitles_[size_t(i)] == title) return i;
    return -1;
}

void AlertView::setAlertViewStyle(AlertViewStyle style) {
    style_ = style;
    textFields_.clear();
    if (style == AlertViewStyle::Default) return;
    auto first = TextField::create(Rect::make(0, 0, 240, 30));
    if (style == AlertViewStyle::SecureTextInput) first->setSecureTextEntry(true);
    textFields_.push_back(first);
    if (style == AlertViewStyle::LoginAndPasswordInput) {
        auto password = TextField::create(Rect::make(0, 0, 240, 30));
        password->setSecureTextEntry(true);
        textFields_.push_back(password);
    }
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
    return index >= 0 && index < int(textFields_.size()) ? textFields_[size_t(index)] : nullptr;
}

void AlertView::show() {
    if (visible_) return;
    auto keep = self<AlertView>();
    visible_ = true;
    Application::shared()->addAlertInternal(keep);
    if (auto d = delegate()) d->willPresentAlertView(*this);
    std::weak_ptr<AlertView> weak = keep;
    dispatchAfter(0, [weak] {
        auto me = weak.lock();
        if (!me || !me->visible_) return;
        if (auto d = me->delegate()) d->didPresentAlertView(*me);
    });
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool) {
    if (!visible_) return;
    auto keep = self<AlertView>();
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, buttonIndex);
    visible_ = false;
    if (auto app = Application::sharedIfExists()) app->removeAlertInternal(this);
    dispatchAfter(0, [keep, buttonIndex] {
        if (auto d = keep->delegate()) d->didDismissWithButtonIndex(*keep, buttonIndex);
    });
}

void AlertView::tapButtonAtIndex(int buttonIndex) {
    if (!visible_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return;
    auto keep = self<AlertView>();
    if (auto d = delegate()) d->clickedButtonAtIndex(*this, buttonIndex);
    dismissWithClickedButtonIndex(buttonIndex, true);
}

}  // namespace platform
