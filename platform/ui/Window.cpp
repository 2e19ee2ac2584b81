/*
 * Keeps a root controller's view at the bottom of the window and the visible alerts at the top,
 * and tells controllers when they appear or disappear. A window starts hidden, so a root
 * controller set before it is shown has its view installed at once, but its appearance calls wait
 * for makeKeyAndVisible. The subview hooks lead back to keepAlertsOnTop, which restores the alert
 * order.
 */
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace platform {

std::shared_ptr<Window> Window::create(Rect frame) { return std::make_shared<Window>(frame); }
std::shared_ptr<Window> Window::create() { return create(Screen::mainScreen()->bounds()); }

Window::Window(Rect frame) : View(frame) { setHidden(true); }

Window::~Window() = default;

std::shared_ptr<Window> Window::window() const { return const_cast<Window*>(this)->self<Window>(); }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == rootViewController_) return;
    auto old = rootViewController_;
    bool visible = !isHidden();
    // The old controller hears that it is disappearing while its view is still in the window; the
    // matching end call comes only after the view is out.
    if (old && visible) old->beginAppearanceTransition(false, false);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    rootViewController_ = std::move(controller);
    if (!rootViewController_) {
        if (old && visible) old->endAppearanceTransition();
        return;
    }
    if (visible) rootViewController_->beginAppearanceTransition(true, false);
    installRootView();
    if (visible) {
        if (old) old->endAppearanceTransition();
        rootViewController_->scheduleEndAppearance(false);
    }
}

void Window::installRootView() {
    auto view = rootViewController_->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // Index 0 puts the root view beneath whatever subviews are already there.
    insertSubviewAtIndex(view, 0);
}

void Window::didAddSubview(View* subview) {
    if (!dynamic_cast<AlertView*>(subview)) keepAlertsOnTop();
}

void Window::didReorderSubviews() { keepAlertsOnTop(); }

void Window::keepAlertsOnTop() {
    auto app = Application::sharedIfExists();
    if (!app) return;
    // In the order they were shown, each moved to the end: the newest ends on top.
    for (const auto& alert : app->visibleAlerts()) {
        // An alert held by another window is left alone.
        if (alert->superviewPointer() != this) continue;
        auto it = std::find(subviews_.begin(), subviews_.end(), alert);
        if (it == subviews_.end()) continue;
        // Edits the list directly. With visible alerts A1, A2 and subviews [A1, root, A2], moving
        // A1 gives [root, A2, A1], then moving A2 gives [root, A1, A2].
        subviews_.erase(it);
        subviews_.push_back(alert);
    }
}

void Window::makeKeyWindow() { Application::shared()->setKeyWindowInternal(self<Window>()); }

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    // A window already on screen only becomes key; running on would send its root controller a
    // second round of appearance calls.
    if (!isHidden()) return;
    setHidden(false);
    if (rootViewController_) {
        rootViewController_->beginAppearanceTransition(true, false);
        if (!rootViewController_->view()->superviewPointer()) installRootView();
        rootViewController_->scheduleEndAppearance(false);
    }
}

bool Window::isKeyWindow() const {
    auto app = Application::sharedIfExists();
    return app && app->keyWindow().get() == this;
}

}  // namespace platform
