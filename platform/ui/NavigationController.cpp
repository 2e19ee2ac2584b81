/*
 * Keeps a stack of view controllers and shows the view of the top one beneath a navigation bar fed
 * from the whole stack. Pushing, popping and replacing the stack take the same path: finish the
 * transition still pending, change the stack, then call transition, which swaps the views, updates
 * the bar and schedules the closing half. pending_ carries what that half needs, and a generation
 * number keeps an old timer from closing a newer transition.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"

namespace platform {

std::shared_ptr<NavigationController> NavigationController::create(std::shared_ptr<ViewController> root) {
    return std::make_shared<NavigationController>(std::move(root));
}

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (root) {
        // The bar is not made here: its back action needs a weak pointer to this controller, which
        // is available only once a shared_ptr owns it.
        stack_.push_back(root);
        root->setParentInternal(this);
    }
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (!top) return nullptr;
    // A presented controller wins over the top of the stack, but an empty stack gives null even
    // then.
    if (auto presented = presentedViewController()) return presented;
    return top;
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    if (!bar_) {
        double width = Screen::mainScreen()->bounds().width();
        double top = Application::shared()->isStatusBarHidden() ? 0 : Application::statusBarHeight;
        bar_ = NavigationBar::create(Rect::make(0, top, width, NavigationBar::height));
        // Right below the status strip the bar's background fills the strip too, so nothing behind the
        // controller shows above its bar.
        if (top > 0) bar_->setBarPosition(BarPosition::TopAttached);
        bar_->setAutoresizingMask(AutoresizingFlexibleWidth);
        // The controller owns the bar and the bar owns this action, so a strong capture would keep
        // both alive for good.
        std::weak_ptr<NavigationController> weak = self<NavigationController>();
        bar_->setBackAction([weak] {
            if (auto me = weak.lock()) me->popViewControllerAnimated(true);
        });
        // Fills in the controllers stacked before the bar existed, for which syncBar had nothing
        // to update.
        syncBar();
    }
    return bar_;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    navigationBarHidden_ = hidden;
    // A bar that is not made yet gets the flag in loadView.
    if (bar_) bar_->setHidden(hidden);
    if (isViewLoaded() && topViewController() && topViewController()->isViewLoaded()) {
        // Both the frame and the scroll inset depend on the hidden flag, so both are worked out
        // again.
        topViewController()->view()->setFrame(contentFrame());
        adjustScrollViewInsets(*topViewController());
    }
}

void NavigationController::adjustScrollViewInsets(ViewController& top) {
    if (!top.automaticallyAdjustsScrollViewInsets() || !top.isViewLoaded()) return;
    // The scroll view that carries the content: the view itself or its first subview; a web view scrolls its page
    // in its own scroll view.
    auto scrollOf = [](const std::shared_ptr<View>& view) -> std::shared_ptr<ScrollView> {
        if (auto web = std::dynamic_pointer_cast<WebView>(view)) return web->scrollView();
        return std::dynamic_pointer_cast<ScrollView>(view);
    };
    auto v = top.view();
    auto scroll = scrollOf(v);
    if (!scroll && !v->subviews().empty()) scroll = scrollOf(v->subviews().front());
    if (!scroll) return;
    const double inset = topContentInset(top);
    const double before = top.adjustedScrollViewTopInset();
    // The controller remembers the inset already applied, so repeated calls change nothing.
    if (inset == before) return;
    auto content = scroll->contentInset();
    // Only the difference is added, which keeps an inset the screen set itself. With 10 of its own
    // and a bar ending at 64, the top becomes 74; hiding the bar takes 64 off and leaves 10.
    content.top += inset - before;
    scroll->setContentInset(content);
    auto indicators = scroll->scrollIndicatorInsets();
    indicators.top += inset - before;
    scroll->setScrollIndicatorInsets(indicators);
    top.setAdjustedScrollViewTopInset(inset);
    // Content resting at its top stays at its top.
    auto offset = scroll->contentOffset();
    // Going from inset 0 to 64, an offset of 0 becomes -64, while content scrolled to 100 is not
    // moved here.
    if (offset.y == -before) scroll->setContentOffset(Point{offset.x, -inset});
}

bool NavigationController::extendsUnderBar(const ViewController& top) {
    // Asking this creates the bar if need be, since its translucency is half of the answer.
    return navigationBar()->isTranslucent() && (top.edgesForExtendedLayout() & RectEdgeTop) != 0;
}

double NavigationController::topContentInset(const ViewController& top) {
    // A bar at y 20 and 44 high covers 64 of the content. A screen that starts below the bar needs
    // no inset.
    return !navigationBarHidden_ && extendsUnderBar(top) ? navigationBar()->frame().maxY() : 0;
}

Rect NavigationController::contentFrame() {
    Rect b = view()->bounds();
    auto top = topViewController();
    // With an empty stack the bar's translucency decides alone.
    if (navigationBarHidden_ || (top ? extendsUnderBar(*top) : navigationBar()->isTranslucent())) return b;
    double barBottom = navigationBar()->frame().maxY();
    // In a view 480 high with the bar ending at 64, the content gets y 64 and height 416. The max
    // stops a view shorter than the bar from giving a negative height.
    return Rect::make(0, barBottom, b.width(), std::max(0.0, b.height() - barBottom));
}

void NavigationController::loadView() {
    setView(View::create(Screen::mainScreen()->bounds()));
    auto bar = navigationBar();
    bar->setHidden(navigationBarHidden_);
    // The bar goes in first because installTopView inserts the content beneath it.
    view()->addSubview(bar);
    installTopView();
}

void NavigationController::installTopView() {
    auto top = topViewController();
    // Before the container's view exists there is nowhere to put the content; loadView calls this
    // again once there is.
    if (!top || !isViewLoaded()) return;
    auto v = top->view();
    v->setFrame(contentFrame());
    v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view()->insertSubviewBelow(v, bar_.get());
    adjustScrollViewInsets(*top);
}

void NavigationController::syncBar() {
    if (!bar_) return;
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& c : stack_) items.push_back(c->navigationItem());
    bar_->setItems(std::move(items));
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childViewControllersForAppearance() const {
    // Only the top controller is named here; those covered by it are left out.
    if (auto top = topViewController()) return {top};
    return {};
}

void NavigationController::adopt(const std::shared_ptr<ViewController>& controller) {
    // A controller held by another parent leaves it first. One already held here passes through
    // unchanged, which setViewControllers relies on for those that stay.
    if (auto parent = controller->parentViewController(); parent && parent.get() != this)
        controller->removeFromParentViewController();
    controller->setParentInternal(this);
}

void NavigationController::release(const std::shared_ptr<ViewController>& controller) {
    // A controller that has meanwhile been given another parent keeps it.
    if (controller->parentViewController().get() == this) controller->setParentInternal(nullptr);
}

void NavigationController::finishPendingTransition() {
    if (!pending_) return;
    // Taken out and cleared before any callback runs, so a callback that pushes or pops and so
    // comes back here finds nothing pending.
    auto p = std::move(*pending_);
    pending_.reset();
    // The flag was recorded at the start, so each end call matches a begin call even if the
    // container's own state has changed since.
    if (p.visible) {
        if (p.from) p.from->endAppearanceTransition();
        if (p.to) p.to->endAppearanceTransition();
    }
    if (p.from) {
        p.from->setMovingFromParent(false);
        // A controller that left the stack loses its view from the container once it has disappeared.
        if (std::find(stack_.begin(), stack_.end(), p.from) == stack_.end() && p.from->isViewLoaded() &&
            p.from->view()->superviewPointer() == (isViewLoaded() ? view().get() : nullptr))
            p.from->view()->removeFromSuperview();
    }
    if (p.to) {
        p.to->setMovingToParent(false);
        // Sent for invisible transitions too, but not when the stack was left empty.
        if (auto d = delegate()) d->didShowViewController(*this, *p.to, p.animated);
    }
}

void NavigationController::transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                                      bool animated, std::vector<std::shared_ptr<ViewController>> leaving) {
    // The delegate and appearance calls below could drop the last outside reference, so the
    // controller holds itself until it returns.
    auto keep = self<NavigationController>();
    bool visible = appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
    if (to && isViewLoaded()) to->view();  // the new top loads before the old one hears it goes
    if (to) {
        if (auto d = delegate()) d->willShowViewController(*this, *to, animated);
    }
    // from and to are the same when setViewControllers keeps the top. Nothing appears or
    // disappears then.
    if (visible && from != to) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    if (isViewLoaded()) {
        std::shared_ptr<View> fromView;
        if (from && from != to && from->isViewLoaded() && from->view()->superviewPointer() == view().get()) {
            // The view is kept past its removal because slide still has to show it leaving.
            fromView = from->view();
            fromView->removeFromSuperview();
        }
        // Covers controllers popped from the middle of the stack whose views are still in the
        // container.
        for (auto& c : leaving)
            if (c->isViewLoaded() && c->view()->superviewPointer() == view().get()) c->view()->removeFromSuperview();
        installTopView();
        // Runs after installTopView, since slide takes the new view's final place as its target.
        // It counts as a way back when from is no longer in the stack.
        if (animated && visible && to && from && from != to)
            slide(*to->view(), fromView, std::find(stack_.begin(), stack_.end(), from) == stack_.end());
    }
    syncBar();
    for (auto& c : leaving) release(c);
    // An unchanged top is stored without a from, so the closing half only clears the flag on to
    // and tells the delegate.
    pending_ = Pending{from == to ? nullptr : from, to, animated, visible && from != to};
    unsigned long long generation = ++transitionGeneration_;
    std::weak_ptr<NavigationController> weak = keep;
    // An unanimated change also ends through dispatchAfter, with a delay of 0. The captured
    // leaving list is not read, but it keeps the popped controllers alive until this closure is
    // gone.
    dispatchAfter(animated ? transitionDuration : 0, [weak, generation, leaving] {
        auto me = weak.lock();
        if (me && me->transitionGeneration_ == generation) me->finishPendingTransition();
    });
}

void NavigationController::slide(View& top, const std::shared_ptr<View>& old, bool popping) {
    // A shown window slides both screens: on the way in, the new top comes in from the right over the old one,
    // which moves a little to the left; on the way back, the old top leaves to the right over the new one, which
    // comes back from a little to the left. The model has the old top gone at once.
    auto animator = PresentationAnimator::shared();
    const double width = top.bounds().width();
    auto from = PresentationAnimator::modelValues(top);
    // In a view 320 wide, a pushed screen starts 320 to the right; one coming back starts 320
    // times kUnderlapFraction to the left.
    from.center.x += popping ? -width * kUnderlapFraction : width;
    animator->animateFrom(top, from, transitionDuration, TimingCurve::EaseInOut);
    // Without an old view in the container only the new one moves.
    if (!old) return;
    auto leaving = PresentationAnimator::modelValues(*old);
    auto gone = leaving;
    gone.center.x += popping ? width : -width * kUnderlapFraction;
    // The old top stays beneath the bar: beneath the new top on the way in, over it on the way back.
    const View* beneath = popping ? (bar_ && bar_->superviewPointer() == view().get() ? bar_.get() : nullptr) : &top;
    animator->animateDeparture(*view(), old, beneath, leaving, gone, transitionDuration, TimingCurve::EaseInOut);
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    // A controller can be in the stack only once, so a second push of it is ignored, as is null.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
    // Comes before the stack changes, because finishing looks in the stack to decide whether the
    // old view is to be removed.
    finishPendingTransition();
    auto from = topViewController();
    adopt(controller);
    controller->setMovingToParent(true);
    stack_.push_back(controller);
    transition(from, controller, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    // The last controller is never popped.
    if (stack_.size() < 2) return nullptr;
    finishPendingTransition();
    auto from = stack_.back();
    stack_.pop_back();
    from->setMovingFromParent(true);
    transition(from, topViewController(), animated, {from});
    return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    // An unknown controller and the one already on top both give an empty result and leave the
    // pending transition alone.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    finishPendingTransition();
    // With A, B, C, D and target B, this holds C and D. D is the one that visibly goes; C is only
    // taken out and released.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    auto from = popped.back();
    from->setMovingFromParent(true);
    transition(from, topViewController(), animated, popped);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    finishPendingTransition();
    auto from = topViewController();
    std::vector<std::shared_ptr<ViewController>> leaving;
    // Compared before the new list is moved into place. Replacing A, B, C by A, C makes B the only
    // one to leave, and as C stays on top nothing slides.
    for (auto& c : stack_)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) leaving.push_back(c);
    stack_ = std::move(controllers);
    for (auto& c : stack_) adopt(c);
    transition(from, topViewController(), animated, leaving);
}

}  // namespace platform
