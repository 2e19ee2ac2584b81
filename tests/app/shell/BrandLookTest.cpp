// Every brand's bars read: the application's own bars (the host navigation) and the framework's, with the
// titles, bar buttons, back buttons and the side-menu button each brand's launch gives them, measured against
// the bar picture behind them. And the brands do not all look alike.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/look/BrandResources.h"
#include "app/overview/OverviewViewController.h"
#include "app/screenbase/CustomViewController.h"
#include "app/shell/CustomNavigationViewController.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "data/DataLayerHost.h"
#include "framework/navigation/QXFrontInstrumentation.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/support/QXCustomerSupportViewController.h"
#include "framework/support/QXPhoneSupportViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "tests/support/Contrast.h"
#include "tests/support/SandboxTest.h"

using namespace platform;

namespace {

const char* const kBrandFolders[] = {"Varko", "Varko_DK", "Quellin", "Dalmor", "Ruvesa", "PLX", "ZINTARO"};
constexpr double kLeastContrast = 3.0;

// The one colour a picture's opaque pixels share (the side-menu button's bars).
std::optional<Color> inkOf(const Image& picture) {
    for (int y = 0; y < picture.pixelHeight(); ++y)
        for (int x = 0; x < picture.pixelWidth(); ++x)
            if (auto pixel = picture.pixelAt(x, y); pixel.alpha > 0.5) return pixel;
    return std::nullopt;
}

class BrandLookTest : public testsupport::SandboxTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        Reachability::shared()->setOnline(true);
        server().serveFiles(sourceDir() / "sandbox/demo/files");
        NotificationCenter::defaultCenter().addObserver(observerToken, "CONTENT_RECEIVED",
                                                        [this](const Notification&) { ++received; });
    }
    void TearDown() override {
        DataLayerHost::setCurrent(nullptr);
        SandboxTest::TearDown();
    }

    // Launches the application as the executable does for the brand: its list and its pictures laid in.
    void launch(const std::string& folder) {
        auto bundle = Bundle::mainBundle();
        const auto brandFolder = sourceDir() / "resources/brands" / folder;
        bundle->setResourcePath("brand", "plist", brandFolder / "brand.plist");
        ASSERT_GT(BrandResources::layIn(*bundle, brandFolder), 0);
        auto defaults = UserDefaults::standard();
        defaults->setString("CONFIG_URL", url("/brands/" + folder + "/configuration.xml"));
        defaults->setString("CONTENT_URL", url("/brands/" + folder + "/content.xml"));
        SelfServiceAppDelegate::setupLanguage();
        delegate = SelfServiceAppDelegate::create();
        delegate->setEventTracker([](const std::string&, const Value&, const std::string&) {});
        Application::shared()->setDelegate(delegate);
        Application::shared()->launch();
        ASSERT_TRUE(runUntil([&] { return received == 1; }));
    }

    // Each text and the menu button on the bar, with the lowest contrast against the bar's picture under it.
    std::map<std::string, double> contrasts(NavigationBar& bar) {
        std::map<std::string, double> found;
        auto picture = bar.backgroundImageForBarMetrics(BarMetrics::Default);
        EXPECT_TRUE(picture) << "a bar without its picture";
        if (!picture) return found;
        auto measure = [&](const std::string& name, View& view, const Color& colour) {
            found[name] = testsupport::lowestContrastIn(*picture, view.convertRectToView(view.bounds(), &bar), colour);
        };
        for (auto& view : bar.subviews()) {
            if (view->isHidden()) continue;
            if (auto label = std::dynamic_pointer_cast<Label>(view)) {
                measure("title \"" + label->text() + "\"", *label, label->textColor());
            } else if (auto button = std::dynamic_pointer_cast<Button>(view)) {
                if (auto ground = button->currentBackgroundImage()) {
                    auto ink = inkOf(*ground);
                    EXPECT_TRUE(ink) << "a bar button picture without ink";
                    if (ink) measure("menu button", *button, *ink);
                } else {
                    measure("button \"" + button->currentTitle() + "\"", *button->titleLabel(),
                            button->titleLabel()->textColor());
                }
            }
        }
        return found;
    }
    void expectReadable(const std::map<std::string, double>& found, const std::set<std::string>& expected) {
        for (auto& name : expected) EXPECT_TRUE(found.count(name)) << "not on the bar: " << name;
        for (auto& [name, contrast] : found) EXPECT_GE(contrast, kLeastContrast) << name;
    }

    std::shared_ptr<int> observerToken = std::make_shared<int>(0);
    int received = 0;
    std::shared_ptr<SelfServiceAppDelegate> delegate;
};

TEST_P(BrandLookTest, ApplicationBarsShowTitlesAndBarButtonsReadably) {
    launch(GetParam());
    auto host = delegate->mySubsNC();
    auto screen = CustomViewController::create();
    screen->setTitle("My bills");
    screen->navigationItem()->setRightBarButtonItem(BarButtonItem::create("Edit"));
    host->pushViewController(screen, true);
    advance(1);
    runUntilIdle();
    expectReadable(contrasts(*host->navigationBar()), {"title \"My bills\"", "button \"Back\"", "button \"Edit\""});

    // The overview's own bar picture and the application's top bar under the side-menu button.
    auto menu = Image::named(QXFrontInstrumentation::kNewerMenuOffImage);
    ASSERT_TRUE(menu);
    auto ink = inkOf(*menu);
    ASSERT_TRUE(ink);
    for (const char* name : {"Navbar_background", "app_top_bar"}) {
        auto picture = Image::named(name);
        ASSERT_TRUE(picture) << name;
        // Where the bar places the button: at its left end, centred in its height, which is the picture's lower
        // part (the picture takes the status strip above the bar too).
        const double barTop = picture->size().height - NavigationBar::height;
        const Rect place = Rect::make(8, barTop + (NavigationBar::height - menu->size().height) / 2, menu->size().width,
                                      menu->size().height);
        EXPECT_GE(testsupport::lowestContrastIn(*picture, place, *ink), kLeastContrast) << name;
    }
}

// One look per brand: a screen pushed from the overview comes up under the bar the screens opened from the menu
// have (the application-wide look), and the overview gets its own bar picture back when it shows again.
TEST_P(BrandLookTest, ScreensPushedFromTheOverviewHaveTheBarOfTheScreensOpenedFromTheMenu) {
    launch(GetParam());
    // The bar of a screen opened from the menu: the look the launch set for every bar.
    auto menuBar = NavigationBar::create();
    Appearance::shared()->applyTo(*menuBar);

    auto host = delegate->mySubsNC();
    auto overview = delegate->overviewController();
    ASSERT_EQ(host->viewControllers().front(), overview);
    advance(1);  // the overview's own pushes (the log-in screen of an empty store) have settled
    runUntilIdle();
    // The intro guide some brands show at the start goes, so that the host navigation is on screen.
    for (auto shown = Application::shared()->keyWindow()->rootViewController();
         shown && shown->presentedViewController();) {
        shown->dismissViewControllerAnimated(false);
        runUntilIdle();
    }
    auto bar = host->navigationBar();
    auto screen = CustomViewController::create();
    screen->setTitle("My bills");
    host->pushViewController(screen, true);
    advance(1);
    runUntilIdle();
    ASSERT_EQ(host->topViewController(), screen);
    ASSERT_EQ(screen->appearanceState(), AppearanceState::Appeared);
    EXPECT_EQ(bar->backgroundImageForBarMetrics(BarMetrics::Default),
              menuBar->backgroundImageForBarMetrics(BarMetrics::Default));
    EXPECT_EQ(bar->titleTextAttributes().foregroundColor, menuBar->titleTextAttributes().foregroundColor);
    EXPECT_EQ(bar->tintColor(), menuBar->tintColor());

    // Back under the screen beneath, which has a bar look of its own: the overview's picture, or the log-in
    // screen's that an empty store puts over the overview.
    host->popViewControllerAnimated(true);
    advance(1);
    runUntilIdle();
    const bool logIn = host->topViewController() != overview;
    EXPECT_EQ(bar->backgroundImageForBarMetrics(BarMetrics::Default),
              Image::named(logIn ? "Navbar_with_logo" : "Navbar_background"));
}

TEST_P(BrandLookTest, FrameworkBarsShowTitlesMenuAndBackButtonsReadably) {
    launch(GetParam());
    auto prime = QuarvoCore::instance()->primeViewController();
    auto hub = QXCustomerSupportViewController::create();
    prime->setFrontViewControllerAsNavigationWithRoot(hub, false);
    runUntilIdle();
    auto navigation = hub->navigationController();
    ASSERT_TRUE(navigation);
    expectReadable(contrasts(*navigation->navigationBar()), {"title \"" + hub->title() + "\"", "menu button"});

    auto phone = QXPhoneSupportViewController::create();
    navigation->pushViewController(phone, true);
    advance(1);
    runUntilIdle();
    auto found = contrasts(*navigation->navigationBar());
    ASSERT_EQ(found.size(), 2u) << "a title and a back button";
    expectReadable(found, {"title \"" + phone->title() + "\""});
}

INSTANTIATE_TEST_SUITE_P(AllBrands, BrandLookTest, ::testing::ValuesIn(kBrandFolders));

// Brands of different colours get different bars.
class BrandPicturesTest : public testsupport::PlatformTest {};

TEST_F(BrandPicturesTest, BrandsOfDifferentColoursHaveDifferentBars) {
    std::map<std::string, std::set<std::string>> groundsByTint;
    std::set<std::string> grounds;
    for (const char* folder : kBrandFolders) {
        const auto brandFolder = sourceDir() / "resources/brands" / folder;
        auto list = PropertyList::readDictionary(brandFolder / "brand.plist");
        ASSERT_TRUE(list.value) << folder;
        const std::string tint = (*list.value)["TINTCOLOR"].dump();
        auto bundle = Bundle::bundleWithPath(sourceDir() / "resources");
        ASSERT_TRUE(bundle);
        BrandResources::layIn(*bundle, brandFolder);
        // The framework's image set finds the brand's picture by its own name, as the main bundle does by path;
        // the brand's list is not laid over anything.
        auto images = bundle->subBundle("QuarvoBundle")->subBundle("Images~iOS7");
        ASSERT_TRUE(images);
        auto laid = images->pathForResource("navbar_header", "png");
        ASSERT_TRUE(laid);
        EXPECT_TRUE(std::filesystem::equivalent(*laid, brandFolder /
                                                           "QuarvoBundle.bundle/Images~iOS7.bundle/navbar_header.png"));
        EXPECT_FALSE(bundle->pathForResource("brand", "plist"));
        for (const char* name : {"app_top_bar.png", "QuarvoBundle.bundle/Images~iOS7.bundle/navbar_header.png"}) {
            auto path = bundle->pathForImageNamed(name);
            ASSERT_TRUE(path) << folder << " " << name;
            auto picture = Image::fromFile(*path);
            ASSERT_TRUE(picture);
            auto pixel = picture->pixelAt(160, 10);
            const std::string ground = std::string(name) + " " + std::to_string(int(pixel.red * 255)) + "," +
                                       std::to_string(int(pixel.green * 255)) + "," +
                                       std::to_string(int(pixel.blue * 255));
            groundsByTint[tint].insert(ground);
            grounds.insert(ground);
        }
    }
    // Two pictures per tint, and as many different grounds as there are tints.
    for (auto& [tint, ofTint] : groundsByTint) EXPECT_EQ(ofTint.size(), 2u) << tint;
    EXPECT_EQ(grounds.size(), 2 * groundsByTint.size());
}

}  // namespace
