#pragma once
#include <memory>

#include "platform/ui/View.h"

namespace platform {

class ViewController;

// A top-level view. The key window receives the test driver's touches and holds the alerts on screen, above
// its other subviews; its root view controller's view fills it.
class Window : public View {
public:
    static std::shared_ptr<Window> create(Rect frame);
    static std::shared_ptr<Window> create();  // the main screen's bounds
    explicit Window(Rect frame);
    ~Window() override;

    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    // Installs the controller's view (filling the window). When the window is visible the old root
    // disappears and the new one appears.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    void makeKeyWindow();
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    double windowLevel() const { return windowLevel_; }
    void setWindowLevel(double level) { windowLevel_ = level; }

    std::shared_ptr<Window> window() const override;
    // Alerts on screen stay above whatever else the window holds (newest on top).
    void didAddSubview(View* subview) override;
    void didReorderSubviews() override;

private:
    void installRootView();
    void keepAlertsOnTop();

    std::shared_ptr<ViewController> rootViewController_;
    double windowLevel_ = 0;
};

}  // namespace platform
