#include "platform/graphics/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace platform;

namespace {

void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(PathTest, ArcsEndWhereTheirAngleSays) {
    Path quarter;
    quarter.addArc({0, 0}, 10, 0, std::numbers::pi / 2, true);
    expectNear(quarter.currentPoint(), {0, 10});
    EXPECT_NEAR(quarter.bounds().maxX(), 10, 1e-9);

    // The same angles the other way round sweep three quarters, through the top.
    Path threeQuarters;
    threeQuarters.addArc({0, 0}, 10, 0, std::numbers::pi / 2, false);
    expectNear(threeQuarters.currentPoint(), {0, 10});
    threeQuarters.close();
    EXPECT_TRUE(threeQuarters.contains({0, -5}));
    EXPECT_FALSE(threeQuarters.contains({6.5, 6.5}));  // the quarter cut off by the closing chord

    // A whole turn or more is one full circle.
    Path circle;
    circle.addArc({0, 0}, 10, 0, 3 * std::numbers::pi, true);
    expectNear(circle.currentPoint(), {10, 0});
    EXPECT_TRUE(circle.contains({-9, 0}));
}

TEST(PathTest, ArcToPointRoundsTheCornerWithTangentEnds) {
    Path corner;
    corner.moveTo({0, 0});
    corner.addArcToPoint({10, 0}, {10, 10}, 4);
    expectNear(corner.currentPoint(), {10, 4});
    // The line reaches the arc's start where it leaves the first edge.
    ASSERT_GE(corner.elements().size(), 2u);
    EXPECT_EQ(corner.elements()[1].type, Path::ElementType::LineTo);
    expectNear(corner.elements()[1].points[0], {6, 0});

    Path straight;  // collinear points give a plain line
    straight.moveTo({0, 0});
    straight.addArcToPoint({5, 0}, {10, 0}, 3);
    expectNear(straight.currentPoint(), {5, 0});
}

TEST(PathTest, ShapesContainmentAndTransform) {
    Path rounded = Path::roundedRect(Rect::make(0, 0, 40, 20), 10);
    EXPECT_TRUE(rounded.contains({20, 10}));
    EXPECT_FALSE(rounded.contains({1, 1}));  // cut off by the corner
    EXPECT_NEAR(rounded.bounds().minX(), 0, 1e-9);
    EXPECT_NEAR(rounded.bounds().maxX(), 40, 1e-9);
    EXPECT_NEAR(rounded.bounds().maxY(), 20, 1e-9);

    Path ring = Path::ellipseInRect(Rect::make(0, 0, 20, 20));
    ring.append(Path::ellipseInRect(Rect::make(5, 5, 10, 10)));
    EXPECT_FALSE(ring.contains({10, 10}, FillRule::EvenOdd));
    EXPECT_TRUE(ring.contains({10, 10}, FillRule::Winding));
    EXPECT_TRUE(ring.contains({2.5, 10}, FillRule::EvenOdd));

    Path moved = Path::rect(Rect::make(0, 0, 2, 2)).transformed(AffineTransform::translation(10, 5));
    EXPECT_EQ(moved.bounds(), Rect::make(10, 5, 2, 2));
    EXPECT_TRUE(Path().bounds().isNull());
    EXPECT_FALSE(Path().contains({0, 0}));
}

}  // namespace
