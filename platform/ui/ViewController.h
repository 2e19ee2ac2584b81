#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/InterfaceObject.h"
#include "platform/ui/Responder.h"

namespace platform {

class NavigationController;
class NavigationItem;
class TabBarItem;
class View;

// Interface-orientation masks (bit 1 << orientation).
enum InterfaceOrientationMask : unsigned {
    InterfaceOrientationMaskPortrait = 1 << 1,
    InterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    InterfaceOrientationMaskLandscapeRight = 1 << 3,
    InterfaceOrientationMaskLandscapeLeft = 1 << 4,
    InterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
    InterfaceOrientationMaskAll = 30,
    InterfaceOrientationMaskAllButUpsideDown = 26,
};

enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

// Edges of a screen's view (a bit set).
enum RectEdge : unsigned {
    RectEdgeNone = 0,
    RectEdgeTop = 1 << 0,
    RectEdgeLeft = 1 << 1,
    RectEdgeBottom = 1 << 2,
    RectEdgeRight = 1 << 3,
    RectEdgeAll = 15,
};

// A screen: lazily loaded view, the appearance callbacks in the platform's order, title, navigation
// item, containment, modal presentation and the rotation questions.
//
// View loading: the first call of view() runs loadView, then viewDidLoad. loadView loads the interface file
// named `nibName` (or, without one, the file named like the runtime class when the main bundle's registry
// has it) with the controller as owner; its "view" outlet becomes the view. A named file that is missing,
// or a file that does not connect "view", raises an Exception. Without a file the view is a plain view of
// the screen's size.
//
// Appearance: a transition calls the will-callbacks at once and the did-callbacks after the transition
// (`transitionDuration` when animated, the next turn of the run loop otherwise). Containers forward the
// callbacks to the children they show (childViewControllersForAppearance). In a shown window (PresentationAnimator)
// an animated presentation slides the screen up from below, and its dismissal slides it back down.
class ViewController : public Responder, public InterfaceObject {
public:
    static constexpr double transitionDuration = 0.35;

    static std::shared_ptr<ViewController> create();
    // With an interface file: its name and the bundle registry name ("" for the main bundle).
    static std::shared_ptr<ViewController> createWithNib(const std::string& nibName,
                                                         const std::string& bundleName = "");
    ViewController();
    ViewController(std::string nibName, std::string bundleName);
    ~ViewController() override;

    // View.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);
    void loadViewIfNeeded() { view(); }
    const std::string& nibName() const { return nibName_; }
    const std::string& nibBundleName() const { return nibBundleName_; }

    // Life cycle, overridden by screens (call the base first, as on the platform).
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}
    virtual void viewDidUnload() {}

    // Title and bar items.
    const std::string& title() const { return title_; }
    virtual void setTitle(const std::string& title);
    std::shared_ptr<NavigationItem> navigationItem();
    std::shared_ptr<TabBarItem> tabBarItem();
    void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }
    // The edges at which the view reaches under its container's translucent bars (all by default, as on the
    // platform); a view that does not extend at the top starts below a navigation bar, whatever the bar's look.
    unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
    void setEdgesForExtendedLayout(unsigned edges) { edgesForExtendedLayout_ = edges; }
    // Under a translucent navigation bar the screen's main scroll view (its view, or the view's first subview)
    // is inset by the bar, so that its content starts below the bar (on by default, as on the platform).
    bool automaticallyAdjustsScrollViewInsets() const { return automaticallyAdjustsScrollViewInsets_; }
    void setAutomaticallyAdjustsScrollViewInsets(bool adjusts) { automaticallyAdjustsScrollViewInsets_ = adjusts; }
    // The top inset the container added to the main scroll view, so that a later change replaces only its share.
    double adjustedScrollViewTopInset() const { return adjustedScrollViewTopInset_; }
    void setAdjustedScrollViewTopInset(double inset) { adjustedScrollViewTopInset_ = inset; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

    // Containment.
    std::shared_ptr<ViewController> parentViewController() const;
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* parent) {}
    virtual void didMoveToParentViewController(ViewController* parent) {}
    // The nearest navigation controller up the parent chain (itself excluded).
    std::shared_ptr<NavigationController> navigationController() const;
    bool isMovingToParentViewController() const { return movingToParent_; }
    bool isMovingFromParentViewController() const { return movingFromParent_; }

    // Modal presentation (full screen over the key window).
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const;
    std::shared_ptr<ViewController> presentingViewController() const;
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // Rotation.
    virtual bool shouldAutorotate() { return true; }
    virtual unsigned supportedInterfaceOrientations() { return InterfaceOrientationMaskAllButUpsideDown; }
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) {
        return orientation == InterfaceOrientation::Portrait;
    }
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {}
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) {}
    InterfaceOrientation interfaceOrientation() const;

    // Appearance transitions (used by containers, windows and presentations).
    AppearanceState appearanceState() const { return appearanceState_; }
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // Ends the current transition after it has run (see the class comment).
    void scheduleEndAppearance(bool animated);
    virtual std::vector<std::shared_ptr<ViewController>> childViewControllersForAppearance() const { return {}; }

    std::shared_ptr<Responder> nextResponder() const override;

protected:
    // Containers set and clear their children's parent.
    void setParentInternal(ViewController* parent) { parent_ = parent; }
    void setMovingToParent(bool moving) { movingToParent_ = moving; }
    void setMovingFromParent(bool moving) { movingFromParent_ = moving; }
    friend class NavigationController;

private:
    ViewController* rootAncestor();

    std::string nibName_;
    std::string nibBundleName_;
    std::shared_ptr<View> view_;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::shared_ptr<TabBarItem> tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    unsigned edgesForExtendedLayout_ = RectEdgeAll;
    bool automaticallyAdjustsScrollViewInsets_ = true;
    double adjustedScrollViewTopInset_ = 0;
    ViewController* parent_ = nullptr;  // the parent owns its children
    std::vector<std::shared_ptr<ViewController>> children_;
    bool movingToParent_ = false, movingFromParent_ = false;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    bool beingPresented_ = false, beingDismissed_ = false;
    AppearanceState appearanceState_ = AppearanceState::Disappeared;
    bool appearanceAnimated_ = false;
    unsigned long long appearanceGeneration_ = 0;
};

}  // namespace platform
