#include "app/look/TTAlertView.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::Rect;
using platform::Size;

namespace {

const Color kPanelColor = Color::rgba255(220, 225, 225);
const Color kDividerColor = Color::rgba255(200, 200, 200);
const Color kButtonTitleColor = Color::rgba255(101, 45, 134);

}  // namespace

std::shared_ptr<TTAlertView> TTAlertView::create(const std::string& title, const std::string& message,
                                                 std::weak_ptr<TTAlertViewDelegate> delegate,
                                                 std::optional<std::string> cancelButtonTitle,
                                                 std::vector<std::string> otherButtonTitles) {
    return std::make_shared<TTAlertView>(title, message, std::move(delegate), std::move(cancelButtonTitle),
                                         std::move(otherButtonTitles));
}

TTAlertView::TTAlertView(const std::string& title, const std::string& message,
                         std::weak_ptr<TTAlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(title),
      message_(message),
      delegate_(std::move(delegate)),
      cancelButtonTitle_(std::move(cancelButtonTitle)),
      otherButtonTitles_(std::move(otherButtonTitles)) {
    backgroundView_ = platform::ImageView::create();
    backgroundView_->setBackgroundColor(Color::black().withAlpha(0.7));

    containerView_ = platform::ImageView::create();
    containerView_->setBackgroundColor(kPanelColor);
    containerView_->layer().setCornerRadius(5);
    containerView_->setClipsToBounds(true);
    containerView_->setUserInteractionEnabled(true);

    titleLabel_ = platform::Label::create();
    titleLabel_->setBackgroundColor(Color::clear());
    titleLabel_->setTextColor(Color::black());
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    titleLabel_->setText(title_);

    messageScrollView_ = platform::ScrollView::create();
    messageLabel_ = platform::Label::create();
    messageLabel_->setBackgroundColor(Color::clear());
    messageLabel_->setTextColor(Color::black());
    messageLabel_->setTextAlignment(platform::TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
    messageLabel_->setText(message_);
    messageScrollView_->addSubview(messageLabel_);

    horisontalDividerView_ = platform::View::create();
    horisontalDividerView_->setBackgroundColor(kDividerColor);
    verticalDividerView_ = platform::View::create();
    verticalDividerView_->setBackgroundColor(kDividerColor);
    verticalDividerView_->setHidden(true);  // shown only between two buttons in a row

    addSubview(backgroundView_);
    addSubview(containerView_);
    containerView_->addSubview(titleLabel_);
    containerView_->addSubview(messageScrollView_);
    containerView_->addSubview(horisontalDividerView_);
    containerView_->addSubview(verticalDividerView_);

    if (cancelButtonTitle_) {
        cancelButtonIndex_ = 0;
        buttons_.push_back(makeButton(*cancelButtonTitle_));
    }
    if (!otherButtonTitles_.empty()) {
        firstOtherButtonIndex_ = cancelButtonIndex_ + 1;
        for (auto& other : otherButtonTitles_) buttons_.push_back(makeButton(other));
    }
    for (auto& button : buttons_) containerView_->addSubview(button);

    visible_ = false;
    setUserInteractionEnabled(true);
}

std::shared_ptr<platform::Button> TTAlertView::makeButton(const std::string& title) {
    auto button = platform::Button::create();
    button->setBackgroundColor(Color::clear());
    button->setTitle(title);
    button->titleLabel()->setFont(platform::Font::named("HelveticaNeue-Medium", 15));
    button->setTitleColor(kButtonTitleColor);
    // The alert is not owned by a shared_ptr yet while it is being built: the action finds it through the
    // button's place in the tree when it runs.
    button->addAction(
        [](platform::Control& sender) {
            for (platform::View* view = sender.superviewPointer(); view; view = view->superviewPointer())
                if (auto* alert = dynamic_cast<TTAlertView*>(view)) {
                    alert->buttonTapped(static_cast<platform::Button&>(sender));
                    return;
                }
        },
        platform::ControlEventTouchUpInside);
    return button;
}

void TTAlertView::buttonTapped(const platform::Button& button) {
    if (dismissing_) return;
    const bool isCancel = cancelButtonIndex_ >= 0 && !buttons_.empty() && buttons_.front().get() == &button;
    if (isCancel) {
        report(cancelButtonIndex_);
        return;
    }
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].get() == &button) {
            report(static_cast<int>(i));
            return;
        }
}

bool TTAlertView::accessibilityPerformEscape() {
    if (!superviewPointer() || dismissing_) return false;
    if (cancelButtonIndex_ >= 0 && !buttons_.empty()) buttonTapped(*buttons_.front());
    return true;
}

void TTAlertView::report(int buttonIndex) {
    auto keep = self<TTAlertView>();
    if (buttonActionHandler_) {
        ButtonActionHandler handler = buttonActionHandler_;
        handler(buttonIndex);
    } else if (auto d = delegate()) {
        d->clickedButtonAtIndex(*this, buttonIndex);
    }
    dismissWithClickedButtonIndex(buttonIndex, true);
}

void TTAlertView::show() {
    auto window = platform::Application::shared()->keyWindow();
    layoutInWindow(window.get());
    if (!window) {
        platform::Log::info("TTAlertView: no key window to show the alert on");
        return;
    }
    dismissing_ = false;
    setAlpha(0);
    window->addSubview(self<TTAlertView>());
    if (auto d = delegate()) d->willPresentAlertView(*this);

    layer().setRasterizationScale(platform::Screen::mainScreen()->scale());
    layer().setShouldRasterize(true);
    auto self = this->self<TTAlertView>();  // the completion holds the alert until it has run
    View::animate(
        kFadeDuration, [self] { self->setAlpha(1); },
        [self](bool) {
            self->layer().setShouldRasterize(false);
            if (self->dismissing_) return;
            self->visible_ = true;
            if (auto d = self->delegate()) d->didPresentAlertView(*self);
        });

    platform::LayerAnimation popup;
    popup.keyPath = "transform";
    popup.transforms = {platform::AffineTransform::scale(0, 0), platform::AffineTransform::scale(1.1, 1.1),
                        platform::AffineTransform::scale(0.9, 0.9), platform::AffineTransform::scale(1, 1)};
    popup.keyTimes = {0, 0.5, 0.75, 1.0};
    popup.duration = kPopupDuration;
    popup.fillsForwards = true;
    popup.removedOnCompletion = false;
    containerView_->layer().addAnimation(std::move(popup), kPopupAnimationKey);
}

void TTAlertView::dismissWithClickedButtonIndex(int buttonIndex, bool) {
    if (dismissing_) return;
    dismissing_ = true;
    auto self = this->self<TTAlertView>();
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, buttonIndex);
    layer().setRasterizationScale(platform::Screen::mainScreen()->scale());
    layer().setShouldRasterize(true);
    View::animate(
        kFadeDuration, [self] { self->setAlpha(0); },
        [self, buttonIndex](bool) {
            self->layer().setShouldRasterize(false);
            self->removeFromSuperview();
            self->visible_ = false;
            self->dismissing_ = false;
            if (auto d = self->delegate()) d->didDismissWithButtonIndex(*self, buttonIndex);
        });
}

void TTAlertView::layoutSubviews() {
    auto window = platform::Application::shared()->keyWindow();
    layoutInWindow(window.get());
}

double TTAlertView::buttonBlockHeight() const {
    const int n = numberOfButtons();
    const double stackSpacers = n >= 3 ? buttonVerticalSpacerFirst_ + (n - 2) * buttonVerticalSpacer_ : 0;
    if (!usingCustomButtonSizes_) return n < 3 ? kButtonHeight : n * kButtonHeight + stackSpacers;
    if (n == 0) return 0;
    double largest = 0, sum = 0;
    for (int i = 0; i < n; ++i) {
        const double h = buttonSize(i, 0, kButtonHeight).height;
        largest = std::max(largest, h);
        sum += h;
    }
    return n < 3 ? largest : sum + stackSpacers;
}

Size TTAlertView::buttonSize(int index, double defaultWidth, double defaultHeight) const {
    auto it = buttonSizes_.find(index);
    return it != buttonSizes_.end() ? it->second : Size{defaultWidth, defaultHeight};
}

void TTAlertView::layoutInWindow(const platform::Window* window) {
    const Rect windowBounds = window ? window->bounds() : Rect::zero();
    const double W = windowBounds.width(), H = windowBounds.height();
    setFrame(windowBounds);
    backgroundView_->setFrame(bounds());

    const double cw =
        std::max(0.0, W - contentInsets_.left - contentInsets_.right - containerLeftInset_ - containerRightInset_);
    const double th = std::max(0.0, titleLabel_->sizeThatFits({cw, 0}).height);
    titleLabel_->setFrame(Rect::make(contentInsets_.left, contentInsets_.top, cw, th));

    const double B = buttonBlockHeight();

    // A zero width would lay the message out one line per paragraph: it gets no room instead.
    Size fitted = cw > 0 ? messageLabel_->sizeThatFits({cw, std::numeric_limits<double>::max()}) : Size{};
    fitted.height = std::max(0.0, fitted.height);
    messageLabel_->setFrame(Rect::make(0, 0, cw, fitted.height));
    const double M = H - 2 * containerMinVerticalInset_ - contentInsets_.top - th - contentTitleMessageSpacer_ -
                     contentInsets_.bottom - buttonInsets_.top - B - buttonInsets_.bottom;
    const double mh = std::max(0.0, std::min(M, fitted.height));
    messageScrollView_->setFrame(
        Rect::make(contentInsets_.left, contentInsets_.top + th + contentTitleMessageSpacer_, cw, mh));
    messageScrollView_->setContentSize(fitted);

    const double yb =
        contentInsets_.top + th + contentTitleMessageSpacer_ + mh + contentInsets_.bottom + buttonInsets_.top;
    const double rw =
        std::max(0.0, W - containerLeftInset_ - containerRightInset_ - buttonInsets_.left - buttonInsets_.right);
    layOutButtons(yb, rw, B);

    const double ch = yb + B + buttonInsets_.bottom;
    const double panelWidth = std::max(0.0, W - containerLeftInset_ - containerRightInset_);
    const double centred = H / 2 - ch / 2;
    const double y =
        (containerMinVerticalInset_ > centred ? containerMinVerticalInset_ : centred) + containerVerticalOffset_;
    containerView_->setFrame(Rect::make(containerLeftInset_, y, panelWidth, ch));

    horisontalDividerView_->setFrame(Rect::make(0, yb, panelWidth, 1));
    verticalDividerView_->setFrame(Rect::make(panelWidth / 2, yb, 1, std::max(0.0, ch - yb)));
}

void TTAlertView::layOutButtons(double top, double rowWidth, double blockHeight) {
    const int n = numberOfButtons();
    const double left = buttonInsets_.left;
    if (n == 1) {
        verticalDividerView_->setHidden(true);
        const Size size = buttonSize(0, rowWidth, blockHeight);
        buttons_[0]->setFrame(Rect::make(left + (rowWidth - size.width) / 2, top, size.width, size.height));
        return;
    }
    if (n == 2) {
        verticalDividerView_->setHidden(false);
        double registeredWidths = 0;
        for (auto& [index, size] : buttonSizes_)
            if (index >= 0 && index < 2) registeredWidths += size.width;
        const double freeWidth = usingCustomButtonSizes_
                                     ? std::max(0.0, rowWidth - buttonHorizontalSpacer_ - registeredWidths)
                                     : std::max(0.0, (rowWidth - buttonHorizontalSpacer_) / 2);
        double x = left;
        for (int i = 0; i < 2; ++i) {
            const Size size = buttonSize(i, freeWidth, blockHeight);
            buttons_[i]->setFrame(Rect::make(x, top + (blockHeight - size.height), size.width, size.height));
            x += size.width + buttonHorizontalSpacer_;
        }
        return;
    }
    // Stacked from the bottom up: button 0 lowest.
    double bottom = top + blockHeight;
    for (int i = 0; i < n; ++i) {
        if (i > 0) bottom -= (i == 1 ? buttonVerticalSpacerFirst_ : buttonVerticalSpacer_);
        const Size size = buttonSize(i, rowWidth, kButtonHeight);
        buttons_[i]->setFrame(
            Rect::make(left + (rowWidth - size.width) / 2, bottom - size.height, size.width, size.height));
        bottom -= size.height;
    }
}

void TTAlertView::relayoutIfVisible() {
    if (!visible_) return;
    setNeedsLayout();
    layoutIfNeeded();
}

void TTAlertView::setTitle(const std::string& title) {
    title_ = title;
    titleLabel_->setText(title_);
    relayoutIfVisible();
}

void TTAlertView::setMessage(const std::string& message) {
    message_ = message;
    messageLabel_->setText(message_);
    relayoutIfVisible();
}

void TTAlertView::addButtonWithTitle(const std::string& title) {
    auto button = makeButton(title);
    buttons_.push_back(button);
    containerView_->addSubview(button);
    relayoutIfVisible();
}

std::shared_ptr<platform::Button> TTAlertView::buttonAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return nullptr;
    return buttons_[static_cast<size_t>(index)];
}

std::optional<std::string> TTAlertView::buttonTitleAtIndex(int index) const {
    if (cancelButtonIndex_ >= 0 && index == cancelButtonIndex_) return cancelButtonTitle_;
    if (firstOtherButtonIndex_ < 0 || index < firstOtherButtonIndex_) return std::nullopt;
    const size_t at = static_cast<size_t>(index - firstOtherButtonIndex_);
    if (at >= otherButtonTitles_.size()) return std::nullopt;
    return otherButtonTitles_[at];
}

void TTAlertView::registerButtonSize(int index, Size size) {
    buttonSizes_[index] = size;
    usingCustomButtonSizes_ = true;
    relayoutIfVisible();
}

void TTAlertView::setButtonBackgroundImage(std::shared_ptr<platform::Image> image, unsigned state, Size size,
                                           int index) {
    auto button = buttonAtIndex(index);
    if (!button) return;
    button->setBackgroundImage(std::move(image), state);
    button->setBackgroundColor(std::nullopt);
    registerButtonSize(index, size);
}

void TTAlertView::setButtonImage(std::shared_ptr<platform::Image> image, unsigned state, Size size, int index) {
    auto button = buttonAtIndex(index);
    if (!button) return;
    button->setImage(std::move(image), state);
    button->setBackgroundColor(std::nullopt);
    registerButtonSize(index, size);
}

void TTAlertView::setButtonBackgroundImage(std::shared_ptr<platform::Image> image, unsigned state, int index) {
    auto button = buttonAtIndex(index);
    if (!button) return;
    button->setBackgroundImage(std::move(image), state);
    button->setBackgroundColor(std::nullopt);
    buttonSizes_.erase(index);
    if (buttonSizes_.empty()) usingCustomButtonSizes_ = false;
}
