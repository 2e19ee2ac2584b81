#pragma once
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

// Base of every framework screen and of the application's screen base. A screen made "with its default
// interface file" loads the file named exactly like its runtime class from the framework bundle. Leaving a
// screen sets its back item to the framework's "quarvo_back" text, so the screen pushed next shows it.
// The screens' interface files place their views for the space below the navigation bar: a screen's view never
// extends under its navigation controller's bar (edgesForExtendedLayout none), translucent or not, so the
// first texts are not hidden behind the bar.
class QXBaseViewController : public platform::ViewController {
public:
    static constexpr const char* kBackTitleKey = "quarvo_back";

    static std::shared_ptr<QXBaseViewController> create() { return std::make_shared<QXBaseViewController>(); }
    QXBaseViewController() { setEdgesForExtendedLayout(platform::RectEdgeNone); }

    // From now on the view comes from the framework interface file named like the class (a missing file
    // raises when the view is loaded). Answers the screen for chaining.
    QXBaseViewController& initWithDefaultNib() {
        usesDefaultNib_ = true;
        return *this;
    }
    // A new screen of class T made with its default interface file.
    template <class T>
    static std::shared_ptr<T> createWithDefaultNib() {
        auto screen = T::create();
        screen->initWithDefaultNib();
        return screen;
    }
    bool usesDefaultNib() const { return usesDefaultNib_; }

    void loadView() override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) override { return true; }

private:
    bool usesDefaultNib_ = false;
};
