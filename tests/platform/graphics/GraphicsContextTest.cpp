#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <numbers>

#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

constexpr double kPi = std::numbers::pi;

class GraphicsContextTest : public testsupport::PlatformTest {
protected:
    // The colour at a point (in points) of an image drawn at scale `scale`.
    static Color at(const Image& image, double x, double y) {
        return image.pixelAt(static_cast<int>(x * image.scale()), static_cast<int>(y * image.scale()));
    }
};

// A 120 x 80 picture at scale 2: a horizontal gradient band on top, a green disc with a hard black shadow 20
// points down, and a blurred shadow under a small square.
std::shared_ptr<Image> drawSample() {
    auto context = GraphicsContext::create({120, 80}, false, 2);
    context->saveGState();
    context->clipToRect(Rect::make(0, 0, 120, 20));
    context->drawLinearGradient(Gradient::make({Color::redColor(), Color::blueColor()}), {10, 0}, {110, 0},
                                GradientDrawsBeforeStart | GradientDrawsAfterEnd);
    context->restoreGState();

    context->saveGState();
    context->setShadow({0, 20}, 0, Color::black());
    context->setFillColor(Color::greenColor());
    context->addArc({30, 40}, 10, 0, 2 * kPi, true);
    context->fillPath();
    context->restoreGState();

    context->saveGState();
    context->setShadow({0, 0}, 8, Color::black());
    context->setFillColor(Color::whiteColor());
    context->fillRect(Rect::make(80, 30, 20, 20));
    context->restoreGState();
    return context->makeImage();
}

TEST_F(GraphicsContextTest, DrawnImageSurvivesPngWithItsColours) {
    auto drawn = drawSample();
    ASSERT_TRUE(drawn);
    ASSERT_TRUE(drawn->writePng(home() / "sample.png"));
    auto decoded = Image::fromFile(home() / "sample.png");
    ASSERT_TRUE(decoded);
    auto image = decoded->withScale(2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 240);
    EXPECT_EQ(image->pixelHeight(), 160);

    // Gradient: padded red before its start, blue after its end, a mix half-way, nothing below the clip.
    EXPECT_TRUE(at(*image, 2, 10).nearlyEquals(Color::redColor())) << at(*image, 2, 10).description();
    EXPECT_TRUE(at(*image, 118, 10).nearlyEquals(Color::blueColor()));
    Color middle = at(*image, 60, 10);
    EXPECT_NEAR(middle.red, 0.5, 0.02);
    EXPECT_NEAR(middle.blue, 0.5, 0.02);
    EXPECT_EQ(at(*image, 2, 25), Color::clear());

    // The disc and its hard shadow 20 points below; nothing beside them.
    EXPECT_EQ(at(*image, 30, 40), Color::greenColor());
    EXPECT_EQ(at(*image, 30, 60), Color::black());
    EXPECT_EQ(at(*image, 30, 75), Color::clear());
    EXPECT_EQ(at(*image, 45, 40), Color::clear());

    // The blurred shadow: the square stays white, the shadow fades out beyond its edge.
    EXPECT_EQ(at(*image, 90, 40), Color::whiteColor());
    double near = at(*image, 101, 40).alpha, far = at(*image, 106, 40).alpha;
    EXPECT_GT(near, 0.2);
    EXPECT_LT(near, 0.8);
    EXPECT_GT(near, far);
    EXPECT_LT(at(*image, 115, 40).alpha, 0.02);
}

TEST_F(GraphicsContextTest, ArcDirectionPicksTheHalfThatIsFilled) {
    for (bool clockwise : {true, false}) {
        auto context = GraphicsContext::create({40, 40});
        context->setFillColor(Color::black());
        // From 0 to pi: clockwise on screen sweeps through the bottom half (y down).
        context->moveTo({20, 20});
        context->addArc({20, 20}, 15, 0, kPi, clockwise);
        context->closePath();
        context->fillPath();
        auto image = context->makeImage();
        EXPECT_EQ(image->pixelAt(20, 30).alpha, clockwise ? 1 : 0) << clockwise;
        EXPECT_EQ(image->pixelAt(20, 10).alpha, clockwise ? 0 : 1) << clockwise;
    }
}

TEST_F(GraphicsContextTest, StrokeWidthDashAndClip) {
    auto context = GraphicsContext::create({100, 20});
    context->setStrokeColor(Color::redColor());
    context->setLineWidth(4);
    context->setLineDash(0, {10, 10});
    context->moveTo({0, 10});
    context->lineTo({100, 10});
    context->strokePath();
    auto image = context->makeImage();
    EXPECT_EQ(image->pixelAt(5, 9), Color::redColor());    // first dash
    EXPECT_EQ(image->pixelAt(15, 9), Color::clear());      // gap
    EXPECT_EQ(image->pixelAt(5, 12), Color::clear());      // beyond the 4-point width
    EXPECT_TRUE(context->isPathEmpty());

    auto clipped = GraphicsContext::create({20, 20});
    clipped->addEllipseInRect(Rect::make(0, 0, 20, 20));
    clipped->clip();
    clipped->setFillColor(Color::blueColor());
    clipped->fillRect(Rect::make(0, 0, 20, 20));
    auto disc = clipped->makeImage();
    EXPECT_EQ(disc->pixelAt(10, 10), Color::blueColor());
    EXPECT_EQ(disc->pixelAt(0, 0), Color::clear());
}

TEST_F(GraphicsContextTest, TransparencyLayerTakesAlphaAsOnePicture) {
    // Two overlapping opaque squares at alpha 0.5: inside a layer the overlap is as light as the rest.
    for (bool layer : {true, false}) {
        auto context = GraphicsContext::create({30, 10});
        context->setAlpha(0.5);
        if (layer) context->beginTransparencyLayer();
        context->setFillColor(Color::black());
        context->fillRect(Rect::make(0, 0, 20, 10));
        context->fillRect(Rect::make(10, 0, 20, 10));
        if (layer) context->endTransparencyLayer();
        auto image = context->makeImage();
        EXPECT_NEAR(image->pixelAt(5, 5).alpha, 0.5, 0.01);
        EXPECT_NEAR(image->pixelAt(15, 5).alpha, layer ? 0.5 : 0.75, 0.01) << layer;
    }
}

TEST_F(GraphicsContextTest, RadialGradientWithoutExtendStopsAtTheEndCircle) {
    auto context = GraphicsContext::create({40, 40});
    Gradient gradient = Gradient::make({Color::whiteColor(), Color::black()});
    context->drawRadialGradient(gradient, {20, 20}, 0, {20, 20}, 10);
    auto image = context->makeImage();
    EXPECT_GT(image->pixelAt(20, 20).red, 0.9);
    EXPECT_LT(image->pixelAt(20, 28).red, 0.3);
    EXPECT_EQ(image->pixelAt(2, 2), Color::clear());

    auto padded = GraphicsContext::create({40, 40});
    padded->drawRadialGradient(gradient, {20, 20}, 0, {20, 20}, 10, GradientDrawsAfterEnd);
    EXPECT_EQ(padded->makeImage()->pixelAt(2, 2), Color::black());
}

TEST_F(GraphicsContextTest, ImagesAreScaledIntoTheirRectangleAndCapsStayUnstretched) {
    auto source = GraphicsContext::create({4, 4}, false, 2);  // 8 x 8 pixels
    source->setFillColor(Color::redColor());
    source->fillRect(Rect::make(0, 0, 4, 4));
    source->setFillColor(Color::blueColor());
    source->fillRect(Rect::make(1, 1, 2, 2));
    auto image = source->makeImage();
    ASSERT_EQ(image->size(), (Size{4, 4}));

    auto plain = GraphicsContext::create({40, 40});
    plain->drawImage(*image, Rect::make(0, 0, 40, 40));
    auto stretched = plain->makeImage();
    EXPECT_EQ(stretched->pixelAt(5, 20), Color::redColor());  // the 1-point border grew to 10
    EXPECT_EQ(stretched->pixelAt(15, 20), Color::blueColor());

    auto nine = GraphicsContext::create({40, 40});
    nine->drawImage(*image->resizableImage({1, 1, 1, 1}), Rect::make(0, 0, 40, 40));
    auto capped = nine->makeImage();
    EXPECT_EQ(capped->pixelAt(0, 20), Color::redColor());  // the cap stays 1 point wide
    EXPECT_EQ(capped->pixelAt(3, 20), Color::blueColor());
    EXPECT_EQ(capped->pixelAt(20, 20), Color::blueColor());
}

TEST_F(GraphicsContextTest, TextIsDrawnWhereItIsMeasured) {
    Font font = Font::named("HelveticaNeue", 14);
    const std::string text = "Your invoice of March is ready to view";
    auto context = GraphicsContext::create({200, 100}, true, 2);
    context->setFillColor(Color::whiteColor());
    context->fillRect(Rect::make(0, 0, 200, 100));
    Size drawn = context->drawText(text, Rect::make(10, 10, 150, 80), font, Color::black());
    Size measured = measureText(text, font, 150);
    EXPECT_EQ(drawn, measured);
    auto image = context->makeImage();
    EXPECT_EQ(image->pixelAt(0, 0).alpha, 1);

    // Ink lies inside the measured box and not below or right of it.
    auto inkIn = [&](Rect r) {
        for (int y = static_cast<int>(r.minY() * 2); y < static_cast<int>(r.maxY() * 2); ++y)
            for (int x = static_cast<int>(r.minX() * 2); x < static_cast<int>(r.maxX() * 2); ++x)
                if (image->pixelAt(x, y).red < 0.5) return true;
        return false;
    };
    EXPECT_TRUE(inkIn(Rect::make(10, 10, measured.width, measured.height)));
    EXPECT_FALSE(inkIn(Rect::make(10, 10 + measured.height + 1, 190, 100 - 11 - measured.height)));
    EXPECT_FALSE(inkIn(Rect::make(10 + measured.width + 1, 0, 200 - 11 - measured.width, 100)));

    // A rectangle one line high keeps one line, shortened.
    auto one = GraphicsContext::create({200, 40});
    Size single = one->drawText(text, Rect::make(0, 0, 100, font.lineHeight()), font, Color::black(),
                                TextAlignment::Left, LineBreakMode::TruncateTail);
    EXPECT_DOUBLE_EQ(single.height, font.lineHeight());
    EXPECT_LE(single.width, 100);
}

TEST_F(GraphicsContextTest, ImageContextStack) {
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    EXPECT_EQ(GraphicsContext::imageFromCurrentImageContext(), nullptr);
    GraphicsContext::beginImageContext({10, 5}, false, 2);
    GraphicsContext::beginImageContext({3, 3}, true, 1);
    EXPECT_EQ(GraphicsContext::current()->size(), (Size{3, 3}));
    auto opaque = GraphicsContext::imageFromCurrentImageContext();
    EXPECT_EQ(opaque->pixelAt(1, 1), Color::black());
    GraphicsContext::endImageContext();
    GraphicsContext::current()->setFillColor(Color::redColor());
    GraphicsContext::current()->fillRect(Rect::make(0, 0, 10, 5));
    auto image = GraphicsContext::imageFromCurrentImageContext();
    GraphicsContext::endImageContext();
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    EXPECT_EQ(image->size(), (Size{10, 5}));
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->pixelAt(19, 9), Color::redColor());
}

}  // namespace
