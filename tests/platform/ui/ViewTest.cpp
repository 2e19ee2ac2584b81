/*
 * Exercises views and what hangs on them: subview order, geometry, hit testing, autoresizing,
 * deferred layout, animations, text fitting, appearance settings and object lifetimes. The tests
 * build small view trees, change them and compare the resulting state with exact values. Work that
 * waits for the run loop or the clock is driven by hand: runUntilIdle() performs pending turns and
 * advance() moves time by seconds, so deferred effects are checked both before and after such a
 * call. The last two tests concern teardown, where a recognizer or a controller's view outlives
 * the object it was attached to.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/TextMeasure.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class ViewTest : public testsupport::PlatformTest {};

TEST_F(ViewTest, SubviewOrderOperations) {
    auto parent = View::create();
    auto a = View::create(), b = View::create(), c = View::create();
    parent->addSubview(a);
    parent->addSubview(b);
    // Subviews are listed back to front, so index 0 puts c behind a and b, and bringing it to the
    // front moves it to the end of the list.
    parent->insertSubviewAtIndex(c, 0);
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{c, a, b}));
    parent->bringSubviewToFront(c.get());
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{a, b, c}));
    // c is already a child here, so it must be moved and not listed twice: {a, b, c} becomes {c,
    // a, b}.
    parent->insertSubviewBelow(c, a.get());
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{c, a, b}));
    auto other = View::create();
    other->addSubview(a);  // a view has one superview
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{c, b}));
    EXPECT_EQ(a->superview(), other);
    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
}

TEST_F(ViewTest, ConvertAndHitTestFollowBoundsOriginsAndTransforms) {
    auto window = Window::create();
    window->setHidden(false);
    auto container = View::create(Rect::make(10, 20, 200, 200));
    container->setBounds(Rect::make(0, 50, 200, 200));  // scrolled by 50
    auto child = View::create(Rect::make(5, 60, 40, 40));
    window->addSubview(container);
    container->addSubview(child);
    // The child's origin (5, 60) less the container's bounds origin (0, 50) is (5, 10); adding the
    // container's frame origin (10, 20) gives (15, 30). A null target means window coordinates.
    EXPECT_EQ(child->convertRectToView(child->bounds(), nullptr), Rect::make(15, 30, 40, 40));
    // In the window the child covers x 15 to 55 and y 30 to 70, so the point is inside it; the
    // container, reaching from (10, 20), is what lies behind.
    EXPECT_EQ(window->hitTest(Point{20, 40}, nullptr), child);
    child->setHidden(true);
    EXPECT_EQ(window->hitTest(Point{20, 40}, nullptr), container);
    // Shown again first, so that only the disabled interaction can explain the next miss.
    child->setHidden(false);
    child->setUserInteractionEnabled(false);
    EXPECT_EQ(window->hitTest(Point{20, 40}, nullptr), container);

    auto rotated = View::create(Rect::make(0, 0, 100, 50));
    rotated->setTransform(AffineTransform::rotation(M_PI / 2));
    // The frame is the box around the transformed bounds: a quarter turn makes 100 x 50 into 50 x
    // 100. The comparison needs a tolerance because the cosine of M_PI / 2 is not exactly zero in
    // floating point.
    Rect f = rotated->frame();
    EXPECT_NEAR(f.width(), 50, 1e-9);
    EXPECT_NEAR(f.height(), 100, 1e-9);
    rotated->setFrame(Rect::make(0, 0, 320, 568));
    EXPECT_NEAR(rotated->bounds().width(), 568, 1e-9) << "the bounds take the rotated size";
}

TEST_F(ViewTest, AutoresizingFollowsTheSuperviewsSize) {
    auto parent = View::create(Rect::make(0, 0, 320, 480));
    auto fill = View::create(Rect::make(10, 10, 300, 460));
    fill->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    auto bottom = View::create(Rect::make(0, 430, 320, 50));
    bottom->setAutoresizingMask(AutoresizingFlexibleTopMargin | AutoresizingFlexibleWidth);
    auto fixed = View::create(Rect::make(5, 5, 20, 20));
    parent->addSubview(fill);
    parent->addSubview(bottom);
    parent->addSubview(fixed);
    // The parent grows by 88 in height only. The flexible height takes it (460 + 88 = 548), the
    // flexible top margin moves the bottom view down (430 + 88 = 518) at its own height, and the
    // view without a mask stays put.
    parent->setFrame(Rect::make(0, 0, 320, 568));
    EXPECT_EQ(fill->frame(), Rect::make(10, 10, 300, 548));
    EXPECT_EQ(bottom->frame(), Rect::make(0, 518, 320, 50));
    EXPECT_EQ(fixed->frame(), Rect::make(5, 5, 20, 20));
}

// Counts layout passes, so that a test can tell one merged pass from two.
class CountingView : public View {
public:
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

TEST_F(ViewTest, SetNeedsLayoutRunsOneLayoutAtTheNextTurn) {
    auto view = std::make_shared<CountingView>();
    // Runs any layout still pending from creation and then zeroes the count, so that only the two
    // requests below are measured.
    view->layoutIfNeeded();
    view->layouts = 0;
    view->setNeedsLayout();
    view->setNeedsLayout();
    EXPECT_EQ(view->layouts, 0);
    runUntilIdle();
    EXPECT_EQ(view->layouts, 1);
}

TEST_F(ViewTest, FrameAnimationShowsFinalValueAtOnceAndCompletesOnceAfterItsDuration) {
    auto view = View::create(Rect::make(0, 0, 10, 10));
    int completions = 0;
    View::animate(
        0.33, [&] { view->setFrame(Rect::make(0, 100, 10, 10)); },
        [&](bool finished) {
            EXPECT_TRUE(finished);
            ++completions;
        });
    // The frame reads as the final value straight after the call, before any time has passed; only
    // the completion waits.
    EXPECT_EQ(view->frame(), Rect::make(0, 100, 10, 10));
    runUntilIdle();
    // Stops just short of the 0.33 seconds, so a completion that came early would be caught; the
    // next step reaches the end.
    advance(0.32);
    EXPECT_EQ(completions, 0);
    advance(0.01);
    EXPECT_EQ(completions, 1);
    advance(5);
    EXPECT_EQ(completions, 1);
}

TEST_F(ViewTest, CompletionsRunInOrderAndDelayCounts) {
    std::vector<std::string> order;
    // Delay and duration add up to 0.5 seconds, so this one ends last although 0.2 is shorter than
    // 0.25. The three are started in the reverse of the expected order, so running completions in
    // starting order would fail.
    View::animate(0.2, 0.3, AnimationOptionNone, {}, [&](bool) { order.push_back("delayed"); });
    View::animate(0.25, {}, [&](bool) { order.push_back("first"); });
    View::animate(0, {}, [&](bool) { order.push_back("zero"); });
    EXPECT_TRUE(order.empty()) << "even a zero-length animation completes later";
    advance(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"zero", "first", "delayed"}));
}

TEST_F(ViewTest, KeyFrameAnimationStaysWhenToldAndReportsItsEnd) {
    auto view = View::create();
    LayerAnimation pop;
    pop.keyPath = "transform";
    pop.transforms = {AffineTransform::scale(0, 0), AffineTransform::scale(1.1, 1.1), AffineTransform::identity()};
    pop.keyTimes = {0, 0.5, 1};
    pop.duration = 0.4;
    // Keeps the animation on the layer after its end. The fade leaves this setting at its default
    // and is gone once its 0.25 seconds are over.
    pop.removedOnCompletion = false;
    bool stopped = false;
    pop.didStop = [&](bool finished) { stopped = finished; };
    view->layer().addAnimation(pop, "popup");
    LayerAnimation fade;
    fade.keyPath = "opacity";
    fade.duration = 0.25;
    view->layer().addAnimation(fade, "fade");
    advance(0.3);
    EXPECT_EQ(view->layer().animationForKey("fade"), nullptr);
    EXPECT_FALSE(stopped);
    // Brings the clock to 0.41, past the 0.4 of the pop. The flag copies the finished argument, so
    // it also shows that the animation ran to its end and was not cut off.
    advance(0.11);
    EXPECT_TRUE(stopped);
    ASSERT_NE(view->layer().animationForKey("popup"), nullptr);
    EXPECT_EQ(view->layer().animationForKey("popup")->transforms.size(), 3u);
}

TEST_F(ViewTest, TextFittedToWidthIsItsLineCountTimesTheLineHeight) {
    const std::string text =
        "Your data package renews on the first day of every month; unused data does not carry over to the next period.";
    Font font = Font::named("HelveticaNeue", 14);
    auto label = Label::create(Rect::make(0, 0, 296, 0));
    label->setFont(font);
    // Zero means no limit on the lines; likewise the zero height passed to sizeThatFits does not
    // cap the result.
    label->setNumberOfLines(0);
    label->setText(text);
    Size fitted = label->sizeThatFits(Size{296, 0});
    int lines = lineCount(text, font, 296);
    EXPECT_GT(lines, 1);
    EXPECT_NEAR(fitted.height, lines * font.lineHeight(), 0.5);
    EXPECT_LE(fitted.width, 296);
    // Fits within the label's present width of 296, hence the same size as measuring the text at
    // that width.
    label->sizeToFit();
    EXPECT_EQ(label->bounds().size, measureText(text, font, 296, 0, LineBreakMode::TruncateTail));

    auto oneLine = Label::create("One line only");
    oneLine->setFont(font);
    oneLine->sizeToFit();
    EXPECT_NEAR(oneLine->bounds().width(), singleLineWidth("One line only", font), 1e-9);
}

TEST_F(ViewTest, AppearanceAppliesToViewsEnteringAWindowLaterRegistrationsWin) {
    Appearance::shared()->set<NavigationBar>([](NavigationBar& bar) { bar.setBarTintColor(Color::blueColor()); });
    Appearance::shared()->set<NavigationBar>([](NavigationBar& bar) { bar.setBarStyle(BarStyle::Black); });
    Appearance::shared()->set<NavigationBar>([](NavigationBar& bar) { bar.setBarTintColor(Color::redColor()); });
    auto bar = NavigationBar::create();
    // Creating the bar applies nothing; the settings run when it enters a window. They run in
    // registration order, so red overwrites blue while the style set between them remains.
    EXPECT_FALSE(bar->barTintColor());
    auto window = Window::create();
    window->addSubview(bar);
    EXPECT_EQ(bar->barTintColor(), Color::redColor());
    EXPECT_EQ(bar->barStyle(), BarStyle::Black);
    bar->setBarTintColor(Color::greenColor());
    bar->removeFromSuperview();
    window->addSubview(bar);
    EXPECT_EQ(bar->barTintColor(), Color::greenColor()) << "applied once, the instance's own setting stays";
}

// The settings that apply to a class are found once and kept: they must still be exactly the ones a test of
// every setting would pick, in registration order, also after settings are added and for a class seen before.
TEST_F(ViewTest, AppearanceKeptPerClassFollowsLaterSettings) {
    auto appearance = Appearance::shared();
    std::vector<std::string> applied;
    // The settings sit in the shared Appearance and capture this test's locals by reference, so
    // they must not run after it returns; clear() at the end drops them.
    appearance->set<View>([&](View&) { applied.push_back("view"); });
    appearance->set<Label>([&](Label&) { applied.push_back("label"); });
    appearance->set<NavigationBar>([&](NavigationBar&) { applied.push_back("bar"); });
    auto window = Window::create();
    // Returns a copy of the names recorded while this one view entered the window, so a later call
    // does not change an earlier result.
    auto enter = [&](const std::shared_ptr<View>& view) {
        applied.clear();
        window->addSubview(view);
        return applied;
    };
    // A setting for a base class applies to derived objects too. "view" comes first because it was
    // registered first.
    EXPECT_EQ(enter(Label::create("a")), (std::vector<std::string>{"view", "label"}));
    EXPECT_EQ(enter(Label::create("b")), (std::vector<std::string>{"view", "label"})) << "the kept answer";
    EXPECT_EQ(enter(View::create()), (std::vector<std::string>{"view"}));
    EXPECT_EQ(enter(NavigationBar::create()), (std::vector<std::string>{"view", "bar"}));

    // A setter that adds a setting: the pass in progress runs as it started, the next object gets the new one.
    appearance->set<Label>([&](Label&) {
        applied.push_back("label 2");
        // Registers one more setting each time a Label enters, so the list grows with each label.
        appearance->set<Label>([&](Label&) { applied.push_back("label 3"); });
    });
    EXPECT_EQ(enter(Label::create("c")), (std::vector<std::string>{"view", "label", "label 2"}));
    // One "label 3" runs here, the one registered while "c" entered. The one that "d" itself adds
    // would wait for the next label.
    EXPECT_EQ(enter(Label::create("d")), (std::vector<std::string>{"view", "label", "label 2", "label 3"}));
    EXPECT_EQ(enter(View::create()), (std::vector<std::string>{"view"}));

    appearance->clear();
    EXPECT_TRUE(enter(Label::create("e")).empty());
}

}  // namespace

TEST_F(ViewTest, ARecognizerOutlivingItsViewNoLongerPointsAtIt) {
    auto tap = TapGestureRecognizer::create({}, [](GestureRecognizer&) {});
    {
        // The inner scope holds the only strong reference, so the view dies at its closing brace
        // while the recognizer lives on.
        auto view = View::create(Rect::make(0, 0, 10, 10));
        view->addGestureRecognizer(tap);
        EXPECT_EQ(tap->viewPointer(), view.get());
    }
    EXPECT_EQ(tap->viewPointer(), nullptr);
    EXPECT_EQ(tap->view(), nullptr);
}

namespace {

// A controller that takes a view of its own out of the window when it goes, as a pop-over's controller does.
class TakesItsViewAlong : public ViewController {
public:
    // Runs wherever the last reference to the controller is dropped, which may be in the middle of
    // the window's own destruction. The check covers a controller that was never given a view.
    ~TakesItsViewAlong() override {
        if (shown) shown->removeFromSuperview();
    }
    // A strong reference: the view is still alive in the destructor even if the window has let go
    // of its subviews.
    std::shared_ptr<View> shown;
};

}  // namespace

// The window torn down with such a controller at its root: the view leaves a window that is no longer there, and
// nothing throws (the application ended with the accounts pop-over open).
TEST_F(ViewTest, AViewTakenOutOfAWindowBeingTornDownFindsNoWindow) {
    auto window = Window::create(Rect::make(0, 0, 320, 568));
    auto root = std::make_shared<TakesItsViewAlong>();
    window->setRootViewController(root);
    root->shown = View::create(Rect::make(0, 0, 10, 10));
    window->addSubview(root->shown);
    EXPECT_EQ(root->shown->window(), window);
    // Leaves the window holding the controller, so that the reset below destroys the controller,
    // and runs its destructor, as part of the window's teardown.
    root.reset();
    EXPECT_NO_THROW(window.reset());
}
