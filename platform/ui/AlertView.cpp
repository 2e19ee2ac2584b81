/*
 * Builds a modal alert as a view that dims its window and centres a panel on it, and reports its
 * progress to a delegate. Button views are made from the stored titles only once the alert is
 * shown; layoutSubviews then places everything. The flag visible_ steers the run: show sets it,
 * registers the alert with the application and moves it into the key window, and dismissal clears
 * it and undoes both. A tap reports the click and then dismisses, while the did-callbacks wait for
 * the run loop.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
// The alert's look: black text on a light panel over a dimmed screen, the buttons in the platform's blue
// (3.8:1 on the panel).
const Color kAlertPanel = Color::white(0.97);
const Color kAlertSeparator = Color::white(0.78);
const Color kAlertButtonTint = Color::rgba(0, 0.48, 1);
constexpr double kAlertCornerRadius = 12;
constexpr double kAlertFieldHeight = 30;
constexpr double kAlertFieldSpacing = 8;
constexpr double kAlertHairline = 0.5;
}  // namespace

Color AlertView::backdropColor() { return Color::white(0, 0.4); }

std::shared_ptr<AlertView> AlertView::create(const std::string& title, const std::string& message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles) {
    auto alert = std::make_shared<AlertView>();
    alert->setTitle(title);
    alert->setMessage(message);
    alert->delegate_ = std::move(delegate);
    // The cancel button goes in first so that it gets index 0. With a cancel title and others
    // {"A", "B"} the cancel index is 0 and the first other index 1; without a cancel title the
    // cancel index stays -1 and "A" gets 0.
    if (cancelButtonTitle) alert->cancelButtonIndex_ = alert->addButtonWithTitle(*cancelButtonTitle);
    for (auto& other : otherButtonTitles) {
        int index = alert->addButtonWithTitle(other);
        if (alert->firstOtherButtonIndex_ < 0) alert->firstOtherButtonIndex_ = index;
    }
    return alert;
}

AlertView::AlertView() : View(Rect::make(0, 0, kPanelWidth, 0)) {
    setBackgroundColor(backdropColor());
    panel_ = View::create();
    panel_->setBackgroundColor(kAlertPanel);
    panel_->layer().setCornerRadius(kAlertCornerRadius);
    panel_->setClipsToBounds(true);
    titleLabel_ = Label::create();
    titleLabel_->setFont(Font::boldSystemFont(17));
    messageLabel_ = Label::create();
    messageLabel_->setFont(Font::systemFont(13));
    for (auto& label : {titleLabel_, messageLabel_}) {
        label->setTextColor(Color::black());
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        panel_->addSubview(label);
    }
    addSubview(panel_);
}

void AlertView::setTitle(std::string title) {
    title_ = std::move(title);
    titleLabel_->setText(title_);
    setNeedsLayout();
}

void AlertView::setMessage(std::string message) {
    message_ = std::move(message);
    messageLabel_->setText(message_);
    setNeedsLayout();
}

int AlertView::addButtonWithTitle(const std::string& title) {
    buttonTitles_.push_back(title);
    if (visible_) rebuildButtons();
    return int(buttonTitles_.size()) - 1;
}

std::shared_ptr<Button> AlertView::buttonAtIndex(int index) const {
    return index >= 0 && index < int(buttons_.size()) ? buttons_[size_t(index)] : nullptr;
}

void AlertView::rebuildButtons() {
    for (auto& view : buttons_) view->removeFromSuperview();
    for (auto& view : separators_) view->removeFromSuperview();
    buttons_.clear();
    separators_.clear();
    // The alert owns its buttons and they hold their actions, so a strong reference in the action
    // would form a cycle and the alert would never be freed.
    std::weak_ptr<AlertView> weak = self<AlertView>();
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto button = Button::buttonWithType(ButtonType::System);
        button->setTitle(buttonTitles_[size_t(i)]);
        button->setTitleColor(kAlertButtonTint);
        button->titleLabel()->setFont(i == cancelButtonIndex_ ? Font::boldSystemFont(17) : Font::systemFont(17));
        button->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
        button->addAction(
            [weak, i](Control&) {
                if (auto me = weak.lock()) me->tapButtonAtIndex(i);
            },
            ControlEventTouchUpInside);
        auto line = View::create();
        line->setBackgroundColor(kAlertSeparator);
        panel_->addSubview(line);
        panel_->addSubview(button);
        buttons_.push_back(button);
        separators_.push_back(line);
    }
    setNeedsLayout();
}

void AlertView::layoutSubviews() {
    const Rect screen = bounds();
    const double textWidth = kPanelWidth - 2 * kPadding;
    auto heightOf = [&](const std::string& text, const Font& font) {
        return text.empty() ? 0.0 : std::ceil(TextLayout(text, font, textWidth).size().height);
    };
    // y runs down the panel as its contents are placed. With no title, message or fields it goes
    // from 20 to 36 with the bottom padding; two buttons then make the panel 80 high, three make
    // it 36 + 3 * 44 = 168.
    double y = kPadding + 4;
    const double titleHeight = heightOf(title_, titleLabel_->font());
    titleLabel_->setFrame(Rect::make(kPadding, y, textWidth, titleHeight));
    titleLabel_->setHidden(title_.empty());
    y += titleHeight + (titleHeight > 0 ? 4 : 0);
    const double messageHeight = heightOf(message_, messageLabel_->font());
    messageLabel_->setFrame(Rect::make(kPadding, y, textWidth, messageHeight));
    messageLabel_->setHidden(message_.empty());
    y += messageHeight;
    for (auto& field : textFields_) {
        y += kAlertFieldSpacing;
        field->setFrame(Rect::make(kPadding, y, textWidth, kAlertFieldHeight));
        y += kAlertFieldHeight;
    }
    y += kPadding;
    const int count = int(buttons_.size());
    for (int i = 0; i < count; ++i) {
        Rect frame;
        // Two buttons share one row, at x 0 and 135, each 135 wide; any other count is stacked at
        // full width.
        if (count == 2) frame = Rect::make(i * kPanelWidth / 2, y, kPanelWidth / 2, kButtonHeight);
        else
            frame = Rect::make(0, y + i * kButtonHeight, kPanelWidth, kButtonHeight);
        buttons_[size_t(i)]->setFrame(frame);
        // A line above each row, and between two buttons side by side.
        separators_[size_t(i)]->setFrame(count == 2 && i == 1
                                             ? Rect::make(frame.minX(), frame.minY(), kAlertHairline, frame.height())
                                             : Rect::make(0, frame.minY(), kPanelWidth, kAlertHairline));
    }
    y += count == 2 ? kButtonHeight : count * kButtonHeight;
    // Leaves 40 points of the screen's height free: on a screen 480 high the panel grows to 440 at
    // most. The inner max keeps the height from going negative while the view is still less than
    // 40 high.
    const double height = std::min(y, std::max(0.0, screen.height() - 40));
    panel_->setFrame(Rect::make(std::round((screen.width() - kPanelWidth) / 2),
                                std::round((screen.height() - height) / 2), kPanelWidth, height));
}

void AlertView::moveToWindow(const std::shared_ptr<Window>& window) {
    // Without a key window nothing happens here: the alert stays registered with the application,
    // and setKeyWindowInternal calls again once there is a window.
    if (!visible_ || !window) return;
    auto keep = self<AlertView>();
    setFrame(window->bounds());
    setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    if (superviewPointer() != window.get()) window->addSubview(keep);
    setNeedsLayout();
}

bool AlertView::accessibilityPerformEscape() {
    // For a shown alert the answer is true even without a cancel button, so that the escape counts
    // as handled.
    if (!visible_) return false;
    if (cancelButtonIndex_ >= 0) tapButtonAtIndex(cancelButtonIndex_);
    return true;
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
    // Text typed into the former fields is lost, since a change of style starts with new ones.
    for (auto& field : textFields_) field->removeFromSuperview();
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
    for (auto& field : textFields_) {
        field->setBorderStyle(TextBorderStyle::RoundedRect);
        panel_->addSubview(field);
    }
    setNeedsLayout();
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
    return index >= 0 && index < int(textFields_.size()) ? textFields_[size_t(index)] : nullptr;
}

void AlertView::show() {
    if (visible_) return;
    auto keep = self<AlertView>();
    // Set first because moveToWindow does nothing for an alert that is not visible.
    visible_ = true;
    auto app = Application::shared();
    app->addAlertInternal(keep);
    rebuildButtons();
    moveToWindow(app->keyWindow());
    if (auto d = delegate()) d->willPresentAlertView(*this);
    // Weak, so that waiting does not keep a dismissed alert alive; one dismissed before the next
    // turn gets no didPresent.
    std::weak_ptr<AlertView> weak = keep;
    dispatchAfter(0, [weak] {
        auto me = weak.lock();
        if (!me || !me->visible_) return;
        if (auto d = me->delegate()) d->didPresentAlertView(*me);
    });
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool) {
    if (!visible_) return;
    // The steps below drop the application's reference and take the view out of its window, so the
    // alert must hold itself until the end.
    auto keep = self<AlertView>();
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, buttonIndex);
    visible_ = false;
    if (auto app = Application::sharedIfExists()) app->removeAlertInternal(this);
    removeFromSuperview();
    // The strong capture keeps the alert alive until didDismiss is sent. The delegate is looked up
    // only then, so one that is gone by that time is not called.
    dispatchAfter(0, [keep, buttonIndex] {
        if (auto d = keep->delegate()) d->didDismissWithButtonIndex(*keep, buttonIndex);
    });
}

void AlertView::tapButtonAtIndex(int buttonIndex) {
    if (!visible_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return;
    // The delegate may dismiss the alert itself while handling the click, which ends the
    // application's hold on it. The dismissal below then returns at once because visible_ is
    // already false.
    auto keep = self<AlertView>();
    if (auto d = delegate()) d->clickedButtonAtIndex(*this, buttonIndex);
    dismissWithClickedButtonIndex(buttonIndex, true);
}

}  // namespace platform
