/*
 * Checks how the animator shows values on their way while the views' own properties already hold
 * the final ones. Animations start from an animation block, an animated scroll or a layer's key
 * frames; advance() moves the time on, and valuesOf() then gives what would be seen at that
 * moment. The animator keeps nothing until setEnabled(true), so tests that expect movement call it
 * first. The last test confirms in rendered pixels that the renderer draws these in-between
 * values.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/ui/Layer.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class PresentationAnimatorTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        // The base class has to set up first, as the shared animator is fetched from the state it
        // leaves; a pointer taken earlier could belong to another instance.
        PlatformTest::SetUp();
        animator = PresentationAnimator::shared();  // the instance of this test's clean state
    }
    std::shared_ptr<PresentationAnimator> animator;
};

TEST_F(PresentationAnimatorTest, TimingCurvesRunFromZeroToOneTheirOwnWay) {
    struct Case {
        TimingCurve curve;
        // Both bounds are inclusive, so the linear case with 0.25 twice demands exactly that
        // value.
        double t, low, high;
    };
    const Case cases[] = {
        {TimingCurve::Linear, 0.25, 0.25, 0.25},  {TimingCurve::EaseInOut, 0.5, 0.4999, 0.5001},  // symmetric
        {TimingCurve::EaseInOut, 0.1, 0.0, 0.05},                                                 // slow start
        {TimingCurve::EaseIn, 0.5, 0.25, 0.35},                                                   // behind the clock
        {TimingCurve::EaseOut, 0.5, 0.65, 0.75},                                                  // ahead of it
    };
    for (const auto& c : cases) {
        double p = PresentationAnimator::curveProgress(c.curve, c.t);
        EXPECT_GE(p, c.low) << int(c.curve) << " at " << c.t;
        EXPECT_LE(p, c.high) << int(c.curve) << " at " << c.t;
    }
    // Every curve starts at exactly 0; the end is compared with a tolerance. A time of 2 must give
    // the same as 1, so a late tick cannot overshoot the target.
    for (auto curve : {TimingCurve::Linear, TimingCurve::EaseIn, TimingCurve::EaseOut, TimingCurve::EaseInOut}) {
        EXPECT_EQ(PresentationAnimator::curveProgress(curve, 0), 0);
        EXPECT_NEAR(PresentationAnimator::curveProgress(curve, 1), 1, 1e-6);
        EXPECT_NEAR(PresentationAnimator::curveProgress(curve, 2), 1, 1e-6) << "clamped past the end";
    }
    // Ease-out is ease-in turned round.
    for (double t : {0.1, 0.3, 0.7})
        EXPECT_NEAR(PresentationAnimator::curveProgress(TimingCurve::EaseOut, t),
                    1 - PresentationAnimator::curveProgress(TimingCurve::EaseIn, 1 - t), 1e-6);
    // The curve has to be found among other option flags. With no flag at all it is ease-in-out,
    // not linear.
    EXPECT_EQ(PresentationAnimator::curveOfOptions(AnimationOptionCurveLinear | AnimationOptionAllowUserInteraction),
              TimingCurve::Linear);
    EXPECT_EQ(PresentationAnimator::curveOfOptions(AnimationOptionNone), TimingCurve::EaseInOut);
}

TEST_F(PresentationAnimatorTest, AShownBlockAnimationMovesThePictureAlongItsCurveWhileTheModelIsFinalAtOnce) {
    animator->setEnabled(true);
    auto window = Window::create();
    auto view = View::create(Rect::make(0, 0, 100, 100));
    // The view is in the window before the block runs; a block's change to a view outside any
    // window is not animated, as a later test shows.
    window->addSubview(view);
    bool completed = false;
    View::animate(
        0.4, 0, AnimationOptionCurveLinear,
        [&] {
            view->setFrame(Rect::make(100, 0, 100, 100));
            view->setAlpha(0.5);
        },
        [&](bool) { completed = true; });
    EXPECT_EQ(view->frame().origin.x, 100) << "the model has its final value at once";
    EXPECT_TRUE(animator->isAnimating());
    // No time has passed, so the centre still shows its old 50, although the model's is already
    // 150.
    EXPECT_EQ(animator->valuesOf(*view).center.x, 50);
    advance(0.1);
    // A quarter of 0.4 seconds has passed: 50 + 100 / 4 = 75, and alpha 1 - 0.5 / 4 = 0.875.
    EXPECT_NEAR(animator->valuesOf(*view).center.x, 75, 1e-3);
    EXPECT_NEAR(animator->valuesOf(*view).alpha, 0.875, 1e-5);
    // A change without animation meanwhile: the part still to go (three quarters of -100) rides on the new value.
    view->setCenter(Point{300, 50});
    // The animation is kept as an offset from the model that shrinks to zero, not as fixed end
    // points. A quarter in, the offset is -75, so the new centre 300 shows as 225 without a jump
    // to the target.
    EXPECT_NEAR(animator->valuesOf(*view).center.x, 225, 1e-3);
    // Brings the total to 0.41 seconds, just past the duration, so the end does not hinge on
    // rounding in the sum.
    advance(0.31);
    EXPECT_TRUE(completed);
    EXPECT_FALSE(animator->isAnimating());
    EXPECT_EQ(animator->valuesOf(*view).center.x, 300);
    EXPECT_EQ(animator->valuesOf(*view).alpha, 0.5);
}

TEST_F(PresentationAnimatorTest, HeadlessTheModelIsDrawnAndNothingIsKept) {
    auto view = View::create(Rect::make(0, 0, 100, 100));
    View::animate(0.4, [&] { view->setFrame(Rect::make(100, 0, 100, 100)); });
    EXPECT_FALSE(animator->isAnimating());
    // The animator is off here, so the values are the model's: the centre of a frame from 100 to
    // 200.
    EXPECT_EQ(animator->valuesOf(*view).center.x, 150);
    // Switched on later, and a block run without animations: nothing moves either.
    animator->setEnabled(true);
    View::performWithoutAnimation([&] { View::animate(0.4, [&] { view->setFrame(Rect::make(0, 0, 100, 100)); }); });
    EXPECT_FALSE(animator->isAnimating());
}

TEST_F(PresentationAnimatorTest, ScrollsAndLayerKeyFramesAnimateAndViewsMadeInsideABlockJustAppear) {
    animator->setEnabled(true);
    auto scroller = ScrollView::create(Rect::make(0, 0, 100, 100));
    scroller->setContentSize(Size{100, 1000});
    scroller->setContentOffset(Point{0, 300}, true);
    // The model's offset is final at once here too; the movement shows in the origin of the
    // presented bounds.
    EXPECT_EQ(scroller->contentOffset().y, 300);
    // Half the duration is where the symmetric curve stands at one half, so 300 shows as 150.
    advance(ScrollView::scrollAnimationDuration / 2);
    EXPECT_NEAR(animator->valuesOf(*scroller).bounds.origin.y, 150, 1e-2) << "half way on the ease-in-out curve";

    auto faded = View::create(Rect::make(0, 0, 10, 10));
    LayerAnimation fade;
    fade.keyPath = "opacity";
    fade.values = {0, 1};
    fade.duration = 1;
    faded->layer().addAnimation(std::move(fade), "fade");
    advance(0.25);
    // The key frames run evenly from 0 to 1 over one second, so 0.25 seconds give 0.25. The view's
    // own alpha was never set.
    EXPECT_NEAR(animator->valuesOf(*faded).alpha, 0.25, 1e-5);

    auto window = Window::create();
    // One view is born inside the block, the other exists before it but never joins a window.
    // Neither has an earlier appearance to move from.
    std::shared_ptr<View> made, away = View::create(Rect::make(0, 0, 10, 10));
    View::animate(0.3, [&] {
        made = View::create(Rect::make(0, 0, 10, 10));
        made->setAlpha(0.2);
        window->addSubview(made);
        away->setAlpha(0.2);
    });
    // Read without advancing the time: an animated change would still show the old alpha of 1
    // here.
    EXPECT_EQ(animator->valuesOf(*made).alpha, 0.2);
    EXPECT_EQ(animator->valuesOf(*away).alpha, 0.2);
}

TEST_F(PresentationAnimatorTest, TheRendererDrawsThePresentationWhileShown) {
    animator->setEnabled(true);
    auto window = Window::create(Rect::make(0, 0, 40, 10));
    auto root = View::create(Rect::make(0, 0, 40, 10));
    window->addSubview(root);
    root->setBackgroundColor(Color::whiteColor());
    auto box = View::create(Rect::make(0, 0, 10, 10));
    box->setBackgroundColor(Color::black());
    root->addSubview(box);
    // The box travels from x 0 to 30 in one second. Half way it covers 15 to 25, at the end 30 to
    // 40, so pixels 20 and 35 tell the two states apart.
    View::animate(1, 0, AnimationOptionCurveLinear, [&] { box->setFrame(Rect::make(30, 0, 10, 10)); });
    advance(0.5);
    auto blackAt = [](const Image& image, int x) {
        cairo_surface_t* s = image.surface();
        cairo_surface_flush(s);
        // Samples row 5, the middle of the ten. The top byte is masked off below, since it holds
        // no colour.
        uint32_t pixel = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                           5 * cairo_image_surface_get_stride(s))[x];
        return (pixel & 0xffffff) == 0;
    };
    auto middle = Renderer::imageOfView(*root, 1);
    EXPECT_TRUE(blackAt(*middle, 20));
    // The model already has the box at 30 to 40, so a black pixel here would mean the model was
    // drawn.
    EXPECT_FALSE(blackAt(*middle, 35));
    // Goes past the full second, after which the picture must agree with the model.
    advance(0.51);
    auto end = Renderer::imageOfView(*root, 1);
    EXPECT_FALSE(blackAt(*end, 20));
    EXPECT_TRUE(blackAt(*end, 35));
}

}  // namespace
