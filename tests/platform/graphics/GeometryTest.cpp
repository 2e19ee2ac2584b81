/*
 * Pins down the arithmetic of rectangles and affine transforms on small numbers that can be
 * checked by hand, with a tolerance where an inverse or a sine may round.
 */
#include "platform/graphics/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace platform;

namespace {

TEST(GeometryTest, RectEdgesFollowThePlatformIncludingNegativeSizes) {
    Rect r = Rect::make(10, 20, -4, 6);  // reaches left from x = 10
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.midY(), 23);
    EXPECT_EQ(r.width(), 4);
    EXPECT_TRUE(r.contains({6, 20}));
    EXPECT_FALSE(r.contains({10, 20}));  // maximum edge is outside
    EXPECT_TRUE(Rect::make(1, 1, 0, 5).isEmpty());
    EXPECT_FALSE(Rect::make(1, 1, 0, 5).contains({1, 1}));
}

TEST(GeometryTest, IntersectionUnionAndInsets) {
    Rect a = Rect::make(0, 0, 10, 10), b = Rect::make(5, 5, 10, 10), far = Rect::make(20, 20, 1, 1);
    EXPECT_EQ(a.intersection(b), Rect::make(5, 5, 5, 5));
    EXPECT_TRUE(a.intersection(far).isNull());
    EXPECT_FALSE(a.intersects(far));
    EXPECT_TRUE(a.intersects(b));
    EXPECT_EQ(a.unionWith(far), Rect::make(0, 0, 21, 21));
    // The null rectangle adds nothing to a union, so a union can be gathered starting from it.
    EXPECT_EQ(Rect::null().unionWith(b), b);
    EXPECT_EQ(a.insetBy(2, 3), Rect::make(2, 3, 6, 4));
    // Taking 6 from both sides of a width of 10 would leave -2, so the result is null, not a
    // rectangle of negative width.
    EXPECT_TRUE(a.insetBy(6, 0).isNull());
    EXPECT_EQ(a.offsetBy(1, -1), Rect::make(1, -1, 10, 10));
    // Insets run top, left, bottom, right: x = 2, y = 1, width 10 - 2 - 4 = 4, height 10 - 1 - 3 =
    // 6.
    EXPECT_EQ(a.inset({1, 2, 3, 4}), Rect::make(2, 1, 4, 6));
    EXPECT_EQ(Rect::make(0.5, 0.2, 1, 1).integral(), Rect::make(0, 0, 2, 2));
}

TEST(GeometryTest, TransformsConcatInThePlatformOrderAndInvert) {
    auto t = AffineTransform::scale(2, 3).concat(AffineTransform::translation(10, 0));  // scale first, then move
    EXPECT_EQ(t.apply(Point{1, 1}), (Point{12, 3}));
    auto back = t.invert().apply(Point{12, 3});
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    auto quarter = AffineTransform::rotation(std::numbers::pi / 2).apply(Point{1, 0});  // clockwise on screen
    EXPECT_NEAR(quarter.x, 0, 1e-12);
    EXPECT_NEAR(quarter.y, 1, 1e-12);
    // A scale by zero has no inverse, so it comes back unchanged.
    EXPECT_EQ(AffineTransform::scale(0, 0).invert(), AffineTransform::scale(0, 0));
    EXPECT_TRUE(AffineTransform::identity().isIdentity());
    // The call made last acts on the point first: x is 1 * 2 + 5 = 7, where moving first would
    // give 12.
    EXPECT_EQ(AffineTransform::identity().translatedBy(5, 0).scaledBy(2, 2).apply(Point{1, 1}), (Point{7, 2}));
    EXPECT_EQ(AffineTransform::scale(2, 2).apply(Rect::make(1, 1, 2, 2)), Rect::make(2, 2, 4, 4));
}

}  // namespace
