/*
 * Checks two progress widgets by moving the test clock by hand and by rendering them to an image
 * and sampling pixels. The clock shows how a value, an angle and a completion callback develop
 * over time, while the sampled points tell arc, track and background apart. Drawn colours are
 * compared through a tolerance, since rendering may blend or round them.
 */
#include <cmath>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Renderer.h"
#include "platform/widgets/CircularProgressLabel.h"
#include "platform/widgets/IndefiniteProgressRing.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

using ProgressWidgetsTest = testsupport::PlatformTest;

// Each channel may be off by less than 0.05, about 12 steps of 255.
bool nearColor(const Color& a, const Color& b) {
    return std::fabs(a.red - b.red) < 0.05 && std::fabs(a.green - b.green) < 0.05 &&
           std::fabs(a.blue - b.blue) < 0.05 && std::fabs(a.alpha - b.alpha) < 0.05;
}

TEST_F(ProgressWidgetsTest, LinearProgressMovesOnTheClockAfterItsDelay) {
    auto label = CircularProgressLabel::create(Rect::make(0, 0, 100, 100));
    std::vector<bool> ends;
    // After the 0.5 second delay the value climbs evenly for 0.5 seconds, so at 0.75 seconds it is
    // halfway to 0.8, which is 0.4.
    label->setProgressLinear(0.8, 0.5, 0.5, [&](bool finished) { ends.push_back(finished); });
    EXPECT_DOUBLE_EQ(label->progress(), 0);
    advance(0.5);
    EXPECT_DOUBLE_EQ(label->progress(), 0);
    advance(0.25);
    EXPECT_NEAR(label->progress(), 0.4, 1e-9);
    EXPECT_TRUE(ends.empty());
    advance(0.25);
    EXPECT_DOUBLE_EQ(label->progress(), 0.8);
    EXPECT_EQ(ends, (std::vector<bool>{true}));
    EXPECT_FALSE(label->isAnimating());

    // Setting at once ends a running animation, which is told it did not finish.
    label->setProgressLinear(0.2, 1, 0, [&](bool finished) { ends.push_back(finished); });
    // The value is clamped to 1, and the interrupted callback has already run when the call
    // returns.
    label->setProgress(1.5);
    EXPECT_DOUBLE_EQ(label->progress(), 1);
    EXPECT_EQ(ends, (std::vector<bool>{true, false}));
    // Two seconds outlast the interrupted one-second animation, so a second completion from it
    // would show up here.
    advance(2);
    EXPECT_EQ(ends.size(), 2u);
}

TEST_F(ProgressWidgetsTest, TheRingIsDrawnFromTheStartDegreeBehindTheText) {
    auto label = CircularProgressLabel::create(Rect::make(0, 0, 100, 100));
    label->setBackgroundColor(Color::whiteColor());
    label->setTrackWidth(10);
    label->setProgressWidth(10);
    label->setTrackColor(Color::gray());
    label->setProgressColor(Color::redColor());
    label->setProgress(0.25);  // 0 to 90 degrees: the top-right quarter
    auto image = Renderer::imageOfView(*label, 1);
    // From the centre (50, 50) this point is 45 right and 10 down: about 102 degrees clockwise
    // from the top and 46 out, inside the ring band of 40 to 50.
    EXPECT_TRUE(nearColor(image->pixelAt(95, 60), Color::gray()));      // just past 90 degrees: track only
    EXPECT_TRUE(nearColor(image->pixelAt(80, 20), Color::redColor()));  // about 45 degrees
    EXPECT_TRUE(nearColor(image->pixelAt(5, 50), Color::gray()));       // 270 degrees: track only
    EXPECT_TRUE(nearColor(image->pixelAt(50, 50), Color::whiteColor()));

    label->setStartDegree(180);
    label->setEndDegree(360);
    // Full progress ends at the end degree: 180 + 1 * (360 - 180) = 360.
    label->setProgress(1);
    EXPECT_DOUBLE_EQ(label->progressEndDegree(), 360);
}

TEST_F(ProgressWidgetsTest, RingsTakeTheKitsDefaultLookAndTurnWithTheClock) {
    IndefiniteProgressRing::Look look;
    look.backgroundColor = Color::clear();
    look.foregroundColor = Color::rgba255(102, 0, 153);
    look.thickness = 15;
    // The default belongs to the class, so it is set before the ring is created; the ring is given
    // no thickness or colour of its own.
    IndefiniteProgressRing::setDefaultLook(look);
    auto ring = IndefiniteProgressRing::create(Rect::make(0, 0, 200, 200), 80);
    EXPECT_EQ(ring->thickness(), 15);
    EXPECT_EQ(ring->foregroundColor(), Color::rgba255(102, 0, 153));
    ring->startAnimating();
    advance(0.25);
    // A quarter turn in a quarter second, so a full turn takes one second.
    EXPECT_NEAR(ring->currentAngle(), M_PI / 2, 1e-6);
    // Stopping puts the angle back to 0, which lets the picture below be sampled at known places.
    ring->stopAnimating();
    EXPECT_EQ(ring->currentAngle(), 0);
    // The arc covers three quarters from the top: the stroke (radius 72.5 .. 80 wide 15) at the top is purple.
    auto image = Renderer::imageOfView(*ring, 1);
    // This point is 72 above the centre (100, 100), between the stroke's edges at 65 and 80.
    EXPECT_TRUE(nearColor(image->pixelAt(100, 28), Color::rgba255(102, 0, 153)));
    EXPECT_TRUE(nearColor(image->pixelAt(100, 100), Color::clear()));
}

}  // namespace
