/*
 * Lays the guide's pages side by side in a paging scroll view and decides from the configuration
 * and the stored build number whether the guide is due. The interface builder supplies the views,
 * the constructor binds them by name, and viewDidLoad then fills the scroll view. The close button
 * and the menu page's button both end in closeIntroView, which reports the page, stores the bundle
 * version and dismisses. At the next check shouldShowIntro compares that stored version with the
 * bundle's.
 */
#include "app/shell/IntroViewController.h"

#include <cmath>

#include "app/look/SelfServiceColors.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "app/shell/SubscriptionIntroView.h"
#include "app/shell/WelcomeIntroView.h"
#include "data/DataStorage.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Screen.h"

using platform::Rect;

namespace {

// The scroll view starts 20 points down and ends at the bottom edge (20 + 548 = 568). The close
// button is added after it, so it lies over the pages and stays in place while they move beneath.
void buildIntroViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 568));
    root->setBackgroundColor(platform::Color::whiteColor());
    auto scroll = file.make<platform::ScrollView>(Rect::make(0, 20, 320, 548));
    scroll->setShowsHorizontalScrollIndicator(false);
    auto close = file.make<platform::Button>(Rect::make(180, 24, 128, 30));
    close->setTitleColor(SelfServiceColors::selfServicePurpleColor());
    close->titleLabel()->setFont(platform::Font::named("HelveticaNeue", 15));
    close->setAccessibilityIdentifier("closeGuide");
    root->addSubview(scroll);
    root->addSubview(close);
    file.connect("view", root);
    file.connect("scrollView", scroll);
    file.connect("closeGuideButton", close);
    file.addTopLevel(root);
}

}  // namespace

const platform::InterfaceFileRegistration introViewControllerInterfaceFile("", IntroViewController::kNibName,
                                                                           buildIntroViewController);

std::shared_ptr<IntroViewController> IntroViewController::create() { return std::make_shared<IntroViewController>(); }

// These names must match the ones given to connect in buildIntroViewController; a name changed on
// one side only leaves its outlet empty.
IntroViewController::IntroViewController() {
    outlet("scrollView", scrollView_);
    outlet("closeGuideButton", closeGuideButton_);
}

void IntroViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    if (auto close = closeGuideButton()) {
        close->setTitle(platform::localizedString("CLOSE_GUIDE", ""));
        close->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Right);
        std::weak_ptr<IntroViewController> weak = self<IntroViewController>();
        close->addTarget(weak, &IntroViewController::closeTutorial, platform::ControlEventTouchUpInside);
    }
    setupScrollView();
}

std::vector<std::shared_ptr<BaseIntroView>> IntroViewController::pagesArray() {
    // A missing brand name compares unequal, so it gets the full guide with the subscription page.
    const bool quellin =
        platform::UserDefaults::standard()->stringForKey("BRAND_NAME") == std::optional<std::string>("Quellin");
    std::vector<std::shared_ptr<BaseIntroView>> pages;
    if (auto welcome = WelcomeIntroView::view()) {
        welcome->pageControl()->setCurrentPage(0);
        pages.push_back(welcome);
    }
    if (!quellin)
        if (auto subscriptions = SubscriptionIntroView::view()) {
            subscriptions->pageControl()->setCurrentPage(1);
            pages.push_back(subscriptions);
        }
    if (auto menu = MenuIntroView::view()) {
        menu->setDelegate(std::static_pointer_cast<MenuIntroViewDelegate>(self<IntroViewController>()));
        // The dot follows the page's place: with the subscription page left out, the menu page is
        // the second, index 1 instead of 2.
        menu->pageControl()->setCurrentPage(quellin ? 1 : 2);
        pages.push_back(menu);
    }
    // As many dots as the guide has pages: the pages' interface files hold three, and a guide of two would
    // promise a page that never comes.
    for (auto& page : pages)
        if (auto dots = page->pageControl()) dots->setNumberOfPages(static_cast<int>(pages.size()));
    return pages;
}

void IntroViewController::setupScrollView() {
    auto scroll = scrollView();
    if (!scroll) return;
    pages_ = pagesArray();
    currentPage_ = 0;
    scroll->setPagingEnabled(true);
    const Rect frame = scroll->frame();
    // Three pages in a scroll view 320 points wide give a content width of 960. The height takes
    // off the 20 points above the scroll view: 548 on a 568 point screen, the scroll view's own
    // height, so the pages move sideways only.
    scroll->setContentSize(
        {frame.width() * static_cast<double>(pages_.size()), platform::Screen::mainScreen()->bounds().height() - 20});
    scroll->setDelegate(std::static_pointer_cast<platform::ScrollViewDelegate>(self<IntroViewController>()));
    for (size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setFrame(
            Rect::make(static_cast<double>(i) * frame.width(), frame.origin.y, frame.width(), frame.height()));
        scroll->addSubview(pages_[i]);
    }
}

int IntroViewController::pageInView() const {
    auto scroll = scrollView();
    // Without a width there is nothing to divide by, so the first page is reported.
    if (!scroll || scroll->frame().width() <= 0) return 1;
    const double width = scroll->frame().width();
    // Half a width is added so that the number changes in the middle of a swipe: at width 320,
    // offset 159 gives just under 2 and so page 1, offset 160 gives exactly 2.
    return static_cast<int>(std::floor((scroll->contentOffset().x + width / 2) / width + 1));
}

void IntroViewController::closeTutorial() { closeIntroView(); }
void IntroViewController::menuIntroButtonDidTap() { closeIntroView(); }

void IntroViewController::closeIntroView() {
    // Holds the controller until the method returns, since dismissing may drop the last other
    // reference to it.
    auto keep = self<IntroViewController>();
    if (auto delegate = SelfServiceAppDelegate::shared())
        delegate->addStatisticEvent(kCloseEvent, platform::Value{{"Intro page", pageInView()}});
    storeBuildNumber();
    dismissViewControllerAnimated(true);
}

// MARK: - Versions

std::string IntroViewController::bundleVersion() {
    auto bundle = platform::Bundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey("CFBundleVersion").value_or("") : "";
}

std::string IntroViewController::storedBuildNumber() {
    auto stored = platform::UserDefaults::standard()->objectForKey(kBuildNumberKey);
    if (!stored) return "";
    if (stored->is_string()) return stored->get<std::string>();
    // A value that is neither text nor a number ends in "" like a 0, which shouldShowIntro takes
    // for a first start.
    if (stored->is_number() && stored->get<double>() != 0) return platform::text::formatShortest(stored->get<double>());
    return "";
}

void IntroViewController::storeBuildNumber() {
    platform::UserDefaults::standard()->setString(kBuildNumberKey, bundleVersion());
}

bool IntroViewController::shouldShowIntro() {
    auto storage = DataStorage::sharedInstance();
    if (!storage->configurationBoolForKey("showIntroGuide")) return false;
    const std::string stored = storedBuildNumber();
    if (stored.empty()) return true;
    // A step back to an older version counts as a difference too: stored "1.10" against bundle
    // "1.9" passes this test, and "introUpdated" then decides.
    return DataStorage::compareVersions(stored, bundleVersion()) != 0 &&
           storage->configurationBoolForKey("introUpdated");
}
