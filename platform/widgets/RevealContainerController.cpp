/*
 * Slides a front view sideways over a rear view, resting at offset 0, the reveal width or the
 * presentation width. Moves go through startMove, which sets the final frame at once, animates
 * from the old values and keeps a finish callback for when the duration has passed. position_
 * changes in those callbacks, so during a move it still names the place being left. Public actions
 * therefore complete a pending move before they look at position_. A drag sets the offset directly
 * and uses startMove only to settle.
 */
#include "platform/widgets/RevealContainerController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<RevealContainerController> RevealContainerController::create(std::shared_ptr<ViewController> front,
                                                                             std::shared_ptr<ViewController> rear) {
    return std::make_shared<RevealContainerController>(std::move(front), std::move(rear));
}

RevealContainerController::RevealContainerController(std::shared_ptr<ViewController> front,
                                                     std::shared_ptr<ViewController> rear)
    : front_(std::move(front)), rear_(std::move(rear)) {}

RevealContainerController::~RevealContainerController() = default;

// MARK: views

void RevealContainerController::loadView() {
    Rect bounds = Screen::mainScreen()->bounds();
    auto root = View::create(bounds);
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    rearView_ = View::create(bounds);
    rearView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    frontView_ = View::create(bounds);
    // Only the height follows the root; x and width are set together by setFrontOffset.
    frontView_->setAutoresizingMask(AutoresizingFlexibleHeight);
    // The rear is added first so that the front lies above it and covers it at offset 0.
    root->addSubview(rearView_);
    root->addSubview(frontView_);
    setView(root);
}

void RevealContainerController::viewDidLoad() {
    // Calls made before the views existed only recorded the radius, so it is applied again now.
    setFrontViewShadowRadius(frontViewShadowRadius_);
    Layer& layer = frontView_->layer();
    layer.setShadowColor(Color::black());
    layer.setShadowOffset(Size{0, frontViewShadowRadius_});
    layer.setShadowOpacity(1);
    if (rear_) {
        addChildViewController(rear_);
        auto rearContent = rear_->view();
        rearContent->setFrame(rearView_->bounds());
        rearContent->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        rearView_->addSubview(rearContent);
        rear_->didMoveToParentViewController(this);
    }
    if (front_) installFront(front_);
    setFrontOffset(offsetForPosition(position_));
    updateRearVisibility();
}

std::shared_ptr<View> RevealContainerController::frontView() {
    // Called for its side effect: it loads the views, without which the member would still be null
    // on first use.
    view();
    return frontView_;
}

std::shared_ptr<View> RevealContainerController::rearView() {
    view();
    return rearView_;
}

void RevealContainerController::setFrontViewShadowRadius(double radius) {
    frontViewShadowRadius_ = radius;
    if (!frontView_) return;
    frontView_->layer().setShadowRadius(radius);
    // The path uses bounds, which are the layer's own coordinates, so it stays right while the
    // front slides.
    frontView_->layer().setShadowPath(Path::rect(frontView_->bounds()));
}

std::vector<std::shared_ptr<ViewController>> RevealContainerController::childViewControllersForAppearance() const {
    std::vector<std::shared_ptr<ViewController>> children;
    if (rear_) children.push_back(rear_);
    if (front_) children.push_back(front_);
    return children;
}

double RevealContainerController::offsetForPosition(FrontViewPosition position) const {
    switch (position) {
        case FrontViewPosition::Left: return 0;
        case FrontViewPosition::Right: return rearViewRevealWidth_;
        case FrontViewPosition::RightMost: return rearViewPresentationWidth_;
    }
    return 0;
}

void RevealContainerController::setFrontOffset(double x) {
    if (!frontView_) return;
    Size size = view()->bounds().size;
    // The front keeps the root's full width and slides out past the right edge instead of
    // shrinking. In a root 320 wide, an offset of 260 gives a frame from 260 to 580, with 60 still
    // showing.
    frontView_->setFrame(Rect::make(x, 0, size.width, size.height));
}

void RevealContainerController::updateRearVisibility() {
    if (!rearView_) return;
    // The rear is drawn only while some of it can be seen: during a move or a drag, or with the front aside.
    rearView_->setHidden(position_ == FrontViewPosition::Left && !pending_ && !panning_);
}

bool RevealContainerController::isShown() const {
    // Appearing counts as shown, so a front swapped in during that transition gets its appearance
    // calls too.
    return appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
}

// MARK: moves

void RevealContainerController::startMove(double x, double duration, std::function<void()> finish) {
    view();
    // The old values must be read before the offset changes, since the animation starts from them.
    // Afterwards the view's frame already reports the target, even while the move is still being
    // drawn.
    auto from = PresentationAnimator::modelValues(*frontView_);
    setFrontOffset(x);
    PresentationAnimator::shared()->animateFrom(*frontView_, from, duration, TimingCurve::EaseOut);
    // The number ties the timer to its own move. If move 4 is completed early and move 5 is
    // pending, the timer of move 4 sees a different number and leaves move 5 alone. A move still
    // pending here would be replaced without its finish running, so callers complete it first.
    unsigned long long generation = ++moveGeneration_;
    pending_ = Move{generation, std::move(finish)};
    updateRearVisibility();
    std::weak_ptr<RevealContainerController> weak = self<RevealContainerController>();
    dispatchAfter(std::max(0.0, duration), [weak, generation] {
        auto me = weak.lock();
        if (!me || !me->pending_ || me->pending_->generation != generation) return;
        // The callback is taken out and pending_ cleared before it runs, because it may start
        // another move. Clearing afterwards would discard that new move.
        auto finish = std::move(me->pending_->finish);
        me->pending_.reset();
        if (finish) finish();
        me->updateRearVisibility();
    });
}

void RevealContainerController::completePendingMove() {
    // The callbacks reach delegates, which may let go of this controller, so it is held until the
    // loop is done.
    auto keep = self<RevealContainerController>();
    // A finishing move may start the next one (showing completely closes afterwards): finish them all.
    while (pending_) {
        // For showFrontViewCompletely(true) the first pass sets the position to Right and starts
        // the closing move, and the second sets it to Left, provided the delegate permits hiding.
        auto finish = std::move(pending_->finish);
        pending_.reset();
        if (finish) finish();
    }
    updateRearVisibility();
}

void RevealContainerController::reveal(double duration) {
    if (!rear_) return;
    auto keep = self<RevealContainerController>();
    // The callback keeps this same rear controller, so the delegate hears of one object both
    // before and after the move.
    auto rear = rear_;
    if (auto d = delegate(); d && !d->shouldRevealRearViewController(*this, *rear)) return;
    if (auto d = delegate()) d->willRevealRearViewController(*this, *rear);
    // The callback is stored in this object's own pending_, so a strong capture would make the
    // controller own itself until the move ended.
    std::weak_ptr<RevealContainerController> weak = keep;
    startMove(rearViewRevealWidth_, duration, [weak, rear] {
        auto me = weak.lock();
        if (!me) return;
        me->position_ = FrontViewPosition::Right;
        if (auto d = me->delegate()) d->didRevealRearViewController(*me, *rear);
    });
}

// `then` runs last, after the position is Left and the delegate has been told. It does not run
// when there is no rear or the delegate refuses.
void RevealContainerController::conceal(double duration, std::function<void()> then) {
    if (!rear_) return;
    auto keep = self<RevealContainerController>();
    auto rear = rear_;
    if (auto d = delegate(); d && !d->shouldHideRearViewController(*this, *rear)) return;
    if (auto d = delegate()) d->willHideRearViewController(*this, *rear);
    std::weak_ptr<RevealContainerController> weak = keep;
    startMove(0, duration, [weak, rear, then] {
        auto me = weak.lock();
        if (!me) return;
        me->position_ = FrontViewPosition::Left;
        if (auto d = me->delegate()) d->didHideRearViewController(*me, *rear);
        if (then) then();
    });
}

void RevealContainerController::revealToggle() { revealToggleAnimationDuration(toggleAnimationDuration_); }

void RevealContainerController::revealToggleAnimationDuration(double duration) {
    // Completing first makes a quick second toggle reverse the first: an opening still under way
    // is finished as Right, and then closes. At RightMost a toggle does nothing.
    completePendingMove();
    if (position_ == FrontViewPosition::Left) reveal(duration);
    else if (position_ == FrontViewPosition::Right)
        conceal(duration);
}

void RevealContainerController::hideFrontView() {
    // A move already heading for RightMost has not changed position_ yet. Completing it lets the
    // next check stop a repeated call from announcing presentation mode twice.
    completePendingMove();
    if (position_ == FrontViewPosition::RightMost) return;
    auto keep = self<RevealContainerController>();
    if (auto d = delegate()) d->willEnterPresentationMode(*this);
    std::weak_ptr<RevealContainerController> weak = keep;
    startMove(rearViewPresentationWidth_, toggleAnimationDuration_ / 2, [weak] {
        auto me = weak.lock();
        if (!me) return;
        me->position_ = FrontViewPosition::RightMost;
        if (auto d = me->delegate()) d->didEnterPresentationMode(*me);
    });
}

// Returns in stages: first to the reveal width, then, if `completely`, on to 0 through conceal.
// That second stage asks the delegate, and a refusal leaves the front at Right.
void RevealContainerController::showFrontViewCompletely(bool completely) {
    completePendingMove();
    if (position_ != FrontViewPosition::RightMost) return;
    auto keep = self<RevealContainerController>();
    if (auto d = delegate()) d->willLeavePresentationMode(*this);
    std::weak_ptr<RevealContainerController> weak = keep;
    startMove(rearViewRevealWidth_, toggleAnimationDuration_ / 2, [weak, completely] {
        auto me = weak.lock();
        if (!me) return;
        me->position_ = FrontViewPosition::Right;
        if (auto d = me->delegate()) d->didLeavePresentationMode(*me);
        if (completely) me->conceal(me->toggleAnimationDuration_);
    });
}

// MARK: dragging

void RevealContainerController::revealGesture(PanGestureRecognizer& recognizer) {
    auto keep = self<RevealContainerController>();
    view();
    switch (recognizer.state()) {
        case GestureRecognizerState::Began: {
            completePendingMove();
            // Cleared before the checks, so that after a refusal the later states of the same drag
            // are ignored.
            panning_ = false;
            if (!rear_ || position_ == FrontViewPosition::RightMost) return;
            auto d = delegate();
            // Permission is asked once, at the start, for the only change possible from this
            // position. The release does not ask again.
            if (d && position_ == FrontViewPosition::Left && !d->shouldRevealRearViewController(*this, *rear_)) return;
            if (d && position_ == FrontViewPosition::Right && !d->shouldHideRearViewController(*this, *rear_)) return;
            panning_ = true;
            panStartOffset_ = frontView_->frame().minX();
            updateRearVisibility();
            return;
        }
        case GestureRecognizerState::Changed: {
            if (!panning_) return;
            // The translation is the total since the drag began, so it is added to the starting
            // offset and not to the current one. With a reveal width of 260 and an overdraw of 60,
            // a sum of 350 is held at 320.
            double x = panStartOffset_ + recognizer.translationInView(view().get()).x;
            setFrontOffset(std::clamp(x, 0.0, rearViewRevealWidth_ + maxRearViewRevealOverdraw_));
            return;
        }
        case GestureRecognizerState::Ended:
        case GestureRecognizerState::Cancelled: {
            if (!panning_) return;
            panning_ = false;
            double x = frontView_->frame().minX();
            double velocity = recognizer.velocityInView(view().get()).x;
            // A flick faster than the threshold decides by its direction alone. Otherwise the
            // position decides, and exactly half the reveal width counts as open.
            bool open = velocity > quickFlickVelocity    ? true
                        : velocity < -quickFlickVelocity ? false
                                                         : x >= rearViewRevealWidth_ / 2;
            double target = open ? rearViewRevealWidth_ : 0;
            // The time shrinks with the distance left: released at 195 of 260 and opening, 65
            // remain and a quarter of the full duration is used. The cap matters when closing from
            // beyond the reveal width, and a zero width skips the division.
            double duration = rearViewRevealWidth_ > 0 ? toggleAnimationDuration_ *
                                                             std::min(1.0, std::fabs(target - x) / rearViewRevealWidth_)
                                                       : 0;
            bool wasOpen = position_ == FrontViewPosition::Right;
            if (open == wasOpen) {
                startMove(target, duration, {});  // settles back where it started, nothing to tell
                return;
            }
            auto rear = rear_;
            std::weak_ptr<RevealContainerController> weak = keep;
            if (open) {
                // The delegate hears of the change only now, because until the release it is not
                // known which way the drag will end.
                if (auto d = delegate()) d->willRevealRearViewController(*this, *rear);
                startMove(target, duration, [weak, rear] {
                    auto me = weak.lock();
                    if (!me) return;
                    me->position_ = FrontViewPosition::Right;
                    if (auto d = me->delegate()) d->didRevealRearViewController(*me, *rear);
                });
            } else {
                if (auto d = delegate()) d->willHideRearViewController(*this, *rear);
                startMove(target, duration, [weak, rear] {
                    auto me = weak.lock();
                    if (!me) return;
                    me->position_ = FrontViewPosition::Left;
                    if (auto d = me->delegate()) d->didHideRearViewController(*me, *rear);
                });
            }
            return;
        }
        default: return;
    }
}

// MARK: front replacement

void RevealContainerController::installFront(const std::shared_ptr<ViewController>& controller) {
    addChildViewController(controller);
    // Before the views load only the child relation is made; viewDidLoad calls this again to place
    // the content.
    if (frontView_) {
        auto content = controller->view();
        content->setFrame(frontView_->bounds());
        content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        frontView_->addSubview(content);
    }
    controller->didMoveToParentViewController(this);
}

void RevealContainerController::swapFront(std::shared_ptr<ViewController> controller) {
    auto keep = self<RevealContainerController>();
    auto old = front_;
    // Read once before anything changes, so that each begin call below gets its matching end call.
    bool shown = isShown() && isViewLoaded();
    if (old) {
        if (shown) old->beginAppearanceTransition(false, false);
        old->willMoveToParentViewController(nullptr);
        // The check avoids loading a view merely to remove it.
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        old->removeFromParentViewController();
    }
    front_ = std::move(controller);
    installFront(front_);
    // The transitions overlap on purpose: the old front begins to leave, the new one begins to
    // appear, the old one finishes and then the new one finishes.
    if (shown) front_->beginAppearanceTransition(true, false);
    if (shown && old) old->endAppearanceTransition();
    if (shown) front_->endAppearanceTransition();
}

void RevealContainerController::setFrontViewController(std::shared_ptr<ViewController> controller, bool animated) {
    if (!controller) return;
    auto keep = self<RevealContainerController>();
    // An earlier animated replacement may not have swapped yet. Completing it makes front_ and
    // position_ current for the comparisons below, so asking twice for the same controller does
    // not swap it twice.
    completePendingMove();
    bool wasOpen = position_ != FrontViewPosition::Left;
    std::weak_ptr<RevealContainerController> weak = keep;
    auto rear = rear_;
    // Both animated paths end with this callback. The delegate is told of the hiding only if the
    // rear was open at the start, to match the earlier announcement.
    auto closeFinish = [weak, rear, wasOpen] {
        auto me = weak.lock();
        if (!me) return;
        me->position_ = FrontViewPosition::Left;
        if (wasOpen && rear)
            if (auto d = me->delegate()) d->didHideRearViewController(*me, *rear);
    };
    if (controller == front_) {
        // With the same front there is nothing to replace, and only an animated call closes an
        // open rear.
        if (!animated || !wasOpen) return;
        if (rear)
            if (auto d = delegate()) d->willHideRearViewController(*this, *rear);
        startMove(0, toggleAnimationDuration_, closeFinish);
        return;
    }
    if (!animated) {
        // Without animation the new front takes over at the current offset, and position_ stays as
        // it was.
        swapFront(std::move(controller));
        return;
    }
    if (wasOpen && rear)
        if (auto d = delegate()) d->willHideRearViewController(*this, *rear);
    // The old front first slides out to the presentation width, is swapped there, and the new one
    // slides back to 0. The stages take half and one full toggle duration, 1.5 in all. The second
    // starts inside the first one's callback, so completePendingMove carries both through.
    startMove(rearViewPresentationWidth_, toggleAnimationDuration_ / 2, [weak, controller, closeFinish] {
        auto me = weak.lock();
        if (!me) return;
        me->swapFront(controller);
        me->startMove(0, me->toggleAnimationDuration_, closeFinish);
    });
}

}  // namespace platform
