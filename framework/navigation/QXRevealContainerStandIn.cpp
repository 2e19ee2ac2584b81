/*
 * Slides a front view sideways over a rear view and tells a delegate about it. Apart from a live
 * drag, sliding goes through move(), which puts the frame at its target at once, keeps the
 * remaining work in finish_ and has a timer run it through completeMove(). position_ changes at
 * that end, not at the start. The public operations therefore finish a pending move first, so that
 * they decide from a settled position and the earlier move's callbacks come before those of the
 * next.
 */
#include "framework/navigation/QXRevealContainerStandIn.h"
#if !__has_include("platform/widgets/RevealContainerController.h")

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

using Position = QXStandInFrontViewPosition;

QXRevealContainerStandIn::QXRevealContainerStandIn(std::shared_ptr<platform::ViewController> front,
                                                   std::shared_ptr<platform::ViewController> rear)
    : front_(std::move(front)), rear_(std::move(rear)) {
    if (rear_) addChildViewController(rear_);
    if (front_) addChildViewController(front_);
}

void QXRevealContainerStandIn::loadView() {
    auto root = platform::View::create({0, 0, 320, 480});
    rearView_ = platform::View::create(root->bounds());
    frontView_ = platform::View::create(root->bounds());
    // The rear is added first, so the front lies above it and uncovers it by moving right.
    root->addSubview(rearView_);
    root->addSubview(frontView_);
    setView(root);
    if (rear_) rearView_->addSubview(rear_->view());
    installFront();
}

std::shared_ptr<platform::View> QXRevealContainerStandIn::frontView() {
    // Called to get the view loaded, since loadView() is what sets frontView_.
    view();
    return frontView_;
}

std::shared_ptr<platform::View> QXRevealContainerStandIn::rearView() {
    view();
    return rearView_;
}

void QXRevealContainerStandIn::installFront() {
    if (!frontView_) return;
    // Loops over a copy, because removing a subview changes the list being walked.
    for (auto& subview : std::vector(frontView_->subviews())) subview->removeFromSuperview();
    if (front_) frontView_->addSubview(front_->view());
}

double QXRevealContainerStandIn::offsetFor(Position position) const {
    switch (position) {
        case Position::Left: return 0;
        case Position::Right: return defaultRearViewRevealWidth;
        case Position::RightMost: return defaultRearViewPresentationWidth;
    }
    return 0;
}

void QXRevealContainerStandIn::completeMove() {
    if (!moving_) return;
    moving_ = false;
    // The callback is taken out of the member before it runs, because it may start another move
    // that fills finish_ again, as showFrontViewCompletely(true) does.
    auto finish = std::move(finish_);
    finish_ = nullptr;
    if (finish) finish();
}

void QXRevealContainerStandIn::move(Position to, double duration, std::function<void()> finish) {
    completeMove();
    auto frame = frontView()->frame();
    frame.origin.x = offsetFor(to);
    frontView_->setFrame(frame);
    moving_ = true;
    // Tells late timers apart. If a close cuts a 0.25 s opening short after 0.1 s, the opening's
    // timer still fires, finds a newer generation and leaves the running close alone.
    auto generation = ++generation_;
    finish_ = [this, to, finish = std::move(finish)] {
        // Set before the callback, so that code run from it sees the new position; the toggle that
        // follows showFrontViewCompletely(true) needs to find Right here.
        position_ = to;
        if (finish) finish();
    };
    std::weak_ptr<QXRevealContainerStandIn> weak = self<QXRevealContainerStandIn>();
    platform::Timer::scheduled(duration, false, [weak, generation](platform::Timer&) {
        auto container = weak.lock();
        if (container && container->generation_ == generation) container->completeMove();
    });
}

void QXRevealContainerStandIn::revealToggle() { revealToggleAnimationDuration(defaultToggleAnimationDuration); }

void QXRevealContainerStandIn::revealToggleAnimationDuration(double duration) {
    // A toggle during an opening first completes it to Right and then closes the menu. From
    // RightMost nothing moves.
    completeMove();
    auto d = delegate();
    std::weak_ptr<QXRevealContainerStandIn> weak = this->self<QXRevealContainerStandIn>();
    if (position_ == Position::Left) {
        if (d && rear_ && !d->shouldRevealRearViewController(*this, *rear_)) return;
        if (d && rear_) d->willRevealRearViewController(*this, *rear_);
        move(Position::Right, duration, [weak] {
            auto self = weak.lock();
            if (!self) return;
            // The delegate is looked up again, since it may have been replaced or cleared during
            // the move.
            if (auto d = self->delegate(); d && self->rear_) d->didRevealRearViewController(*self, *self->rear_);
        });
    } else if (position_ == Position::Right) {
        if (d && rear_ && !d->shouldHideRearViewController(*this, *rear_)) return;
        if (d && rear_) d->willHideRearViewController(*this, *rear_);
        move(Position::Left, duration, [weak] {
            auto self = weak.lock();
            if (!self) return;
            if (auto d = self->delegate(); d && self->rear_) d->didHideRearViewController(*self, *self->rear_);
        });
    }
}

void QXRevealContainerStandIn::revealGesture(platform::PanGestureRecognizer& recognizer) {
    using State = platform::GestureRecognizerState;
    auto frame = frontView()->frame();
    switch (recognizer.state()) {
        case State::Began:
            completeMove();
            panStart_ = frame.origin.x;
            break;
        case State::Changed: {
            double x = panStart_ + recognizer.translationInView(view().get()).x;
            frame.origin.x = std::clamp(x, 0.0, defaultRearViewRevealWidth + defaultMaxRearViewRevealOverdraw);
            frontView_->setFrame(frame);
            break;
        }
        case State::Ended: {
            // The halfway mark is 130. A drag from 0 to 150 counts as open and toggles on to 260;
            // one from 260 back to 160 is still open and slides back to 260. Exactly 130 counts as
            // closed.
            bool open = frame.origin.x > defaultRearViewRevealWidth / 2;
            bool wasOpen = position_ != Position::Left;
            if (open != wasOpen) {
                // Settle through a toggle, so that the delegate is asked and told.
                frame.origin.x = offsetFor(position_);
                // Back to the resting place first: if the delegate refuses the toggle, no move
                // follows that would return the front there.
                frontView_->setFrame(frame);
                revealToggle();
            } else {
                move(position_, defaultToggleAnimationDuration / 2, {});
            }
            break;
        }
        default: break;
    }
}

void QXRevealContainerStandIn::hideFrontView() {
    completeMove();
    if (position_ == Position::RightMost) return;
    std::weak_ptr<QXRevealContainerStandIn> weak = this->self<QXRevealContainerStandIn>();
    if (auto d = delegate()) d->willEnterPresentationMode(*this);
    move(Position::RightMost, defaultToggleAnimationDuration / 2, [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate()) d->didEnterPresentationMode(*self);
    });
}

// Goes from RightMost to Right in 0.125 s. With completely set, a normal toggle then takes 0.25 s
// more to Left, and the delegate can still refuse that part.
void QXRevealContainerStandIn::showFrontViewCompletely(bool completely) {
    completeMove();
    if (position_ != Position::RightMost) return;
    std::weak_ptr<QXRevealContainerStandIn> weak = this->self<QXRevealContainerStandIn>();
    if (auto d = delegate()) d->willLeavePresentationMode(*this);
    move(Position::Right, defaultToggleAnimationDuration / 2, [weak, completely] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate()) d->didLeavePresentationMode(*self);
        if (completely) self->revealToggle();
    });
}

void QXRevealContainerStandIn::setFrontViewController(std::shared_ptr<platform::ViewController> controller,
                                                      bool animated) {
    completeMove();
    if (controller != front_) {
        if (front_) front_->removeFromParentViewController();
        front_ = std::move(controller);
        if (front_) addChildViewController(front_);
        // Before the view is loaded there is nothing to swap; loadView() installs the current
        // front itself.
        if (isViewLoaded()) installFront();
    }
    // Without animation an open menu stays open, with the new front at the old one's offset.
    if (!animated || position_ == Position::Left) return;
    // Animated: the rear closes over the new front.
    std::weak_ptr<QXRevealContainerStandIn> weak = this->self<QXRevealContainerStandIn>();
    auto d = delegate();
    // Unlike a toggle, this close does not ask shouldHideRearViewController.
    if (d && rear_) d->willHideRearViewController(*this, *rear_);
    move(Position::Left, defaultToggleAnimationDuration, [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate(); d && self->rear_) d->didHideRearViewController(*self, *self->rear_);
    });
}
#endif
