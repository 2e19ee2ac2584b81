#pragma once
#include <memory>

#include "app/shell/BaseIntroView.h"
#include "platform/ui/Button.h"

// Told when the last page's start button is tapped.
class MenuIntroViewDelegate {
public:
    virtual ~MenuIntroViewDelegate() = default;
    virtual void menuIntroButtonDidTap() = 0;
};

// The intro guide's page on the side menu, with the start button (interface file "MenuIntroView").
class MenuIntroView : public BaseIntroView {
public:
    static constexpr const char* kNibName = "MenuIntroView";
    static std::shared_ptr<MenuIntroView> view();
    MenuIntroView() { outlet("startButton", startButton_); }

    std::shared_ptr<platform::Button> startButton() const { return startButton_.lock(); }
    void setDelegate(std::weak_ptr<MenuIntroViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void startButtonAction();

private:
    std::weak_ptr<platform::Button> startButton_;
    std::weak_ptr<MenuIntroViewDelegate> delegate_;  // not retained
};
