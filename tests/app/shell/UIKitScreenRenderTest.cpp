/*
 * Builds two whole screens from real view classes, saves each as a PNG, loads it back and samples
 * a few pixels, with no stored reference picture. Each test shows a controller in a key window and
 * puts its views in place before calling write(), because the picture holds whatever the window
 * shows at that moment. The sampled spots are chosen so that a missing toast, alert panel or
 * progress ring changes the result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/look/SSAlertView.h"
#include "app/look/SelfServiceColors.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "app/shell/WaitView.h"
#include "framework/ui/QXListView.h"
#include "framework/ui/QXListViewCell.h"
#include "framework/ui/QXNotificationView.h"
#include "framework/ui/QuarvoColors.h"
#include "framework/ui/UIView_QXLoading.h"
#include "platform/ui/Renderer.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

// A support screen built from the kit: a list of rows, a success toast, and a confirmation alert over it;
// then the application's wait overlay. Both are drawn to PNG files a person can look at (also copied to
// $SELFSERVICE_SCREENSHOTS when it is set).
class UIKitScreenRenderTest : public testsupport::PlatformTest {
protected:
    // A failed render is only an EXPECT here, so the ASSERT on the reloaded image is what ends a
    // test. The last argument 1 matters to the callers: they use view coordinates directly as
    // pixel positions.
    std::filesystem::path write(View& view, const std::string& name) {
        auto path = home() / name;
        EXPECT_TRUE(Renderer::writePng(view, path, 1));
        if (const char* folder = std::getenv("SELFSERVICE_SCREENSHOTS")) {
            std::filesystem::create_directories(folder);
            // Without overwrite_existing a second run into the same folder would fail on the file
            // left by the first.
            std::filesystem::copy_file(path, std::filesystem::path(folder) / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        return path;
    }
};

// Serves both as the alert's delegate and as the target of the list's cells; its handler is empty
// because the test taps nothing.
class Asker : public SSAlertViewDelegate {
public:
    void alertViewDidSelectActionButton(SSAlertView&) override {}
};

TEST_F(UIKitScreenRenderTest, SupportScreenWithToastAndConfirmation) {
    auto controller = ViewController::create();
    auto window = showInKeyWindow(controller);
    auto screen = controller->view();
    screen->setBackgroundColor(SelfServiceColors::selfServiceGreyTableViewBackground());

    // Starts at 20 and is 548 high, so it ends at 568, the bottom edge of the window.
    auto list = QXListView::create(Rect::make(0, 20, 320, 548));
    ASSERT_TRUE(list);
    list->tableView()->setBackgroundColor(Color::whiteColor());
    const char* rows[][2] = {{"Call support", "Mon-Fri 8-20"},
                             {"Write to us", "Answer within a day"},
                             {"Report a network problem", "No coverage, dropped calls"}};
    auto target = std::make_shared<Asker>();
    for (auto& row : rows) {
        auto cell = UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(nullptr, 1);
        cell->titleText()->setText(row[0]);
        cell->titleText()->setTextColor(SelfServiceColors::selfServicePurpleColor());
        cell->subtitleText()->setText(row[1]);
        cell->iconImage()->setBackgroundColor(SelfServiceColors::selfServiceTurquoiseColor());
        list->addItemCell(
            cell, target, [](const std::shared_ptr<Object>&) {}, nullptr);
    }
    screen->addSubview(list);
    list->refreshList();

    auto toast = QXNotificationView::displaySuccessInView(screen, 3);
    toast->messageLabel()->setText("Your settings were saved");
    // The toast has to be in place at the bottom before the alert covers it, since the check at
    // row 558 reads its colour.
    runUntilIdle();
    advance(0.33);

    SSAlertView::shared()->setDelegate(target);
    auto alert = SSAlertView::shared()->showAlertWithTitle("Unsubscribe", "Do you want to turn this service off?",
                                                           "Turn off", "Cancel");
    advance(0.25);

    auto path = write(*window, "uikit-support-screen.png");
    auto image = Image::fromFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 320);
    EXPECT_EQ(image->pixelHeight(), 568);
    // The toast's green at the bottom, dimmed by the alert's backdrop; the panel's grey in the middle.
    const Color toastPixel = image->pixelAt(5, 568 - 10);
    // Only the order of two channels is compared, as the backdrop alters the exact colour. The
    // list's plain white, evenly dimmed, would have equal channels and fail.
    EXPECT_GT(toastPixel.green, toastPixel.red);
    const Rect panel = alert->containerView()->frame();
    // The panel's frame is used as an image position, which holds while its parent view starts at
    // the window's origin.
    const Color panelPixel = image->pixelAt(int(panel.origin.x + 3), int(panel.midY()));
    EXPECT_TRUE(panelPixel.nearlyEquals(Color::rgba255(220, 225, 225), 3)) << panelPixel;
}

TEST_F(UIKitScreenRenderTest, WaitOverlay) {
    auto delegate = SelfServiceAppDelegate::create();
    Application::shared()->setDelegate(delegate);
    auto window = showInKeyWindow(ViewController::create());
    delegate->setWindow(window);
    delegate->installServices();
    delegate->showWaitViewWithText("Logging in…");

    auto path = write(*window, "uikit-wait-overlay.png");
    auto image = Image::fromFile(path);
    ASSERT_TRUE(image);
    // Somewhere on the ring's stroke: brand purple.
    auto ring = delegate->waitView()->progressRing();
    // A null target view gives window coordinates, which are the image's pixel positions.
    const Point centre = ring->convertPointToView({ring->bounds().width() / 2, ring->bounds().height() / 2}, nullptr);
    bool purpleFound = false;
    // Searches a square of 181 by 181 pixels around the centre, so the test need not know the
    // ring's radius; both loop conditions end the search at the first match.
    for (int dx = -90; dx <= 90 && !purpleFound; ++dx)
        for (int dy = -90; dy <= 90 && !purpleFound; ++dy)
            purpleFound = image->pixelAt(int(centre.x) + dx, int(centre.y) + dy)
                              .nearlyEquals(SelfServiceColors::selfServicePurpleColor(), 8);
    EXPECT_TRUE(purpleFound);
}

}  // namespace
