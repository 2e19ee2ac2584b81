/*
 * Presents a popover in a real window and checks where it lands, how its content controller
 * appears and disappears, and which dismissals reach the delegate. The fixture only builds the
 * pieces; each test sets a content size, presents from a rect in the screen controller's view and
 * reads the geometry back. Recorder is both the switch that permits a dismissal and the count of
 * those reported, so a test can refuse and then allow within one presentation.
 */
#include "platform/widgets/PopoverController.h"

#include <gtest/gtest.h>

#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class Recorder : public PopoverControllerDelegate {
public:
    bool allow = true;
    int dismissed = 0;
    bool popoverControllerShouldDismissPopover(PopoverController&) override { return allow; }
    void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
};

class PopoverControllerTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        screen = ViewController::create();
        window = Window::create();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        content = ViewController::create();
        popover = PopoverController::create(content);
        recorder = std::make_shared<Recorder>();
        popover->setDelegate(recorder);
        popover->theme().outerCornerRadius = 0;
        popover->theme().fillTopColor = Color::whiteColor();
        runUntilIdle();
    }
    void TearDown() override {
        popover.reset();
        window.reset();
        PlatformTest::TearDown();
    }
    std::shared_ptr<ViewController> screen, content;
    std::shared_ptr<Window> window;
    std::shared_ptr<PopoverController> popover;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(PopoverControllerTest, PresentsBelowTheRectWithTheArrowUpAndStaysInsideTheWindow) {
    popover->setPopoverContentSize(Size{200, 120});
    popover->presentPopoverFromRect(Rect::make(240, 80, 80, 30), screen->view(), PopoverArrowDirectionUp, true);
    ASSERT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirectionUp);
    // The rect spans x 240 to 320 and y 80 to 110, so the middle of its bottom edge is 240 + 80 /
    // 2 = 280 across and 80 + 30 = 110 down.
    EXPECT_EQ(popover->arrowPoint(), (Point{280, 110}));
    Rect f = popover->popoverView()->frame();
    EXPECT_EQ(f.minY(), 110);
    // Centred on the arrow at 280, content 200 wide would reach x 380.
    EXPECT_EQ(f.maxX(), 310);  // slid left to keep 10 points from the edge
    EXPECT_TRUE(content->view()->isDescendantOfView(popover->popoverView().get()));
    EXPECT_EQ(content->view()->frame().size, (Size{200, 120}));
    // The presentation is animated, so the content counts as appeared only once the transition has
    // run.
    advance(ViewController::transitionDuration);
    EXPECT_EQ(content->appearanceState(), AppearanceState::Appeared);

    // A size set while the popover is showing reaches the content view at once, without the clock
    // moving.
    popover->setPopoverContentSize(Size{200, 180});
    EXPECT_EQ(content->view()->frame().size, (Size{200, 180}));

    popover->dismissPopoverAnimated(false);
    runUntilIdle();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(content->view()->superview(), nullptr);
    EXPECT_EQ(recorder->dismissed, 0);  // only a user's dismissal is reported
    EXPECT_EQ(content->appearanceState(), AppearanceState::Disappeared);
}

TEST_F(PopoverControllerTest, ATapOutsideAsksTheDelegateThenDismisses) {
    popover->setPopoverContentSize(Size{100, 100});
    popover->presentPopoverFromRect(Rect::make(0, 470, 50, 30), screen->view(), PopoverArrowDirectionAny, false);
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirectionDown);  // no room below
    TestDriver driver(window);
    // The refused tap comes first, so the final count of 1 also proves that a refusal is not
    // reported as a dismissal.
    recorder->allow = false;
    driver.tapAt(Point{300, 20});
    EXPECT_TRUE(popover->isPopoverVisible());
    recorder->allow = true;
    driver.tapAt(Point{300, 20});
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(recorder->dismissed, 1);
}

}  // namespace
