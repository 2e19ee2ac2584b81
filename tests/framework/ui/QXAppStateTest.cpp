/*
 * Checks the application-wide activity counts and the waiting overlay that one of them drives.
 * Tests of the counts change a count on the shared state, let queued work run with runUntilIdle(),
 * and only then look at the overlay's superview or the application's network indicator. The other
 * tests drive the overlay itself through show(), hide() and its size and rotation. The absolute
 * numbers expected here hold only if both counts are 0 when a test begins.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/core/QXAppState.h"
#include "framework/ui/QXWaitView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

class QXAppStateTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The overlay is expected to attach itself to the key window, so one has to exist before a
        // test shows it.
        window = showInKeyWindow(ViewController::create());
        state = QXAppState::instance();
        box = QXWaitView::instance();  // becomes the state's wait box
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<QXAppState> state;
    std::shared_ptr<QXWaitView> box;
};

TEST_F(QXAppStateTest, WaitBoxShowsWhileTheCountIsOneOrMore) {
    state->setWaitViewCount(state->waitViewCount() + 1);
    state->setWaitViewCount(state->waitViewCount() + 1);
    runUntilIdle();
    EXPECT_EQ(box->superview(), window);
    EXPECT_EQ(state->waitViewCount(), 2);

    state->setWaitViewCount(state->waitViewCount() - 1);
    runUntilIdle();
    EXPECT_EQ(box->superview(), window) << "1 keeps the box";

    state->setWaitViewCount(state->waitViewCount() - 1);
    runUntilIdle();
    EXPECT_FALSE(box->superview()) << "0 removes it";
}

TEST_F(QXAppStateTest, IndicatorIsOnExactlyWhileTheNetworkCountIsAboveZero) {
    auto app = Application::shared();
    // Takes the count through 1, 2, 1, 0, 1, 0: the indicator must stay on when one of two
    // activities ends, go off at 0 and come on again afterwards.
    const int steps[] = {+1, +1, -1, -1, +1, -1};
    int expected = 0;
    for (int step : steps) {
        if (step > 0) state->incrementNetworkActivityCount();
        else
            state->decrementNetworkActivityCount();
        expected += step;
        runUntilIdle();
        EXPECT_EQ(state->networkActivityCount(), expected);
        EXPECT_EQ(app->isNetworkActivityIndicatorVisible(), expected > 0) << "after a step to " << expected;
    }
}

TEST_F(QXAppStateTest, AdjustmentsFromManyThreadsLoseNoChange) {
    // Four threads with 500 steps each must give exactly 2000; a step that read and wrote the
    // count separately could overwrite another thread's change. The threads are joined before the
    // count is read, so the number is final.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 500; ++i) state->incrementNetworkActivityCount();
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(state->networkActivityCount(), 2000);
    runUntilIdle();
    EXPECT_TRUE(Application::shared()->isNetworkActivityIndicatorVisible());
    // The joined thread objects are still in the vector. Calling join() on them a second time
    // would throw, so they go before new ones are added.
    threads.clear();
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 500; ++i) state->decrementNetworkActivityCount();
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(state->networkActivityCount(), 0);
    runUntilIdle();
    EXPECT_FALSE(Application::shared()->isNetworkActivityIndicatorVisible());
}

TEST_F(QXAppStateTest, WaitBoxLaysOutItsBoxInTheMiddleAndFadesIn) {
    box->show();
    box->show();  // ignored while shown
    EXPECT_EQ(window->subviews().back(), box);
    EXPECT_EQ(box->frame(), window->bounds());
    EXPECT_DOUBLE_EQ(box->alpha(), 1);
    EXPECT_TRUE(box->activityIndicator()->isAnimating());
    EXPECT_EQ(box->activityTextLabel()->text(), "Loading…");
    box->layoutIfNeeded();

    const Size usable = box->sizeInOrientation(InterfaceOrientation::Portrait);
    const Rect spinner = box->activityIndicator()->frame();
    const Rect label = box->activityTextLabel()->frame();
    const Rect boxFrame = box->activityView()->frame();
    EXPECT_DOUBLE_EQ(boxFrame.width(), spinner.width() + label.width() + 25);
    EXPECT_DOUBLE_EQ(boxFrame.height(), spinner.height() + label.height() + 20);
    // Rounding down keeps the box on whole points: 320 usable and a box 121 wide give 99.5, hence
    // 99.
    EXPECT_DOUBLE_EQ(boxFrame.origin.x, std::floor((usable.width - boxFrame.width()) / 2));
    EXPECT_DOUBLE_EQ(boxFrame.origin.y, std::floor((usable.height - boxFrame.height()) / 2));
    EXPECT_DOUBLE_EQ(box->activityIndicator()->center().y, boxFrame.height() / 2 - 10);
    EXPECT_DOUBLE_EQ(box->activityView()->layer().cornerRadius(), 15);

    box->hide();
    box->hide();
    EXPECT_FALSE(box->superview());
}

TEST_F(QXAppStateTest, UsableSizeFollowsOrientationAndStatusBar) {
    auto app = Application::shared();
    Screen::mainScreen()->setBounds(Rect::make(0, 0, 320, 568));
    app->setStatusBarHidden(true);
    EXPECT_EQ(box->sizeInOrientation(InterfaceOrientation::Portrait), (Size{320, 568}));
    EXPECT_EQ(box->sizeInOrientation(InterfaceOrientation::LandscapeLeft), (Size{568, 320}));
    app->setStatusBarHidden(false);
    // A visible status bar takes 20 points off the height, 568 - 20 = 548; upside down counts as
    // portrait, so the sides are not swapped.
    EXPECT_EQ(box->sizeInOrientation(InterfaceOrientation::PortraitUpsideDown), (Size{320, 548}));
}

TEST_F(QXAppStateTest, OnlyAnOverlayOnTheKeyWindowTurnsWithTheDevice) {
    auto other = Window::create(Rect::make(0, 0, 320, 568));
    // Attached by hand to a window that is not the key window, the overlay must ignore the
    // device's turn and keep the identity transform.
    other->addSubview(box);
    Application::shared()->setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
    Device::currentDevice()->setOrientation(DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(box->transform(), AffineTransform::identity());
    box->removeFromSuperview();

    box->show();
    Device::currentDevice()->setOrientation(DeviceOrientation::Portrait);
    // The device now reports portrait, but the turn expected is that of the status bar, still
    // landscape right. The b entry of a rotation is the sine of its angle, so 1 means 90 degrees.
    EXPECT_NEAR(box->transform().b, 1, 1e-9) << "a quarter turn for landscape 3";
}

}  // namespace

TEST_F(QXAppStateTest, AnUnbalancedDecrementLeavesTheCountsAtZero) {
    state->decrementNetworkActivityCount();
    state->setWaitViewCount(-1);
    EXPECT_EQ(state->networkActivityCount(), 0);
    EXPECT_EQ(state->waitViewCount(), 0);
    // Had the extra decrement left -1 behind, this increment would only reach 0 and the indicator
    // would stay off during a real request.
    state->incrementNetworkActivityCount();
    runUntilIdle();
    EXPECT_TRUE(Application::shared()->isNetworkActivityIndicatorVisible()) << "a request under way shows";
}
