#pragma once
#include <memory>

#include "app/shell/BaseIntroView.h"

// The intro guide's welcome page (interface file "WelcomeIntroView").
class WelcomeIntroView : public BaseIntroView {
public:
    static constexpr const char* kNibName = "WelcomeIntroView";
    // A new page from its interface file, with its texts.
    static std::shared_ptr<WelcomeIntroView> view();
    using BaseIntroView::BaseIntroView;
};
