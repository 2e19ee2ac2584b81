#pragma once
#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

class NavigationBar;
class NavigationController;

// Navigation delegate; every operation is optional.
class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController&, ViewController&, bool animated) {}
    virtual void didShowViewController(NavigationController&, ViewController&, bool animated) {}
};

// A stack of controllers under a navigation bar. Push and pop run the appearance callbacks in the
// platform's order (push of B over A: B loads, A will disappear, B will appear, then A did disappear, B did
// appear; pop: B will disappear, A will appear, B did disappear, A did appear) — only while the navigation
// controller itself is on screen. A new transition first completes the one still running.
class NavigationController : public ViewController {
public:
    static std::shared_ptr<NavigationController> create(std::shared_ptr<ViewController> root = nullptr);
    explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);

    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    virtual void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    virtual void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    virtual std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    virtual std::vector<std::shared_ptr<ViewController>> popToViewController(
        const std::shared_ptr<ViewController>& controller, bool animated);
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top controller, or what it presents.
    std::shared_ptr<ViewController> visibleViewController() const;

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    // Where the top controller's view goes: the whole view under a hidden bar, or under a translucent one when the
    // top controller's view extends at its top edge (edgesForExtendedLayout); else below the bar.
    Rect contentFrame();
    // How far the shown bar reaches over `top`'s view: the bar's bottom edge when the view extends under a
    // translucent bar, else 0. A page that scrolls its own content starts it this far down.
    double topContentInset(const ViewController& top);

    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> childViewControllersForAppearance() const override;

private:
    void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, bool animated,
                    std::vector<std::shared_ptr<ViewController>> leaving);
    void finishPendingTransition();
    void slide(View& top, const std::shared_ptr<View>& old, bool popping);
    static constexpr double kUnderlapFraction = 0.3;  // how far a screen under a sliding one moves
    void syncBar();
    void installTopView();
    void adjustScrollViewInsets(ViewController& top);
    bool extendsUnderBar(const ViewController& top);
    void adopt(const std::shared_ptr<ViewController>& controller);
    void release(const std::shared_ptr<ViewController>& controller);

    std::weak_ptr<NavigationControllerDelegate> delegate_;
    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    bool navigationBarHidden_ = false;
    struct Pending {
        std::shared_ptr<ViewController> from, to;
        bool animated;
        bool visible;
    };
    std::optional<Pending> pending_;
    unsigned long long transitionGeneration_ = 0;
};

}  // namespace platform
