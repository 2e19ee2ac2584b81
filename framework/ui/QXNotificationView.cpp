/*
 * Shows a toast and drives it through its phases with delayed calls. displayInView loads the view,
 * puts it hidden into the parent and queues showNotification; that slides it in and queues
 * hideNotification, which slides it out and removes it. Both movements go through slide, which
 * records start, end and time so that presentationFrame can work out the position in between. The
 * queued calls hold the toast weakly, so they do nothing once it is gone, and the work before the
 * first slide can still change text, colour and target.
 */
#include "framework/ui/QXNotificationView.h"

#include <algorithm>
#include <cmath>

#include "framework/core/QuarvoBundle.h"
#include "framework/ui/QXInterfaceFiles.h"
#include "framework/ui/QuarvoColors.h"
#include "framework/ui/UIView_QXLoading.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

const platform::InterfaceFileRegistration qxNotificationViewInterfaceFile(QuarvoBundle::kBundleName,
                                                                          QXNotificationView::kNibName,
                                                                          QXInterfaceFiles::buildNotificationView);

QXNotificationView::QXNotificationView() { outlet("messageLabel", messageLabel_); }

std::shared_ptr<QXNotificationView> QXNotificationView::displayInView(const std::shared_ptr<platform::View>& view,
                                                                      double seconds) {
    if (!view) return nullptr;
    auto toast = UIView_QXLoading::loadFromDefaultNibWithOwner<QXNotificationView>(nullptr);
    if (!toast) return nullptr;
    const Rect parent = view->frame();
    const double height = toast->frame().height();
    toast->setFrame(Rect::make(0, 0, parent.width(), height));
    // The resting place puts the toast's lower edge on the parent's: a parent 600 high and a toast
    // 50 high give 550.
    toast->targetY_ = static_cast<float>(parent.height() - height);
    toast->animationDuration_ = static_cast<float>(kAnimationDuration);
    toast->setHidden(true);
    toast->layer().setCornerRadius(5);
    toast->layer().setShadowOffset({3, 3});
    toast->layer().setShadowRadius(5);
    toast->layer().setShadowOpacity(0.4);
    view->addSubview(toast);
    view->bringSubviewToFront(toast.get());
    std::weak_ptr<QXNotificationView> weak = toast;
    platform::dispatchAfter(0, [weak] {
        if (auto t = weak.lock()) t->showNotification();
    });
    // Set after the call is queued but still in time, as showNotification reads it on a later turn
    // of the run loop.
    toast->displaySeconds_ = static_cast<float>(seconds);
    return toast;
}

std::shared_ptr<QXNotificationView> QXNotificationView::displaySuccessInView(
    const std::shared_ptr<platform::View>& view, double seconds) {
    auto toast = displayInView(view, seconds);
    if (toast) {
        // The toast is still hidden here, so it first appears in its final colours.
        toast->setBackgroundColor(QuarvoColors::varkoSuccessNotificationBackgroundColor());
        if (toast->messageLabel_) toast->messageLabel_->setTextColor(platform::Color::whiteColor());
    }
    return toast;
}

std::shared_ptr<QXNotificationView> QXNotificationView::displayErrorInView(const std::shared_ptr<platform::View>& view,
                                                                           double seconds) {
    auto toast = displayInView(view, seconds);
    if (toast) {
        toast->setBackgroundColor(QuarvoColors::varkoErrorNotificationBackgroundColor());
        if (toast->messageLabel_) toast->messageLabel_->setTextColor(platform::Color::whiteColor());
    }
    return toast;
}

void QXNotificationView::setMessage(const std::string& text) {
    if (!messageLabel_) return;
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
    messageLabel_->setText(text);
    Rect label = messageLabel_->frame();
    const double needed = std::ceil(platform::measureText(text, messageLabel_->font(), label.width(), 0).height);
    // The toast only grows: a text that fits leaves the frames alone, and a shorter one set later
    // does not shrink them.
    if (needed <= label.height()) return;
    const double growth = needed - label.height();
    Rect frame = this->frame();
    frame.size.height += growth;
    setFrame(frame);
    label.size.height = needed;
    messageLabel_->setFrame(label);
    // Moving the target up by the growth keeps the lower edge in place. With a label 20 high that
    // needs 50, a toast of 50 grows to 80 and its target goes from 550 to 520.
    targetY_ -= static_cast<float>(growth);
}

void QXNotificationView::showNotification() {
    auto parent = superview();
    if (!parent) return;
    setHidden(false);
    Rect frame = this->frame();
    // Starts with its top on the parent's bottom edge, centred across.
    frame.origin = {(parent->frame().width() - frame.width()) / 2, parent->frame().height()};
    setFrame(frame);
    slide(targetY_, Phase::SlidingIn, Phase::Shown, false);
    std::weak_ptr<QXNotificationView> weak = weakSelf<QXNotificationView>();
    // The wait counts from the start of the slide-in, so its duration is added to give the full
    // display time at rest: 3 seconds means hiding starts after 3.33.
    platform::dispatchAfter(static_cast<double>(displaySeconds_) + animationDuration_, [weak] {
        if (auto t = weak.lock()) t->hideNotification();
    });
}

void QXNotificationView::hideNotification() {
    auto parent = superview();
    if (!parent) return;
    Rect frame = this->frame();
    // Centred again, since the parent's width may have changed while the toast was up.
    frame.origin.x = (parent->frame().width() - frame.width()) / 2;
    setFrame(Rect::make(frame.origin.x, this->frame().origin.y, frame.width(), frame.height()));
    slide(parent->frame().height(), Phase::SlidingOut, Phase::Removed, true);
}

void QXNotificationView::slide(double toY, Phase during, Phase after, bool removeWhenDone) {
    // Must be read before the animation block runs, because that block sets the frame to the end
    // position.
    slideFromY_ = frame().origin.y;
    slideToY_ = toY;
    slideStart_ = platform::Clock::current()->now();
    phase_ = during;
    // The completion holds the toast until it has run, whoever else lets it go.
    auto self = this->self<QXNotificationView>();
    View::animate(
        animationDuration_,
        [self, toY] {
            Rect frame = self->frame();
            frame.origin.y = toY;
            self->setFrame(frame);
        },
        [self, during, after, removeWhenDone](bool) {
            // If hiding starts during the slide-in, the phase is already SlidingOut when the first
            // completion arrives, so it must not set Shown.
            if (self->phase_ != during) return;  // a later slide took over
            self->phase_ = after;
            if (removeWhenDone) self->removeFromSuperview();
        });
}

Rect QXNotificationView::presentationFrame() const {
    Rect frame = this->frame();
    if (phase_ != Phase::SlidingIn && phase_ != Phase::SlidingOut) return frame;
    const double duration = animationDuration_;
    const double elapsed = platform::Clock::current()->now() - slideStart_;
    // Progress is linear in time: from 600 to 550 over 0.33 s, the toast is at 575 after 0.165 s.
    // The clamp holds it between the two ends, and a duration of 0 counts as finished.
    const double progress = duration > 0 ? std::clamp(elapsed / duration, 0.0, 1.0) : 1.0;
    frame.origin.y = slideFromY_ + (slideToY_ - slideFromY_) * progress;
    return frame;
}
