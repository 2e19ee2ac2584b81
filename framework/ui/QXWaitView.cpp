/*
 * Builds the overlay and its box once, then puts it on a window and takes it off as the wait
 * handler asks. Having a superview is the mark of being shown, so show and hide keep no flag of
 * their own and may be called repeatedly. Turning and sizing are split: deviceDidChangeOrientation
 * sets the rotation and asks for layout, and layoutSubviews then measures the label and centres
 * the box in the size that sizeInOrientation works out. Both read the status bar's orientation, so
 * the two steps agree.
 */
#include "framework/ui/QXWaitView.h"

#include <cmath>
#include <numbers>

#include "framework/core/QXAppState.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using platform::Application;
using platform::Size;

namespace {
constexpr double kSystemFontSize = 14;
}

std::shared_ptr<QXWaitView> QXWaitView::instance() {
    // Each call installs the handler again, which is what connects the box to a newly made
    // QXAppState. The handler goes through sharedView, so showing or hiding does not register it
    // once more.
    QXAppState::instance()->setWaitViewHandler([](bool show) {
        if (show) sharedView()->show();
        else
            sharedView()->hide();
    });
    return sharedView();
}

std::shared_ptr<QXWaitView> QXWaitView::sharedView() {
    static platform::SharedInstance<QXWaitView> shared;
    // Observation starts after make_shared has returned, because it needs a weak pointer to the
    // view, and none can exist before a shared_ptr owns it. The constructor therefore cannot do
    // this step.
    return shared.get([] {
        auto view = std::make_shared<QXWaitView>();
        view->observeOrientation();
        return view;
    });
}

QXWaitView::QXWaitView() {
    setBackgroundColor(QuarvoColors::varkoWaitBackgroundColor());

    activityIndicator_ = platform::ActivityIndicatorView::create(platform::ActivityIndicatorStyle::WhiteLarge);
    // Fixes the spinner's bounds, which layoutSubviews later reads as its size.
    activityIndicator_->sizeToFit();

    activityTextLabel_ = platform::Label::create();
    activityTextLabel_->setFont(platform::Font::boldSystemFont(kSystemFontSize));
    activityTextLabel_->setTextAlignment(platform::TextAlignment::Center);
    activityTextLabel_->setTextColor(platform::Color::whiteColor());
    activityTextLabel_->setBackgroundColor(platform::Color::clear());
    activityTextLabel_->setText(QuarvoBundle::localizedString(kLoadingKey));
    activityTextLabel_->setAlpha(1);

    activityView_ = platform::View::create();
    activityView_->setOpaque(false);
    activityView_->setAutoresizingMask(
        platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin |
        platform::AutoresizingFlexibleTopMargin | platform::AutoresizingFlexibleBottomMargin);
    activityView_->setBackgroundColor(QuarvoColors::varkoWaitBackgroundColor());
    activityView_->layer().setCornerRadius(kCornerRadius);
    activityView_->setClipsToBounds(true);

    activityView_->addSubview(activityIndicator_);
    activityView_->addSubview(activityTextLabel_);
    addSubview(activityView_);
}

QXWaitView::~QXWaitView() {
    // A view made directly through the public constructor has not registered, so there is nothing
    // to remove for it.
    if (observing_) platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QXWaitView::observeOrientation() {
    // The callback holds a weak pointer, so the registration does not keep the view alive through
    // its own capture.
    std::weak_ptr<QXWaitView> weak = weakSelf<QXWaitView>();
    platform::NotificationCenter::defaultCenter().addObserver(weak, platform::Device::orientationDidChangeNotification,
                                                              [weak](const platform::Notification&) {
                                                                  if (auto view = weak.lock())
                                                                      view->deviceDidChangeOrientation();
                                                              });
    observing_ = true;
}

void QXWaitView::show() {
    if (superview()) return;
    auto app = Application::shared();
    std::shared_ptr<platform::Window> window;
    // The application delegate's window is preferred and the key window is the fallback; with
    // neither, the view stays hidden.
    if (auto delegate = app->delegate()) window = delegate->window();
    if (!window) window = app->keyWindow();
    if (!window) return;
    window->addSubview(self<QXWaitView>());
    // Must follow addSubview, since the rotation is applied only when the superview is the key
    // window. On another window this call changes nothing.
    deviceDidChangeOrientation();
    activityIndicator_->startAnimating();
    setAlpha(0);
    std::weak_ptr<QXWaitView> weak = weakSelf<QXWaitView>();
    View::animate(View::defaultAnimationDuration, [weak] {
        if (auto view = weak.lock()) view->setAlpha(1);
    });
}

void QXWaitView::hide() {
    if (superview()) removeFromSuperview();
}

void QXWaitView::layoutSubviews() {
    if (auto parent = superview()) setFrame(parent->bounds());

    platform::Rect labelFrame = activityTextLabel_->frame();
    // The label is measured first because the box's size is derived from it.
    labelFrame.size = activityTextLabel_->sizeThatFits({});
    activityTextLabel_->setFrame(labelFrame);

    const Size size = sizeInOrientation(Application::shared()->statusBarOrientation());
    const Size spinner = activityIndicator_->bounds().size;
    const Size label = labelFrame.size;
    // Spinner and label are stacked, yet the width adds both, which leaves side margins. With a 37
    // by 37 spinner and an 80 by 17 label the box is 142 by 74; in a 320 by 460 area it lands at x
    // 89, y 193. The spinner's centre is then at y 27 and the label's at 55.5, inside the box.
    const double boxWidth = spinner.width + label.width + 25;
    const double boxHeight = spinner.height + label.height + 20;
    activityView_->setFrame(platform::Rect::make(std::floor((size.width - boxWidth) / 2),
                                                 std::floor((size.height - boxHeight) / 2), boxWidth, boxHeight));
    const double spinnerCenterY = boxHeight / 2 - 10;
    activityIndicator_->setCenter({boxWidth / 2, spinnerCenterY});
    activityTextLabel_->setCenter({boxWidth / 2, spinnerCenterY + spinner.height / 2 + 10});
}

Size QXWaitView::sizeInOrientation(platform::InterfaceOrientation orientation) const {
    const platform::Rect screen = platform::Screen::mainScreen()->bounds();
    const bool landscape = orientation == platform::InterfaceOrientation::LandscapeLeft ||
                           orientation == platform::InterfaceOrientation::LandscapeRight;
    Size size = landscape ? Size{screen.height(), screen.width()} : Size{screen.width(), screen.height()};
    auto app = Application::shared();
    if (!app->isStatusBarHidden()) {
        // The smaller side counts as the bar's thickness, so it does not matter which way round
        // the frame is given. A 320 by 480 screen in landscape becomes 480 by 320, and a 20 by 320
        // bar leaves 480 by 300.
        const platform::Rect bar = app->statusBarFrame();
        size.height -= std::min(bar.width(), bar.height());
    }
    return size;
}

void QXWaitView::deviceDidChangeOrientation() {
    auto app = Application::shared();
    auto keyWindow = app->keyWindow();
    // The notification also arrives while the box is hidden or on another window; both cases end
    // here with the transform untouched.
    if (!keyWindow || superviewPointer() != keyWindow.get()) return;
    double angle;
    switch (static_cast<int>(app->statusBarOrientation())) {
        case 1: angle = 0; break;
        case 2: angle = std::numbers::pi; break;
        case 3: angle = std::numbers::pi / 2; break;
        case 4: angle = -std::numbers::pi / 2; break;
        // An orientation value without an angle keeps the last rotation.
        default: return;
    }
    setTransform(platform::AffineTransform::rotation(angle));
    setFrame(keyWindow->bounds());
    setNeedsLayout();
}
