/*
 * Follows a toast that slides up from the bottom edge of its parent, stays for the given seconds
 * and slides down again, and checks the framework's palette. Time moves only through advance(), so
 * position and phase can be read at exact moments. The slide-in starts on the next turn of the
 * loop, so runUntilIdle() has to come before the clock is advanced, and a caller can still change
 * the toast until then.
 */
#include <gtest/gtest.h>

#include "framework/ui/QXNotificationView.h"
#include "framework/ui/QuarvoColors.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class QXNotificationViewTest : public testsupport::PlatformTest {
protected:
    // With a height of 480, y = 480 is the place just below the visible edge, where a slide starts
    // and ends.
    std::shared_ptr<View> parent = View::create(Rect::make(0, 0, 320, 480));
};

// A toast of `seconds` seconds, followed on the manual clock: where it is seen at each moment.
TEST_F(QXNotificationViewTest, SlidesUpStaysAndSlidesDownOnTheClockInItsColours) {
    // Holding the display function as a pointer lets both kinds of toast go through the same
    // timeline.
    struct Case {
        const char* name;
        std::shared_ptr<QXNotificationView> (*display)(const std::shared_ptr<View>&, double);
        Color background;
    };
    const Case cases[] = {
        {"success", &QXNotificationView::displaySuccessInView, Color::rgba255(75, 155, 72)},
        {"error", &QXNotificationView::displayErrorInView, Color::rgba255(243, 54, 54)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double seconds = 3;
        auto toast = c.display(parent, seconds);
        ASSERT_TRUE(toast);
        ASSERT_TRUE(toast->backgroundColor());
        EXPECT_TRUE(toast->backgroundColor()->nearlyEquals(c.background));
        EXPECT_EQ(toast->messageLabel()->textColor(), Color::whiteColor());
        const double height = toast->frame().height();
        ASSERT_GT(height, 0);
        // The target is compared as a float: for a height that a float cannot hold exactly, the
        // plain double would differ in its last digits. The position checks below allow a small
        // tolerance for the same reason.
        EXPECT_EQ(toast->targetY(), static_cast<float>(480 - height));
        EXPECT_TRUE(toast->isHidden()) << "nothing shows before the next turn";
        EXPECT_EQ(parent->subviews().back(), toast);

        runUntilIdle();  // the next turn: the slide-in starts just below the bottom edge
        EXPECT_FALSE(toast->isHidden());
        EXPECT_EQ(toast->phase(), QXNotificationView::Phase::SlidingIn);
        // presentationFrame() tells where the running animation is at this moment, whereas frame()
        // holds the value it is heading for.
        EXPECT_DOUBLE_EQ(toast->presentationFrame().origin.y, 480);
        EXPECT_DOUBLE_EQ(toast->frame().width(), 320);

        // Sliding takes 0.33 s each way, so a 3 s toast starts back at 0.33 + 3 = 3.33 s and is
        // gone at 3.66 s.
        advance(0.33);
        EXPECT_EQ(toast->phase(), QXNotificationView::Phase::Shown);
        EXPECT_NEAR(toast->presentationFrame().origin.y, 480 - height, 1e-6);

        advance(seconds - 0.01);  // 3.32 s: still up
        EXPECT_EQ(toast->phase(), QXNotificationView::Phase::Shown);
        advance(0.01);  // 3.33 s: starts back
        EXPECT_EQ(toast->phase(), QXNotificationView::Phase::SlidingOut);
        EXPECT_NEAR(toast->presentationFrame().origin.y, 480 - height, 1e-6);
        advance(0.165);
        // Halfway through the slide the toast has sunk by half its height: one 50 high goes from
        // 430 to 455.
        EXPECT_NEAR(toast->presentationFrame().origin.y, 480 - height / 2, 1e-3);
        EXPECT_EQ(toast->superview(), parent);
        advance(0.165);  // 3.66 s: gone
        EXPECT_EQ(toast->phase(), QXNotificationView::Phase::Removed);
        EXPECT_FALSE(toast->superview());
    }
}

TEST_F(QXNotificationViewTest, ACallersTargetSetAfterTheCallIsWhereTheToastStops) {
    auto toast = QXNotificationView::displaySuccessInView(parent, 2);
    // Has to happen before the next turn, when the slide-in sets off for the target.
    toast->setTargetY(300);
    toast->messageLabel()->setText("Saved");
    runUntilIdle();
    advance(0.33);
    EXPECT_DOUBLE_EQ(toast->frame().origin.y, 300);
    EXPECT_EQ(toast->messageLabel()->text(), "Saved");
}

TEST_F(QXNotificationViewTest, TwoToastsStackTheLaterInFront) {
    auto first = QXNotificationView::displayInView(parent, 1);
    auto second = QXNotificationView::displayInView(parent, 1);
    EXPECT_EQ(parent->subviews().back(), second);
    runUntilIdle();
    // For 1 s toasts the whole run is 0.33 + 1 + 0.33 = 1.66 s; both started on the same turn, so
    // both must have left the parent by now.
    advance(1.66);
    EXPECT_TRUE(parent->subviews().empty());
}

TEST_F(QXNotificationViewTest, NoParentGivesNoToast) {
    // With no view to attach to, the result is an empty pointer that a caller has to check before
    // using it.
    EXPECT_FALSE(QXNotificationView::displayErrorInView(nullptr, 3));
}

TEST_F(QXNotificationViewTest, PaletteHasTheFrameworkColours) {
    struct Case {
        const char* name;
        Color color;
        int r, g, b;
        double alpha;
    };
    const Case cases[] = {
        {"bar tint", QuarvoColors::varkoBarTintColor(), 77, 21, 112, 1},
        {"text", QuarvoColors::varkoTextColor(), 77, 21, 112, 1},
        {"issue cell", QuarvoColors::varkoIssueCellTintColor(), 77, 21, 112, 1},
        {"older look tint", QuarvoColors::varkoiOS6TintColor(), 50, 0, 75, 1},
        {"navigation bar", QuarvoColors::varkoNavigationBarTintColor(), 50, 0, 75, 1},
        {"success", QuarvoColors::varkoSuccessNotificationBackgroundColor(), 75, 155, 72, 1},
        {"error", QuarvoColors::varkoErrorNotificationBackgroundColor(), 243, 54, 54, 1},
        {"wait", QuarvoColors::varkoWaitBackgroundColor(), 0, 0, 0, 0.5},
        {"blue", QuarvoColors::varkoBlueColor(), 24, 110, 176, 1},
        {"orange", QuarvoColors::varkoOrangeColor(), 217, 64, 26, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared with a tolerance, because channels given from 0 to 255 may be held as
        // fractions.
        EXPECT_TRUE(c.color.nearlyEquals(Color::rgba255(c.r, c.g, c.b, c.alpha))) << c.color;
    }
    EXPECT_EQ(QuarvoColors::varkoBarTintColor(), QuarvoColors::varkoBarTintColor());
}

}  // namespace
