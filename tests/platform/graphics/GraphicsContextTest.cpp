#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "tests/support/PlatformTest.h"
#include "tests/support/SameBitmaps.h"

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
    EXPECT_EQ(image->pixelAt(5, 9), Color::redColor());  // first dash
    EXPECT_EQ(image->pixelAt(15, 9), Color::clear());    // gap
    EXPECT_EQ(image->pixelAt(5, 12), Color::clear());    // beyond the 4-point width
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

// A layer's content for the cases below: a small card with a blurred shadow of its own, a label and a stroke.
void drawCard(GraphicsContext& context) {
    context.setFillColor(Color::rgba(0.2, 0.6, 0.3, 1));
    context.fillRect(Rect::make(30, 40, 50, 20));
    context.saveGState();
    context.setShadow({2, 3}, 6, Color::black());
    context.setFillColor(Color::whiteColor());
    context.fillEllipseInRect(Rect::make(36, 44, 10, 10));
    context.restoreGState();
    context.drawText("Card", Rect::make(50, 42, 28, 16), Font::systemFont(11), Color::black());
    context.setStrokeColor(Color::blueColor());
    context.setLineWidth(1.5);
    context.strokeRect(Rect::make(29.25, 39.25, 51.5, 21.5));
}

TEST_F(GraphicsContextTest, LayerAsLargeAsItsDrawingPaintsWhatAWholeLayerPaints) {
    // Each case draws a striped background, then the card in a layer with a shadow or an alpha, once in a
    // layer over the whole clip and once in one of the card's measured extent: the pictures are the same.
    struct Case {
        const char* what;
        double alpha;
        double shadowBlur;  // < 0: no shadow
        double rotation;
        bool roundedClip;  // a clip with partly covered pixels around the layer
    };
    const Case cases[] = {
        {"shadow", 1, 10, 0, false},   {"hard shadow", 1, 0, 0, false},
        {"alpha", 0.6, -1, 0, false},  {"alpha and shadow", 0.5, 8, 0, false},
        {"turned", 1, 10, 0.3, false}, {"under a rounded clip", 0.7, 6, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Image> pictures[2];
        for (int bounded = 0; bounded < 2; ++bounded) {
            auto context = GraphicsContext::create({120, 100}, false, 2);
            for (int stripe = 0; stripe < 10; ++stripe) {
                context->setFillColor(stripe % 2 ? Color::rgba(1, 0.9, 0.6, 1) : Color::rgba(0.3, 0.3, 0.8, 0.5));
                context->fillRect(Rect::make(0, stripe * 10, 120, 10));
            }
            context->saveGState();
            if (c.roundedClip) {
                context->addPath(Path::roundedRect(Rect::make(20.3, 30.3, 70, 40), 9));
                context->clip();
            }
            context->translate(60, 50);
            context->rotate(c.rotation);
            context->translate(-60, -50);
            if (c.shadowBlur >= 0) context->setShadow({0, 4}, c.shadowBlur, Color::white(0, 0.6));
            context->setAlpha(c.alpha);
            if (bounded) {
                Rect extent = context->extentOfDrawing(drawCard);
                EXPECT_FALSE(extent.isEmpty());
                context->beginTransparencyLayer(extent);
            } else {
                context->beginTransparencyLayer();
            }
            drawCard(*context);
            context->endTransparencyLayer();
            context->restoreGState();
            pictures[bounded] = context->makeImage();
        }
        EXPECT_TRUE(testsupport::sameBitmaps(*pictures[0], *pictures[1]));
    }
}

TEST_F(GraphicsContextTest, ScreenSizedLayerDrawnInBandsPaintsWhatOneLayerPaints) {
    // A screen-sized picture (several bands' worth of pixels) of cards, texts, strokes and shadows across the
    // bands' edges, with a shadow or alpha, drawn by drawAsLayer and in one whole layer: the very same pixels. The last
    // cases are ones that bands would change (a shadow moved by part of a pixel, a rounded clip): one layer again.
    struct Case {
        const char* what;
        double alpha;
        Size shadowOffset;
        double shadowBlur;  // < 0: no shadow
        double rotation;
        bool roundedClip;
    };
    const Case cases[] = {
        {"shadow", 1, {0, 3}, 6, -0.0, false},
        {"shadow to the left, hard", 1, {-4, 0}, 0, 0, false},
        {"alpha", 0.55, {}, -1, 0, false},
        {"alpha and shadow, turned", 0.8, {2, 5}, 10, 0.2, false},
        {"shadow moved by part of a pixel", 1, {0, 1.25}, 4, 0, false},
        {"under a rounded clip", 1, {0, 3}, 6, 0, true},
    };
    auto drawScreen = [](GraphicsContext& c) {
        c.setFillColor(Color::rgba(0.95, 0.95, 0.97, 1));
        c.fillRect(Rect::make(0, 20, 400, 580));  // nothing over the top 20 points
        for (int row = 0; row < 9; ++row) {
            for (int col = 0; col < 3; ++col) {
                Rect card = Rect::make(12 + col * 130, 30 + row * 63.3, 118, 55);
                c.setFillColor(Color::rgba(0.1 * col, 0.4, 0.1 * row, row % 3 == 0 ? 0.6 : 1));
                c.addPath(Path::roundedRect(card, 7));
                c.fillPath();
                c.drawText("Card " + std::to_string(row * 3 + col),
                           Rect::make(card.minX() + 6, card.minY() + 4, 100, 20), Font::systemFont(13),
                           Color::whiteColor());
            }
        }
        c.setStrokeColor(Color::redColor());
        c.setLineWidth(2.5);
        c.beginPath();
        c.moveTo({5, 25});
        c.lineTo({395, 590});
        c.strokePath();
        // Shadows inside the picture, across the bands' edges: a toast in a layer of its own, and a disc.
        c.saveGState();
        c.setShadow({0, 3}, 8, Color::white(0, 0.6));
        c.beginTransparencyLayer();
        c.setFillColor(Color::rgba(0.3, 0.6, 0.3, 1));
        c.addPath(Path::roundedRect(Rect::make(50, 215, 300, 60), 6));
        c.fillPath();
        c.drawText("The new account was added.", Rect::make(60, 230, 280, 30), Font::systemFont(15),
                   Color::whiteColor());
        c.endTransparencyLayer();
        c.setShadow({1, 2}, 4, Color::black());
        c.setFillColor(Color::whiteColor());
        c.fillEllipseInRect(Rect::make(180, 345, 30, 30));
        c.restoreGState();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Image> pictures[2];
        for (int banded = 0; banded < 2; ++banded) {
            auto context = GraphicsContext::create({400, 600}, false, 2);
            context->setDrawsLayersInBands(true);
            context->setFillColor(Color::rgba(0.2, 0.5, 0.9, 1));
            context->fillRect(Rect::make(0, 0, 400, 600));
            context->saveGState();
            if (c.roundedClip) {
                context->addPath(Path::roundedRect(Rect::make(3.3, 3.3, 390, 590), 20));
                context->clip();
            }
            context->translate(200, 300);
            context->rotate(c.rotation);
            context->translate(-200, -300);
            if (c.shadowBlur >= 0) context->setShadow(c.shadowOffset, c.shadowBlur, Color::white(0, 0.7));
            context->setAlpha(c.alpha);
            if (banded) {
                context->drawAsLayer(Rect::make(0, 0, 400, 600), drawScreen);
            } else {
                context->beginTransparencyLayer();
                drawScreen(*context);
                context->endTransparencyLayer();
            }
            context->restoreGState();
            pictures[banded] = context->takeImage();
        }
        EXPECT_TRUE(testsupport::sameBitmaps(*pictures[0], *pictures[1]));
    }
}

TEST_F(GraphicsContextTest, ExtentOfDrawingHoldsWhatIsPaintedAndPaintsNothing) {
    auto context = GraphicsContext::create({100, 100}, false, 2);
    context->translate(10, 20);
    EXPECT_TRUE(context->extentOfDrawing([](GraphicsContext&) {}).isEmpty());

    Rect square = context->extentOfDrawing([](GraphicsContext& c) {
        c.setFillColor(Color::redColor());
        c.fillRect(Rect::make(5, 5, 10, 10));
    });
    EXPECT_TRUE(square.containsRect(Rect::make(5, 5, 10, 10))) << square.description();
    EXPECT_TRUE(Rect::make(4, 4, 12, 12).containsRect(square)) << square.description();

    // A blurred shadow reaches beyond the shape, by its offset and blur.
    Rect shadowed = context->extentOfDrawing([](GraphicsContext& c) {
        c.setShadow({0, 10}, 4, Color::black());
        c.setFillColor(Color::redColor());
        c.fillRect(Rect::make(5, 5, 10, 10));
    });
    EXPECT_TRUE(shadowed.containsRect(Rect::make(5 - 6, 5, 10 + 12, 10 + 10 + 6))) << shadowed.description();

    // Nothing reached the bitmap, and the context's state is as it was.
    auto image = context->makeImage();
    for (int y = 0; y < image->pixelHeight(); y += 5)
        for (int x = 0; x < image->pixelWidth(); x += 5) ASSERT_EQ(image->pixelAt(x, y), Color::clear());
    EXPECT_EQ(context->ctm().tx, 10);
}

TEST_F(GraphicsContextTest, BoundedLayerLeavesOutWhatFallsOutsideItsRectangle) {
    auto context = GraphicsContext::create({40, 20});
    context->beginTransparencyLayer(Rect::make(0, 0, 20.5, 20));
    context->setFillColor(Color::black());
    context->fillRect(Rect::make(0, 0, 40, 20));
    context->endTransparencyLayer();
    auto image = context->makeImage();
    EXPECT_EQ(image->pixelAt(20, 10), Color::black());  // the rectangle widened to whole pixels
    EXPECT_EQ(image->pixelAt(21, 10), Color::clear());
    EXPECT_EQ(image->pixelAt(39, 10), Color::clear());
}

TEST_F(GraphicsContextTest, TakenImageKeepsTheBitmapAndLaterDrawingLeavesItAlone) {
    auto context = GraphicsContext::create({10, 10}, false, 2);
    context->setFillColor(Color::redColor());
    context->fillRect(Rect::make(0, 0, 5, 10));
    auto image = context->takeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 20);
    EXPECT_EQ(image->scale(), 2);
    context->setFillColor(Color::blueColor());
    context->fillRect(Rect::make(0, 0, 10, 10));
    EXPECT_EQ(image->pixelAt(2, 2), Color::redColor());
    EXPECT_EQ(image->pixelAt(15, 2), Color::clear());

    // An opaque context gives a copy, as makeImage does.
    auto opaque = GraphicsContext::create({4, 4}, true, 1);
    auto copy = opaque->takeImage();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->pixelAt(1, 1), Color::black());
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

// A picture of 37 x 23 pixels with a different colour in each pixel, some of them translucent.
std::shared_ptr<Image> patternImage() {
    auto image = Image::create(37, 23, 1);
    cairo_surface_t* surface = image->surface();
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            const uint32_t a = (x + y) % 5 == 0 ? 0x80 : 0xff;
            const uint32_t r = (x * 7) % 256 * a / 255, g = (y * 11) % 256 * a / 255, b = (x * y) % 256 * a / 255;
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = a << 24 | r << 16 | g << 8 | b;
        }
    cairo_surface_mark_dirty(surface);
    return image;
}

// The largest difference of one channel between two pictures of one size.
int largestChannelDifference(const Image& a, const Image& b) {
    int worst = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            Color p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            for (double d : {p.red * p.alpha - q.red * q.alpha, p.green * p.alpha - q.green * q.alpha,
                             p.blue * p.alpha - q.blue * q.alpha, p.alpha - q.alpha})
                worst = std::max(worst, static_cast<int>(std::lround(std::fabs(d) * 255)));
        }
    return worst;
}

TEST_F(GraphicsContextTest, KeptScaledImagesAreScaledOnceAndLookLikeScalingEachTime) {
    // Each case draws the picture scaled on a striped background: with kept copies twice (the second from the
    // copy the first made, or an earlier case), and without, against a reference drawn straight from the
    // picture's pixels. Without kept copies the pixels are the reference's; with them, within a step or two.
    struct Case {
        const char* what;
        Rect target;   // points, at scale 2
        double alpha;  // < 1: drawn through a layer of that alpha
        bool roundedClip;
    };
    const Case cases[] = {
        {"smaller", Rect::make(10, 10, 12, 7.5), 1, false},
        {"larger", Rect::make(3, 4, 80, 50), 1, false},
        {"larger, elsewhere", Rect::make(20.5, 30, 80, 50), 1, false},
        {"under a rounded clip", Rect::make(3, 4, 80, 50), 1, true},
        {"in a translucent layer", Rect::make(3, 4, 80, 50), 0.6, false},
        {"on parts of pixels (never kept)", Rect::make(3.3, 4.1, 80, 50), 1, false},
    };
    auto background = [](GraphicsContext& context) {
        for (int stripe = 0; stripe < 10; ++stripe) {
            context.setFillColor(stripe % 2 ? Color::rgba(1, 0.9, 0.6, 1) : Color::rgba(0.3, 0.3, 0.8, 0.5));
            context.fillRect(Rect::make(0, stripe * 10, 100, 10));
        }
    };
    auto clip = [](const Case& c, GraphicsContext& context) {
        if (!c.roundedClip) return;
        context.addPath(Path::roundedRect(Rect::make(8.3, 9.3, 60, 35), 9));
        context.clip();
    };
    auto image = patternImage();
    const size_t before = Image::scaledCacheBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Image> pictures[3];  // kept, kept again, not kept
        for (int i = 0; i < 3; ++i) {
            auto context = GraphicsContext::create({100, 100}, false, 2);
            context->setKeepsScaledImages(i < 2);
            background(*context);
            clip(c, *context);
            context->setAlpha(c.alpha);
            context->drawImage(*image, c.target);
            pictures[i] = context->makeImage();
        }
        EXPECT_TRUE(testsupport::sameBitmaps(*pictures[0], *pictures[1]));

        auto reference = GraphicsContext::create({100, 100}, false, 2);
        background(*reference);
        clip(c, *reference);
        cairo_t* cr = reference->cairo();
        if (c.alpha < 1) cairo_push_group(cr);
        cairo_save(cr);
        cairo_rectangle(cr, c.target.minX(), c.target.minY(), c.target.width(), c.target.height());
        cairo_clip(cr);
        cairo_translate(cr, c.target.minX(), c.target.minY());
        cairo_scale(cr, c.target.width() / 37, c.target.height() / 23);
        cairo_surface_t* part = cairo_surface_create_for_rectangle(image->surface(), 0, 0, 37, 23);
        cairo_set_source_surface(cr, part, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_surface_destroy(part);
        cairo_restore(cr);
        if (c.alpha < 1) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, c.alpha);
        }
        auto expected = reference->makeImage();
        EXPECT_TRUE(testsupport::sameBitmaps(*pictures[2], *expected));
        EXPECT_LE(largestChannelDifference(*pictures[0], *expected), 2);
    }
    // The copies go with the picture.
    EXPECT_GT(Image::scaledCacheBytes(), before);
    image.reset();
    EXPECT_EQ(Image::scaledCacheBytes(), before);
}

TEST_F(GraphicsContextTest, AShadowCastFromItsPathIsTheShadowOfTheFilledShapeAndMovesAsACopy) {
    // A card of its own shadow shape over stripes, drawn as a picture casting its shadow (a layer) and by casting
    // the shape's shadow, then the card over it; also moved by whole points (the kept shadow reused) and by part
    // of a pixel (moved within the pixel), and reaching below the bitmap's bottom.
    struct Case {
        const char* what;
        Point at;
        double blur;
        bool exact;  // on whole device pixels: the very same pixels; else within a step or two of a channel
    };
    const Case cases[] = {
        {"at rest", {20, 20}, 10, true},
        {"moved", {47, 22}, 10, true},
        {"hard", {20, 20}, 0, true},
        {"below the bottom", {20, 60}, 10, true},
        {"part of a pixel", {20.25, 20}, 10, false},
    };
    const Path shape = Path::rect(Rect::make(0, 0, 60, 50));
    auto card = [](GraphicsContext& context) {
        context.setFillColor(Color::rgba(0.95, 0.95, 1, 1));
        context.fillRect(Rect::make(0, 0, 60, 50));
        context.setFillColor(Color::rgba(0.8, 0.1, 0.1, 1));
        context.fillRect(Rect::make(10, 10, 20, 20));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Image> pictures[2];
        for (int fromPath = 0; fromPath < 2; ++fromPath) {
            auto context = GraphicsContext::create({140, 100}, false, 2);
            for (int stripe = 0; stripe < 10; ++stripe) {
                context->setFillColor(stripe % 2 ? Color::rgba(1, 0.9, 0.6, 1) : Color::rgba(0.3, 0.3, 0.8, 0.5));
                context->fillRect(Rect::make(0, stripe * 10, 140, 10));
            }
            context->translate(c.at.x, c.at.y);
            context->saveGState();
            context->setShadow({0, 3}, c.blur, Color::white(0, 0.5));
            if (fromPath) {
                EXPECT_TRUE(context->castShadowOfPath(shape));
                context->restoreGState();
                card(*context);
            } else {
                context->beginTransparencyLayer();
                card(*context);
                context->endTransparencyLayer();
                context->restoreGState();
            }
            pictures[fromPath] = context->makeImage();
        }
        if (c.exact) {
            EXPECT_TRUE(testsupport::sameBitmaps(*pictures[0], *pictures[1]));
        } else {
            EXPECT_LE(largestChannelDifference(*pictures[0], *pictures[1]), 4);
        }
    }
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
