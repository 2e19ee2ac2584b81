/*
 * Runs a screen's life: it loads the view on first use, links controllers into a parent and child
 * tree, presents one controller over another and sends the appearance callbacks. Presentations
 * hang on the top of the parent chain, so presenting and dismissing climb parent_ first. Ownership
 * runs down through view_, children_ and presented_, while parent_ is raw and presenting_ weak, so
 * these links form no cycle. A transition is a begin now and an end on a later run-loop turn, with
 * appearanceState_ deciding which callbacks are due.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/foundation/Exception.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

std::shared_ptr<ViewController> ViewController::create() { return std::make_shared<ViewController>(); }

std::shared_ptr<ViewController> ViewController::createWithNib(const std::string& nibName,
                                                              const std::string& bundleName) {
    return std::make_shared<ViewController>(nibName, bundleName);
}

ViewController::ViewController() : ViewController("", "") {}

ViewController::ViewController(std::string nibName, std::string bundleName)
    : nibName_(std::move(nibName)), nibBundleName_(std::move(bundleName)) {
    // An object that is not a View casts to null and clears view_, which loadView then reports as
    // an outlet that was not set.
    outlet("view", [this](const std::shared_ptr<Object>& object) { setView(std::dynamic_pointer_cast<View>(object)); });
}

ViewController::~ViewController() {
    // The view and the children are shared and may outlive this object, so their raw back pointers
    // are cleared, unless another controller has taken them over.
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
    for (auto& child : children_)
        if (child->parent_ == this) child->parent_ = nullptr;
}

// MARK: view

std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        // The overridable hooks below may drop the last outside reference, so one is held here;
        // lock() gives null instead of throwing when no shared_ptr owns this object. An override
        // of loadView must not call view() before it has set one, or loading starts again.
        auto keep = weak_from_this().lock();
        loadView();
        if (!view_) setView(View::create(Screen::mainScreen()->bounds()));
        viewDidLoad();
    }
    return view_;
}

// Setting null makes the next view() load again and repeat viewDidLoad.
void ViewController::setView(std::shared_ptr<View> view) {
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
    view_ = std::move(view);
    if (view_) view_->viewController_ = this;
}

void ViewController::loadView() {
    std::string file = nibName_;
    bool named = !file.empty();
    // The existence check applies to the class name alone; an explicit name goes straight to load,
    // so its absence raises instead of ending in a plain view.
    if (!named && InterfaceFile::exists(className(), nibBundleName_)) file = className();
    if (file.empty()) return;
    auto owner = weak_from_this().lock();
    if (!InterfaceFile::load(file, owner, nibBundleName_))
        raise("InternalInconsistencyException",
              "Could not load the interface file named \"" + file + "\" for " + className());
    if (!view_)
        raise("InternalInconsistencyException",
              "Loaded the interface file \"" + file + "\" but the view outlet was not set.");
}

// MARK: title and items

void ViewController::setTitle(const std::string& title) {
    title_ = title;
    navigationItem()->setTitle(title);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = NavigationItem::create(title_);
    return navigationItem_;
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
    if (!tabBarItem_) tabBarItem_ = TabBarItem::create(title_);
    return tabBarItem_;
}

// MARK: containment

std::shared_ptr<ViewController> ViewController::parentViewController() const {
    return parent_ ? parent_->self<ViewController>() : nullptr;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child->parent_ == this) return;
    // Leaving the old parent comes first, so the child hears didMove to null before willMove to
    // this one. During both calls its parent_ is null.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
    ViewController* parent = parent_;
    if (!parent) return;
    // The parent's list may hold the last reference; without this one the erase could destroy the
    // object before didMoveToParentViewController runs.
    auto keep = self<ViewController>();
    parent_ = nullptr;
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav->self<NavigationController>();
    return nullptr;
}

ViewController* ViewController::rootAncestor() {
    ViewController* root = this;
    while (root->parent_) root = root->parent_;
    return root;
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
    if (view_ && view_->superviewPointer()) return view_->superview();
    if (parent_) return parent_->self<Responder>();
    return nullptr;
}

// MARK: presentation

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    const ViewController* root = this;
    while (root->parent_) root = root->parent_;
    return root->presented_;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    // Stops at the nearest ancestor that was itself presented: for a screen inside a container
    // that A presented, the climb ends at the container and the result is A.
    const ViewController* root = this;
    while (root->parent_ && root->presenting_.expired()) root = root->parent_;
    return root->presenting_.lock();
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller) return;
    ViewController* host = rootAncestor();
    // A host presents one controller at a time; a refused call does not run its completion.
    if (host->presented_) {
        Log::info("Refused to present " + controller->className() + " on " + host->className() +
                  ", which is already presenting");
        return;
    }
    auto hostStrong = host->self<ViewController>();
    host->presented_ = controller;
    controller->presenting_ = hostStrong;
    controller->beingPresented_ = true;
    // Read before the transitions change the state. A host that is not on show gets no callbacks,
    // and the closure below uses the same answer so that begin and end stay paired.
    bool visible =
        host->appearanceState_ == AppearanceState::Appeared || host->appearanceState_ == AppearanceState::Appearing;
    auto presentedView = controller->view();
    if (visible) host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    std::shared_ptr<Window> window = host->isViewLoaded() ? host->view_->window() : nullptr;
    if (!window) window = Application::shared()->keyWindow();
    if (window) {
        presentedView->setFrame(window->bounds());
        window->addSubview(presentedView);
        // A shown window slides the presented screen up from below its bottom edge.
        if (animated) {
            // The view already has its final frame, so the values are those of the start: in a
            // window 480 high the centre begins at 240 + 480 = 720 and moves to 240.
            auto from = PresentationAnimator::modelValues(*presentedView);
            from.center.y += window->bounds().height();
            PresentationAnimator::shared()->animateFrom(*presentedView, from, transitionDuration,
                                                        TimingCurve::EaseInOut);
        }
    }
    // The strong captures keep both controllers alive until their did-callbacks have run.
    dispatchAfter(animated ? transitionDuration : 0, [hostStrong, controller, visible, completion] {
        if (visible) hostStrong->endAppearanceTransition();
        controller->endAppearanceTransition();
        controller->beingPresented_ = false;
        if (completion) completion();
    });
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    ViewController* host = rootAncestor();
    // Works from either side: a host that presents something dismisses that, otherwise the host is
    // itself the presented one and its presenter takes over.
    if (!host->presented_) {
        auto presenting = host->presenting_.lock();
        if (!presenting) {
            if (completion) dispatchAfter(0, completion);
            return;
        }
        host = presenting.get();
    }
    auto hostStrong = host->self<ViewController>();
    auto controller = host->presented_;
    // presented_ is cleared at once but presenting_ only when the slide ends, so a second call in
    // between arrives here.
    if (!controller) {  // already being dismissed
        if (completion) dispatchAfter(0, completion);
        return;
    }
    // If A presents B and B presents C, dismissing B first takes C away without animation.
    if (controller->presented_) controller->dismissViewControllerAnimated(false);
    controller->beingDismissed_ = true;
    bool visible = controller->appearanceState_ == AppearanceState::Appeared ||
                   controller->appearanceState_ == AppearanceState::Appearing;
    controller->beginAppearanceTransition(false, animated);
    if (visible) host->beginAppearanceTransition(true, animated);
    // Cleared now, so the host can present again during the slide; the closure below keeps the
    // controller alive.
    host->presented_.reset();
    // A shown window slides the dismissed screen down out of sight; the tree keeps it until then.
    if (animated && controller->isViewLoaded())
        if (auto superview = controller->view()->superview()) {
            auto away = PresentationAnimator::modelValues(*controller->view());
            away.center.y += superview->bounds().height();
            PresentationAnimator::shared()->animateAway(*controller->view(), away, transitionDuration,
                                                        TimingCurve::EaseInOut);
        }
    dispatchAfter(animated ? transitionDuration : 0, [hostStrong, controller, visible, completion] {
        if (controller->isViewLoaded()) controller->view()->removeFromSuperview();
        controller->presenting_.reset();
        controller->endAppearanceTransition();
        if (visible) hostStrong->endAppearanceTransition();
        controller->beingDismissed_ = false;
        if (completion) completion();
    });
}

InterfaceOrientation ViewController::interfaceOrientation() const {
    auto app = Application::sharedIfExists();
    return app ? app->statusBarOrientation() : InterfaceOrientation::Portrait;
}

// MARK: appearance

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    auto keep = self<ViewController>();
    // Raised even when the call changes nothing, so an end scheduled for an earlier begin no
    // longer matches.
    ++appearanceGeneration_;
    if (appearing) {
        // A repeated begin sends no second will-callback. A begin in the other direction takes
        // effect midway: Appearing turns into Disappearing and viewDidAppear is skipped.
        if (appearanceState_ == AppearanceState::Appeared || appearanceState_ == AppearanceState::Appearing) return;
        // Loads the view first, so viewDidLoad comes before viewWillAppear.
        view();
        appearanceState_ = AppearanceState::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearanceState_ == AppearanceState::Disappeared || appearanceState_ == AppearanceState::Disappearing)
            return;
        appearanceState_ = AppearanceState::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (auto& child : childViewControllersForAppearance()) child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    auto keep = self<ViewController>();
    // Acts only between begin and end, so a surplus end is ignored. The state changes before the
    // callback, which therefore sees the final one.
    if (appearanceState_ == AppearanceState::Appearing) {
        appearanceState_ = AppearanceState::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearanceState_ == AppearanceState::Disappearing) {
        appearanceState_ = AppearanceState::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (auto& child : childViewControllersForAppearance()) child->endAppearanceTransition();
}

// Begin at generation 4, schedule, then begin the reverse at 5: the first timer finds 5 instead of
// 4 and does nothing. The weak reference lets the controller die meanwhile.
void ViewController::scheduleEndAppearance(bool animated) {
    std::weak_ptr<ViewController> weak = self<ViewController>();
    unsigned long long generation = appearanceGeneration_;
    dispatchAfter(animated ? transitionDuration : 0, [weak, generation] {
        auto me = weak.lock();
        if (me && me->appearanceGeneration_ == generation) me->endAppearanceTransition();
    });
}

}  // namespace platform
