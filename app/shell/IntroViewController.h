#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/shell/BaseIntroView.h"
#include "app/shell/MenuIntroView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

// The intro guide: a welcome page, a page on the subscription list (not for brand "Quellin") and a page on the
// side menu with a start button, side by side in a paging scroll view. Closing it records the bundle version
// under "buildNumber" and tells analytics on which page the user left. Interface file "IntroViewController".
//
// "buildNumber" holds the bundle version as text and is compared with the current one component by
// component ("1.10" is newer than "1.9"); a number stored by an earlier version is read as its text.
class IntroViewController : public platform::ViewController,
                            public platform::ScrollViewDelegate,
                            public MenuIntroViewDelegate {
public:
    static constexpr const char* kNibName = "IntroViewController";
    static constexpr const char* kCloseEvent = "Close Intro guide";
    static constexpr const char* kBuildNumberKey = "buildNumber";

    static std::shared_ptr<IntroViewController> create();
    IntroViewController();

    void viewDidLoad() override;
    void setupScrollView();
    std::vector<std::shared_ptr<BaseIntroView>> pagesArray();
    void closeTutorial();
    void menuIntroButtonDidTap() override;
    void closeIntroView();
    // The 1-based number of the page mostly in view.
    int pageInView() const;

    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_.lock(); }
    std::shared_ptr<platform::Button> closeGuideButton() const { return closeGuideButton_.lock(); }
    int currentPage() const { return currentPage_; }
    const std::vector<std::shared_ptr<BaseIntroView>>& pages() const { return pages_; }

    // The bundle version ("CFBundleVersion"); "buildNumber" as text, "" when absent or 0.
    static std::string bundleVersion();
    static std::string storedBuildNumber();
    static void storeBuildNumber();
    // The configuration enables the guide and it is a first start, or an update with "introUpdated".
    static bool shouldShowIntro();

private:
    std::weak_ptr<platform::ScrollView> scrollView_;
    std::weak_ptr<platform::Button> closeGuideButton_;
    int currentPage_ = 0;
    std::vector<std::shared_ptr<BaseIntroView>> pages_;
};
