/*
 * Draws small view trees, and once a whole window, into pictures and checks single pixels or the
 * extent of drawn ink against the frames that laid them out. The pixel readers `at` and
 * `inkBounds` work in points and convert through the picture's own scale, so expected positions
 * can be written in view coordinates. Two custom views record what the renderer did to them: one
 * the context and rectangle it got, the other whether it was drawn at all. Other tests compare two
 * renderings of the same tree, such as one drawn in bands and one drawn whole. The flow is to
 * build the tree, let layout finish where frames depend on it, render, then probe.
 */
#include "platform/ui/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <cairo.h>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/SameBitmaps.h"

using namespace platform;

namespace {

// Compares the four channels separately, alpha included, so a transparent pixel does not pass for
// an opaque one of the same colour. The default tolerance of 0.06 is about 15 steps of 255, enough
// for rounding and blending.
bool near(const Color& a, const Color& b, double tolerance = 0.06) {
    return std::fabs(a.red - b.red) <= tolerance && std::fabs(a.green - b.green) <= tolerance &&
           std::fabs(a.blue - b.blue) <= tolerance && std::fabs(a.alpha - b.alpha) <= tolerance;
}

// The colour at a point (in points) of a picture.
Color at(const Image& image, double x, double y) {
    // Truncates to the pixel that holds the point: x 10.5 reads pixel 10 at scale 1 and pixel 21
    // at scale 2. Nothing here checks the range, so the point has to lie inside the picture.
    return image.pixelAt(int(x * image.scale()), int(y * image.scale()));
}

// The bounding box, in points, of the pixels inside `area` that `ink` accepts; null when there are none.
Rect inkBounds(const Image& image, Rect area, const std::function<bool(const Color&)>& ink) {
    double s = image.scale();
    // Rounds the area outwards to whole pixels, so a pixel the area only partly touches is
    // searched too. The end values x1 and y1 are exclusive.
    int x0 = int(std::floor(area.minX() * s)), x1 = int(std::ceil(area.maxX() * s));
    int y0 = int(std::floor(area.minY() * s)), y1 = int(std::ceil(area.maxY() * s));
    // The minimums start high and the maximums at -1, so the first hit sets all four. A maxX still
    // at -1 after the loop means nothing was hit, which relies on the area not starting left of
    // the picture.
    int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (ink(image.pixelAt(x, y))) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    if (maxX < 0) return Rect::null();
    // The maximums name the last pixel hit, hence the + 1. A single hit at pixel 10 of a picture
    // at scale 2 gives an origin of 5 and a width of 0.5 points.
    return Rect::make(minX / s, minY / s, (maxX + 1 - minX) / s, (maxY + 1 - minY) / s);
}

bool dark(const Color& c) { return c.alpha > 0.5 && c.red < 0.45 && c.green < 0.45 && c.blue < 0.45; }
// The high threshold drops the blended pixels at a glyph's edge, so the box found may be slightly
// smaller than the glyphs but does not take in the coloured background.
bool whiteInk(const Color& c) { return c.alpha > 0.5 && c.red > 0.85 && c.green > 0.85 && c.blue > 0.85; }

// Lets the inner rectangle stick out by `tolerance` points on each side. Calling it both ways
// round, as the placement test does, checks that two rectangles are nearly equal.
bool within(Rect inner, Rect outer, double tolerance = 1) {
    return inner.minX() >= outer.minX() - tolerance && inner.maxX() <= outer.maxX() + tolerance &&
           inner.minY() >= outer.minY() - tolerance && inner.maxY() <= outer.maxY() + tolerance;
}

class TwoRows : public TableViewDataSource {
public:
    // Gives the same count for whatever section is asked about, and the cells below depend on the
    // row alone.
    int numberOfRowsInSection(TableView&, int) override { return 2; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath ip) override {
        auto cell = TableViewCell::create(TableViewCellStyle::Default, "Row");
        cell->textLabel()->setText(ip.row == 0 ? "First row" : "Second row");
        return cell;
    }
};

// A view that draws a square in its own coordinates and notes the context it was given.
class SquareView : public View {
public:
    using View::View;
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override {
        // Has to be noted during the call, because the current context is expected to be unset
        // again once rendering is over. It compares addresses, so an equal but separate context
        // would not count.
        currentWasSet = GraphicsContext::current().get() == &context;
        drawnRect = rect;
        context.setFillColor(Color::redColor());
        // Covers 5 to 15 on both axes, which leaves a clear margin of 5 points in a 20 x 20 view.
        // A shift in the coordinate system therefore moves red onto a probe point or off it.
        context.fillRect(Rect::make(5, 5, 10, 10));
    }
    bool currentWasSet = false;
    Rect drawnRect;
};

using RendererTest = testsupport::PlatformTest;

// Renders a navigation screen with a table and a button, writes it to PNG, reads it back, and
// checks that each text's ink lies inside the label that the view tree reports for it.
TEST_F(RendererTest, SampleScreenShowsItsTextsWhereTheTreeSays) {
    auto root = ViewController::create();
    root->setTitle("Sample");
    auto nav = NavigationController::create(root);
    auto window = Window::create();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    runUntilIdle();

    auto rows = std::make_shared<TwoRows>();
    // The table ends at 64 + 88 = 152 and the button starts at 200 in the root view, leaving a gap
    // without text for the last check of this test.
    auto table = TableView::create(Rect::make(0, 64, 320, 88));
    table->setDataSource(rows);
    root->view()->setBackgroundColor(Color::whiteColor());
    root->view()->addSubview(table);
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(Rect::make(20, 200, 280, 44));
    button->setTitle("Log in");
    button->setTitleColor(Color::whiteColor());
    button->setBackgroundColor(Color::rgba(0, 0.3, 0.8));
    button->layer().setCornerRadius(6);
    root->view()->addSubview(button);
    // The table and button were added after the window had settled, so layout has to run again
    // before labels are looked up and their frames read.
    window->layoutIfNeeded();

    auto image = Renderer::imageOfView(*window);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 640);  // the screen's scale
    EXPECT_EQ(image->pixelHeight(), 1136);
    auto artifact = testsupport::artifactsFolder() / "sample-screen.png";
    ASSERT_TRUE(Renderer::writePng(*window, artifact));
    auto file = Image::fromFile(artifact);
    ASSERT_TRUE(file);
    // The point-based helpers divide and multiply by the picture's scale, so the file's picture is
    // given the screen's scale of 2. The pixels stay as they are: the width is still 640, for 320
    // points.
    auto decoded = file->withScale(2);
    EXPECT_EQ(decoded->pixelWidth(), 640);

    TestDriver driver(window);
    for (const char* text : {"Sample", "First row", "Second row"}) {
        SCOPED_TRACE(text);
        auto label = driver.find<Label>([&](Label& l) { return l.text() == text; });
        ASSERT_TRUE(label);
        // The window was drawn from its own origin, so a frame converted to window coordinates can
        // be used directly as a position in the picture.
        Rect frame = label->convertRectToView(label->bounds(), nullptr);
        // Search the whole band of the label's line: the ink must be there, and only inside the label.
        Rect band = Rect::make(0, frame.minY(), 320, frame.height());
        // Reads the decoded file rather than `image`, so the check covers writing and reading the
        // PNG as well as drawing.
        Rect ink = inkBounds(*decoded, band, dark);
        ASSERT_FALSE(ink.isNull()) << frame.minX() << "," << frame.minY() << " " << frame.width() << "x"
                                   << frame.height();
        EXPECT_TRUE(within(ink, frame)) << "ink " << ink.minX() << "," << ink.minY() << " " << ink.width() << "x"
                                        << ink.height();
        auto& font = static_cast<Label&>(*label).font();
        // Guards against text that is cut off or drawn too small, which would still lie inside the
        // label. The 0.8 leaves room for the blank space beside the outer glyphs and for pale edge
        // pixels that `dark` rejects.
        EXPECT_GT(ink.width(), TextLayout(text, font).size().width * 0.8);
    }
    // The button: its background colour, rounded corners, and the white title inside its title label.
    Rect buttonFrame = button->convertRectToView(button->bounds(), nullptr);
    EXPECT_TRUE(near(at(*decoded, buttonFrame.minX() + 3, buttonFrame.midY()), Color::rgba(0, 0.3, 0.8)));
    // The point lies 5.5 points from the corner's centre on both axes, about 7.8 in a straight
    // line. That is beyond the radius of 6, so the screen's white must show.
    EXPECT_TRUE(near(at(*decoded, buttonFrame.minX() + 0.5, buttonFrame.minY() + 0.5), Color::whiteColor()));
    Rect titleFrame = button->titleLabel()->convertRectToView(button->titleLabel()->bounds(), nullptr);
    // (inside the rounded corners, where the white screen shows through)
    Rect titleInk = inkBounds(*decoded,
                              Rect::make(buttonFrame.minX() + 6, buttonFrame.minY() + 6, buttonFrame.width() - 12,
                                         buttonFrame.height() - 12),
                              whiteInk);
    ASSERT_FALSE(titleInk.isNull());
    EXPECT_TRUE(within(titleInk, titleFrame));
    // No text where none is: the empty table below the rows stays white.
    EXPECT_TRUE(inkBounds(*decoded, Rect::make(0, 160, 320, 30), dark).isNull());
}

TEST_F(RendererTest, BackgroundsCornersAlphaBordersAndHiddenViews) {
    auto root = View::create(Rect::make(0, 0, 100, 100));
    root->setBackgroundColor(Color::whiteColor());
    auto rounded = View::create(Rect::make(10, 10, 40, 40));
    rounded->setBackgroundColor(Color::redColor());
    rounded->layer().setCornerRadius(12);
    // In the root this covers 5 to 25 on both axes, so it reaches past the parent's top left
    // corner, which starts at 10.
    auto inner = View::create(Rect::make(-5, -5, 20, 20));  // clipped by the rounded parent
    inner->setBackgroundColor(Color::greenColor());
    rounded->addSubview(inner);
    rounded->setClipsToBounds(true);
    auto faded = View::create(Rect::make(60, 10, 30, 30));
    faded->setBackgroundColor(Color::blueColor());
    // Blue at half strength over the white root gives (0.5, 0.5, 1), the value probed below.
    faded->setAlpha(0.5);
    auto bordered = View::create(Rect::make(10, 60, 30, 30));
    // The view starts at x 10, so a border drawn inside its edge takes up 10 to 12. The probe at
    // 11 falls in it and the one at 25 falls well inside.
    bordered->layer().setBorderWidth(2);
    bordered->layer().setBorderColor(Color::greenColor());
    auto hidden = View::create(Rect::make(60, 60, 30, 30));
    hidden->setBackgroundColor(Color::black());
    hidden->setHidden(true);
    for (auto& v : {rounded, faded, bordered, hidden}) root->addSubview(v);

    auto image = Renderer::imageOfView(*root, 1);
    ASSERT_EQ(image->pixelWidth(), 100);
    struct Probe {
        double x, y;
        Color expected;
        const char* what;
    };
    // At scale 1 a point is a pixel. The corner probe reads pixel (10, 10), about 16 points from
    // the corner's centre at (22, 22) and so outside the radius of 12. The probe at (14, 22) is
    // below the curve but still within the green subview.
    const Probe probes[] = {
        {10.5, 10.5, Color::whiteColor(), "rounded corner clipped, subview too"},
        {14, 22, Color::greenColor(), "subview inside the rounded parent"},
        {40, 40, Color::redColor(), "background"},
        {75, 25, Color::rgba(0.5, 0.5, 1), "half transparent over white"},
        {11, 75, Color::greenColor(), "border"},
        {25, 75, Color::whiteColor(), "inside the border: no background"},
        {75, 75, Color::whiteColor(), "hidden view"},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.what);
        Color c = at(*image, p.x, p.y);
        EXPECT_TRUE(near(c, p.expected)) << c.red << " " << c.green << " " << c.blue << " " << c.alpha;
    }
}

TEST_F(RendererTest, ABarBelowTheStatusStripCoversTheStripSoNothingBehindItShows) {
    // A navigation front over a red rear, as in the reveal container: the screen starts below its opaque bar and
    // the controller's own view is transparent, so only the bar can cover the status strip.
    struct Case {
        const char* name;
        std::shared_ptr<Image> backgroundImage;
    };
    const Color barColor = Color::rgba(0.1, 0.6, 0.3);
    for (const auto& c :
         {Case{"bar tint colour", nullptr}, Case{"bar background image", Image::create(32, 44, 1, barColor)}}) {
        SCOPED_TRACE(c.name);
        // Each case builds its own controllers and window, so the background image of one case
        // cannot carry over into another.
        auto root = ViewController::create();
        auto nav = NavigationController::create(root);
        auto bar = nav->navigationBar();
        bar->setTranslucent(false);
        bar->setBarTintColor(barColor);
        if (c.backgroundImage) bar->setBackgroundImage(c.backgroundImage, BarMetrics::Default);
        root->view()->setBackgroundColor(Color::whiteColor());
        auto window = Window::create();
        // Red differs from both the bar's green and the screen's white, so any part of the strip
        // left uncovered fails the colour check instead of blending in.
        window->setBackgroundColor(Color::redColor());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        runUntilIdle();

        auto image = Renderer::imageOfView(*window, 1);
        ASSERT_TRUE(image);
        // The first three rows lie in the status strip above y 20 and the last in the bar itself.
        // The value 19.5 reads pixel row 19, the strip's last, where a gap between strip and bar
        // would show.
        for (double y : {1.0, 10.0, 19.5, 40.0}) {
            Color colour = at(*image, 160, y);
            EXPECT_TRUE(near(colour, barColor))
                << "at y " << y << ": " << colour.red << " " << colour.green << " " << colour.blue;
        }
        EXPECT_TRUE(near(at(*image, 160, 100), Color::whiteColor()));  // the screen below the bar
    }
}

TEST_F(RendererTest, SmallShadowedViewKeepsWhatItsSubviewsDrawOutsideIt) {
    // A toast far smaller than the screen gets a layer only as large as what it draws: that still holds a
    // subview hanging out of it, a custom view's drawing and the shadow around it all.
    auto root = View::create(Rect::make(0, 0, 200, 300));
    root->setBackgroundColor(Color::whiteColor());
    // The toast covers x 50 to 110 and y 100 to 130 in the root. The probes below are chosen from
    // these edges, so moving it means working them out again.
    auto toast = View::create(Rect::make(50, 100, 60, 30));
    toast->setBackgroundColor(Color::greenColor());
    toast->layer().setShadowColor(Color::black());
    toast->layer().setShadowOpacity(0.8);
    toast->layer().setShadowOffset({0, 6});
    toast->layer().setShadowRadius(2);
    auto hanging = View::create(Rect::make(40, 20, 40, 20));  // 30 points past the toast's right edge
    hanging->setBackgroundColor(Color::blueColor());
    toast->addSubview(hanging);
    // In the root the view covers 30 to 50 by 100 to 120 and its red square 35 to 45 by 105 to
    // 115. The probe at (40, 110) is in the middle of the square.
    auto custom = std::make_shared<SquareView>(Rect::make(-20, 0, 20, 20));  // its square left of the toast
    toast->addSubview(custom);
    root->addSubview(toast);

    auto image = Renderer::imageOfView(*root, 2);
    EXPECT_TRUE(near(at(*image, 55, 110), Color::greenColor()));
    EXPECT_TRUE(near(at(*image, 125, 135), Color::blueColor())) << "the hanging subview";
    EXPECT_TRUE(near(at(*image, 40, 110), Color::redColor())) << "the custom view's square";
    // The toast ends at y 130 and its shadow, moved down by 6, at about 136, so y 134 shows shadow
    // alone. At x 80 the point is also left of the hanging subview, which starts at 90. Alpha
    // stays 1 because the root beneath is opaque.
    Color shadow = at(*image, 80, 134);
    EXPECT_TRUE(shadow.red < 0.8 && shadow.alpha == 1) << "the shadow below: " << shadow.description();
    // 14 points below the shadow's edge at 136, far more than a blur radius of 2 spreads it.
    EXPECT_TRUE(near(at(*image, 80, 150), Color::whiteColor()));
    EXPECT_TRUE(near(at(*image, 10, 10), Color::whiteColor()));
}

// A view that fills itself with red and notes that it was drawn.
class NotedView : public View {
public:
    using View::View;
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect) override {
        drawn = true;
        context.setFillColor(Color::redColor());
        // Fills the bounds rather than the rectangle it is handed, so the red covers the whole
        // view whichever part the renderer asks for.
        context.fillRect(bounds());
    }
    // Is set once and not cleared, so a view serves for one check only. The test that uses it
    // makes a new one for each case.
    bool drawn = false;
};

// The full alpha and square corners of a fresh view are what make it count as a cover. The default
// green keeps it distinct from the red view beneath.
std::shared_ptr<View> opaqueView(Rect frame, Color colour = Color::greenColor()) {
    auto view = View::create(frame);
    view->setBackgroundColor(colour);
    return view;
}

// Each case lays covers over a red view that notes whether it was drawn. Leaving it out is right
// only if every pixel is wholly painted over, so cases that just miss full cover stand beside ones
// that just reach it.
TEST_F(RendererTest, WhatOpaqueViewsTogetherCoverIsNotDrawnAndWhatShowsThroughIs) {
    // Over a red view filling a 100 x 100 root drawn at twice its size: covers put together from several views.
    // Where a cover leaves a pixel not wholly painted by opaque views, the red beneath it shows and must be drawn.
    struct Case {
        const char* name;
        // A function rather than finished views, so the covers are built when the case runs and
        // belong to that case's root alone.
        std::function<std::vector<std::shared_ptr<View>>()> covers;
        bool beneathDrawn;
    };
    // At twice the size a seam at 50.5 falls on pixel edge 101, while 50.25 falls at 100.5, inside
    // a pixel that neither half fills. A gap of 1 point leaves two pixel columns open.
    auto halves = [](double seam, double gap) {
        return std::vector<std::shared_ptr<View>>{opaqueView(Rect::make(0, 0, seam, 100)),
                                                  opaqueView(Rect::make(seam + gap, 0, 100 - seam - gap, 100))};
    };
    // The container has no background, so only its children can cover. The origin of `bounds`
    // scrolls them: with an origin of y 50, a child at y 50 lands at the container's top.
    auto container = [](Rect frame, Rect bounds, bool clips, std::vector<Rect> children) {
        auto view = View::create(frame);
        view->setBounds(bounds);
        view->setClipsToBounds(clips);
        for (Rect child : children) view->addSubview(opaqueView(child));
        return std::vector<std::shared_ptr<View>>{view};
    };
    // A bar attached to the top at y 20 whose background reaches up to 0, over a screen from 64 down.
    auto barOverScreen = [](const std::function<void(NavigationBar&)>& look) {
        // The bar's background has to fill y 0 to 64, above its own frame too, to meet the screen
        // that starts at 64. `look` then decides whether that background is opaque.
        auto bar = NavigationBar::create(Rect::make(0, 20, 100, 44));
        bar->setBarPosition(BarPosition::TopAttached);
        look(*bar);
        return std::vector<std::shared_ptr<View>>{opaqueView(Rect::make(0, 64, 100, 36)), bar};
    };
    auto picture = [](Color colour, Color corner) {
        auto image = Image::create(50, 32, 1, colour);
        cairo_t* cr = cairo_create(image->surface());
        // The source operator replaces the pixel together with its alpha. With cairo's default
        // operator a half-transparent corner would blend into the opaque colour below and stay
        // opaque, and the see-through case would test nothing.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, corner.red, corner.green, corner.blue, corner.alpha);
        cairo_rectangle(cr, 0, 0, 1, 1);
        cairo_fill(cr);
        // Ends the drawing context only; the surface belongs to the image and stays in use.
        cairo_destroy(cr);
        return image;
    };
    const Case cases[] = {
        {"two halves meeting on a pixel edge", [&] { return halves(50, 0); }, false},
        {"halves meeting within a point, on a pixel edge", [&] { return halves(50.5, 0); }, false},
        {"halves meeting inside a pixel", [&] { return halves(50.25, 0); }, true},
        {"a gap of a point between the halves", [&] { return halves(50, 1); }, true},
        {"one half see-through",
         [&] {
             auto views = halves(50, 0);
             // Close to opaque but not quite: 2 percent of the red still comes through, about 5
             // steps of 255, so the red view has to be drawn.
             views[1]->setAlpha(0.98);
             return views;
         },
         true},
        {"one half with rounded corners",
         [&] {
             auto views = halves(50, 0);
             // Only the few pixels outside the four curves are open, yet they are enough to need
             // the red view.
             views[1]->layer().setCornerRadius(4);
             return views;
         },
         true},
        {"one half hidden",
         [&] {
             auto views = halves(50, 0);
             views[0]->setHidden(true);
             return views;
         },
         true},
        {"one half covered by a third view",
         [&] {
             auto views = halves(50, 0);
             // Lies across the seam at 50 and over the whole left half. Covers may overlap without
             // spoiling the result.
             views.push_back(opaqueView(Rect::make(0, 0, 60, 100), Color::blueColor()));
             return views;
         },
         false},
        {"the children of a clear view",
         [&] {
             return container(Rect::make(0, 0, 100, 100), Rect::make(0, 0, 100, 100), false,
                              {Rect::make(0, 0, 100, 40), Rect::make(0, 40, 100, 60)});
         },
         false},
        {"a child hanging out of a view half the size",
         [&] {
             // The child is twice as tall as its parent and hangs out over the lower half. Without
             // clipping its full 100 x 100 counts, not just the part within its parent.
             return container(Rect::make(0, 0, 100, 50), Rect::make(0, 0, 100, 50), false,
                              {Rect::make(0, 0, 100, 100)});
         },
         false},
        {"the same child clipped to its view",
         [&] {
             // Clipping cuts the child off at y 50, so the lower half of the root stays open.
             return container(Rect::make(0, 0, 100, 50), Rect::make(0, 0, 100, 50), true, {Rect::make(0, 0, 100, 100)});
         },
         true},
        {"children of a scrolled view, in sight",
         [&] {
             // Scrolled by 50, the children land at 0 to 50 and 50 to 100 and together fill the
             // root.
             return container(Rect::make(0, 0, 100, 100), Rect::make(0, 50, 100, 100), false,
                              {Rect::make(0, 50, 100, 50), Rect::make(0, 100, 100, 50)});
         },
         false},
        {"children of a scrolled view, one scrolled away",
         [&] {
             // Here the first child lands at -50 to 0, out of sight, and the second at 50 to 100,
             // so the upper half is open.
             return container(Rect::make(0, 0, 100, 100), Rect::make(0, 50, 100, 100), false,
                              {Rect::make(0, 0, 100, 50), Rect::make(0, 100, 100, 50)});
         },
         true},
        {"a bar's opaque tint",
         [&] { return barOverScreen([](NavigationBar& bar) { bar.setBarTintColor(Color::blueColor()); }); }, false},
        {"a bar's see-through tint",
         [&] {
             return barOverScreen([](NavigationBar& bar) { bar.setBarTintColor(Color::blueColor().withAlpha(0.9)); });
         },
         true},
        {"a bar's opaque picture, drawn larger than it is",
         [&] {
             return barOverScreen([&](NavigationBar& bar) {
                 // The picture is 50 x 32 and the background it fills 100 x 64, so it is stretched
                 // to twice its size. The corner pixel differs in colour but is opaque, which must
                 // not count as an opening.
                 bar.setBackgroundImage(picture(Color::blueColor(), Color::greenColor()), BarMetrics::Default);
             });
         },
         false},
        {"a bar's picture with one see-through pixel",
         [&] {
             return barOverScreen([&](NavigationBar& bar) {
                 // The same picture as in the case before except for the corner's alpha. One pixel
                 // that lets the red through is enough to need the view beneath.
                 bar.setBackgroundImage(picture(Color::blueColor(), Color::greenColor().withAlpha(0.5)),
                                        BarMetrics::Default);
             });
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = View::create(Rect::make(0, 0, 100, 100));
        // Added before the covers, so it lies under all of them. The flag is read only after the
        // rendering has finished.
        auto beneath = std::make_shared<NotedView>(Rect::make(0, 0, 100, 100));
        root->addSubview(beneath);
        for (auto& cover : c.covers()) root->addSubview(cover);
        auto withBeneath = Renderer::imageOfView(*root, 2);
        EXPECT_EQ(beneath->drawn, c.beneathDrawn);
        if (c.beneathDrawn) {
            // The red shows somewhere: not drawing it would have changed the picture.
            beneath->removeFromSuperview();
            // Rendered again with the red view taken away, which shows that the expected flag of
            // the case is itself right and not merely what the renderer happens to do.
            auto without = Renderer::imageOfView(*root, 2);
            EXPECT_FALSE(testsupport::sameBitmaps(*withBeneath, *without));
        }
    }
}

TEST_F(RendererTest, AShadowUnderAViewItsSubviewsCoverShowsOnlyWhereTheyLeaveAPixelOpen) {
    // A front view over the whole root, as a side menu's, casting a shadow downwards from its own path; its two
    // halves paint it. Where they meet inside a pixel the shadow shows through; on a pixel edge it cannot.
    for (double seam : {50.0, 50.25}) {
        SCOPED_TRACE(seam);
        // Builds the same tree with only the shadow's opacity changed. Root and halves are all
        // white, so any difference between the two pictures comes from the shadow.
        auto picture = [&](double opacity) {
            auto root = View::create(Rect::make(0, 0, 100, 100));
            root->setBackgroundColor(Color::whiteColor());
            auto front = View::create(Rect::make(0, 0, 100, 100));
            front->layer().setShadowColor(Color::black());
            front->layer().setShadowOpacity(opacity);
            front->layer().setShadowOffset({0, 6});
            front->layer().setShadowRadius(6);
            front->layer().setShadowPath(Path::rect(front->bounds()));
            front->addSubview(opaqueView(Rect::make(0, 0, seam, 100), Color::whiteColor()));
            front->addSubview(opaqueView(Rect::make(seam, 0, 100 - seam, 100), Color::whiteColor()));
            root->addSubview(front);
            return Renderer::imageOfView(*root, 2);
        };
        const bool same = testsupport::sameBitmaps(*picture(1), *picture(0));
        // In the split pixel each half covers about 0.5. The second blends over the first, so 0.5
        // x 0.5 = 0.25 of what lies beneath still shows, and with it the shadow.
        EXPECT_EQ(same, seam == 50.0);
    }
}

// The decoded pixels of two PNG files, compared byte for byte.
::testing::AssertionResult samePngPixels(const std::string& a, const std::string& b) {
    auto first = Image::fromData(a), second = Image::fromData(b);
    // Has to come before the comparison, which dereferences both pictures. A decoding failure is
    // reported as such and not as a difference in pixels.
    if (!first || !second) return ::testing::AssertionFailure() << "a picture does not decode";
    return testsupport::sameBitmaps(*first, *second);
}

TEST_F(RendererTest, PictureDrawnInBandsIsThePictureDrawnWhole) {
    // A screen at twice its size is 640 x 1136 pixels: bands of 204 rows (102 points). Across their edges lie a
    // rounded card, a text, a toast's shadow and a faded full-screen veil; the half-transparent background makes
    // every pixel's colour go through the PNG's straight alpha.
    auto root = View::create(Rect::make(0, 0, 320, 568));
    root->setBackgroundColor(Color::rgba(1, 1, 1, 0.5));
    // Spans y 80 to 140, across the band edge at 102. The text at 196 to 216 crosses the next edge
    // at 204.
    auto card = View::create(Rect::make(20, 80, 280, 60));
    card->setBackgroundColor(Color::redColor());
    card->layer().setCornerRadius(14);
    auto text = Label::create();
    text->setText("Across the band's edge");
    text->setFrame(Rect::make(30, 196, 260, 20));
    auto toast = View::create(Rect::make(60, 180, 200, 20));
    toast->setBackgroundColor(Color::greenColor());
    toast->layer().setShadowColor(Color::black());
    toast->layer().setShadowOpacity(0.8);
    // The toast ends at y 200 and its shadow, moved by 3, at 203, so the blur carries it over the
    // edge at 204.
    toast->layer().setShadowOffset({0, 3});
    toast->layer().setShadowRadius(4);
    auto veil = View::create(Rect::make(0, 0, 320, 568));
    veil->setBackgroundColor(Color::blueColor());
    veil->setAlpha(0.3);
    // Spans y 300 to 320, across the edge at 306, so a child within the faded view is split
    // between two bands as well.
    auto onVeil = View::create(Rect::make(100, 300, 50, 20));
    onVeil->setBackgroundColor(Color::black());
    veil->addSubview(onVeil);
    for (auto& v : std::vector<std::shared_ptr<View>>{card, text, toast, veil}) root->addSubview(v);
    // The picture takes 2,908,160 bytes. Should the band size be raised so far that only a few
    // bands remain, the test stops here instead of passing with hardly an edge to check.
    ASSERT_GT(640u * 1136u * 4u, 4 * Renderer::kPictureBandBytes) << "the picture must span several bands";

    const std::string banded = Renderer::pngOfView(*root, 2);
    ASSERT_FALSE(banded.empty());
    auto whole = Renderer::imageOfView(*root, 2);
    // The whole picture is encoded and decoded too, so both sides go through the same conversion
    // to straight alpha and its rounding. Comparing with the bitmap in memory could differ for
    // that reason alone.
    EXPECT_TRUE(samePngPixels(banded, whole->pngData()));
}

TEST_F(RendererTest, BandedEncoderRefusesBandsThatDoNotFitThePicture) {
    cairo_surface_t* narrow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 4);
    cairo_surface_t* fitting = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 4);
    {
        // Each block has an encoder of its own, since the rows added so far are part of its state.
        // This one expects 10 columns and 6 rows and is offered a band of 8 columns.
        ImageDecoder::BandedPngEncoder encoder(10, 6);
        EXPECT_FALSE(encoder.addBand(narrow));
        EXPECT_TRUE(encoder.finish().empty());
    }
    {
        ImageDecoder::BandedPngEncoder encoder(10, 6);
        // The band itself is accepted; it is `finish` that returns nothing, as only 4 of the 6
        // rows are there.
        EXPECT_TRUE(encoder.addBand(fitting));
        EXPECT_TRUE(encoder.finish().empty()) << "two rows never came";
    }
    {
        ImageDecoder::BandedPngEncoder encoder(10, 6);
        EXPECT_TRUE(encoder.addBand(fitting));
        // The two bands bring 8 rows for a picture of 6. Surplus rows in the last band are dropped
        // rather than refused, so a caller can reuse one surface of fixed height.
        EXPECT_TRUE(encoder.addBand(fitting));  // its last two rows are past the picture's end
        auto png = encoder.finish();
        auto image = Image::fromData(png);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelHeight(), 6);
    }
    // The test created both surfaces and releases them itself, after the encoders have gone out of
    // scope.
    cairo_surface_destroy(narrow);
    cairo_surface_destroy(fitting);
}

TEST_F(RendererTest, ImagesFollowTheContentModeAndCustomViewsDrawThroughTheirHook) {
    auto root = View::create(Rect::make(0, 0, 100, 100));
    root->setBackgroundColor(Color::whiteColor());
    // Fitting 20 x 10 into 40 x 40 scales it by the smaller of 2 and 4, giving 40 x 20 at y 10 to
    // 30. The probes at y 5 and 35 fall in the bands above and below.
    auto picture = Image::create(20, 10, 1, Color::redColor());
    auto fit = ImageView::create(picture);
    fit->setFrame(Rect::make(0, 0, 40, 40));
    fit->setBackgroundColor(Color::gray());
    fit->setContentMode(ContentMode::ScaleAspectFit);
    root->addSubview(fit);

    // A scrolled parent: the hook draws in the view's own coordinates, wherever it stands.
    auto scroller = View::create(Rect::make(50, 50, 50, 50));
    scroller->setBounds(Rect::make(0, 20, 50, 50));
    auto square = std::make_shared<SquareView>(Rect::make(10, 30, 20, 20));
    scroller->addSubview(square);
    root->addSubview(scroller);

    auto image = Renderer::imageOfView(*root, 2);
    EXPECT_EQ(image->pixelWidth(), 200);
    EXPECT_TRUE(near(at(*image, 20, 5), Color::gray()));       // letterbox above the fitted picture
    EXPECT_TRUE(near(at(*image, 20, 20), Color::redColor()));  // 40 x 20 in the middle
    EXPECT_TRUE(near(at(*image, 20, 35), Color::gray()));
    EXPECT_TRUE(square->currentWasSet);
    // The rectangle starts at zero although the view stands at (10, 30) in a scrolled parent, so a
    // drawing hook needs no knowledge of its position.
    EXPECT_EQ(square->drawnRect, Rect::make(0, 0, 20, 20));
    // The square's (5, 5) is at 50 + 10 + 5, 50 + 30 - 20 + 5 in the root.
    EXPECT_TRUE(near(at(*image, 66, 66), Color::redColor()));
    // One point outside the red square's corner at 65, while the probe before is one point inside.
    // Together they pin the offset to about a point.
    EXPECT_TRUE(near(at(*image, 64, 64), Color::whiteColor()));
    // Rendering must leave no current context behind, or later drawing could go to a finished
    // picture.
    EXPECT_FALSE(GraphicsContext::current());
}

// A text view's text is word-wrapped inside its insets and line padding as it measures it, in its font and colour;
// its content size is the wrapped text's, and the content offset moves the text within the view.
TEST_F(RendererTest, TextViewsWrapTheirTextInsideTheirInsetsAndScrollIt) {
    const std::string text =
        "Use your data abroad at home prices all summer. Your package works in every country of "
        "the union as it does at home, with nothing to turn on: the summer price applies as soon "
        "as you arrive, and calls home cost what they cost at home.";
    auto view = TextView::create(Rect::make(0, 0, 200, 120));
    view->setBackgroundColor(Color::whiteColor());
    view->setFont(Font::systemFont(14));
    view->setTextColor(Color::black());
    view->setTextContainerInset(EdgeInsets{10, 20, 10, 20});
    view->setText(text);
    // What is left for a line: 200 less the insets of 20 on both sides and the line padding on
    // both sides. Measuring with another width could wrap the text differently and give another
    // height.
    const double width = 200 - 40 - 2 * TextView::kLineFragmentPadding;
    const Size measured = measureText(text, Font::systemFont(14), width);
    // The added 20 is the top and bottom inset of 10 each.
    EXPECT_DOUBLE_EQ(view->contentSize().height, measured.height + 20);
    // The scrolling checks depend on this: if the text fitted, there would be nothing to scroll
    // to.
    ASSERT_GT(view->contentSize().height, 120);  // taller than the view: it scrolls

    auto top = Renderer::imageOfView(*view, 1);
    const Rect ink = inkBounds(*top, Rect::make(0, 0, 200, 120), dark);
    ASSERT_FALSE(ink.isNull());
    // The left edge of 25 is the inset of 20 plus 5 for the line padding. The height is 120 - 10,
    // without the bottom inset, because unscrolled text runs on to the view's lower edge.
    EXPECT_TRUE(within(ink, Rect::make(25, 10, width, 110))) << ink.description();
    EXPECT_GT(ink.width(), width * 0.8);  // wrapped lines fill the width
    EXPECT_GT(ink.height(), 3 * Font::systemFont(14).lineHeight());

    // Scrolled to the end: the last line sits above the bottom inset, the first is gone.
    view->setContentOffset(view->maximumContentOffset());
    auto end = Renderer::imageOfView(*view, 1);
    const Rect endInk = inkBounds(*end, Rect::make(0, 0, 200, 120), dark);
    ASSERT_FALSE(endInk.isNull());
    // The bottom inset ends the text at 120 - 10 = 110. A line's height of slack is allowed
    // because where the ink stops depends on the letters in the last line.
    EXPECT_NEAR(endInk.maxY(), 110, Font::systemFont(14).lineHeight());
    EXPECT_FALSE(testsupport::sameBitmaps(*top, *end));

    // An attributed text's colours, and a centred short text.
    view->setContentOffset(Point{0, 0});
    AttributedString attributed("Roaming on");
    // Colours the 7 characters of "Roaming" from position 0. The rest has no colour of its own and
    // takes the view's black.
    attributed.addForegroundColor(Color::redColor(), 0, 7);
    view->setAttributedText(attributed);
    view->setTextAlignment(TextAlignment::Center);
    auto coloured = Renderer::imageOfView(*view, 1);
    const Rect red = inkBounds(*coloured, Rect::make(0, 0, 200, 120), [](const Color& c) {
        return c.alpha > 0.5 && c.red > 0.7 && c.green < 0.3 && c.blue < 0.3;
    });
    ASSERT_FALSE(red.isNull());
    const Rect black = inkBounds(*coloured, Rect::make(0, 0, 200, 120), dark);
    ASSERT_FALSE(black.isNull());
    EXPECT_LT(red.maxX(), black.minX() + 1);  // "Roaming" red, "on" after it in the view's colour
    // The left edge of the red ink and the right edge of the black are the two ends of the line.
    // With equal insets their middle has to be that of the view, 200 / 2.
    EXPECT_NEAR((red.minX() + black.maxX()) / 2, 100, 3);
}

// What reads a drawn screen takes each text and picture from the view's placements: they are where the pixels are.
TEST_F(RendererTest, EachViewDrawsItsTextsAndPicturesWhereItPlacesThem) {
    auto centred = Label::create(Rect::make(0, 0, 160, 90));
    centred->setText("Data in Denmark and the rest of the union");
    centred->setNumberOfLines(2);
    centred->setTextAlignment(TextAlignment::Center);
    auto shrunk = Label::create(Rect::make(0, 0, 90, 30));
    shrunk->setText("Remember my password");
    // The text may be drawn in a smaller font than the one set, so the placement has to describe
    // the text as shrunk.
    shrunk->setAdjustsFontSizeToFitWidth(true);
    auto field = TextField::create(Rect::make(0, 0, 200, 40));
    field->setPlaceholder("Phone number");
    field->setTextAlignment(TextAlignment::Right);
    auto filled = TextField::create(Rect::make(0, 0, 200, 40));
    filled->setText("4520000001");
    auto terms = TextView::create(Rect::make(0, 0, 200, 120));
    AttributedString text("Terms of the subscription");
    text.addFont(Font::systemFont(26), 0, text.text.size());
    terms->setAttributedText(text);
    terms->setTextContainerInset(EdgeInsets{10, 20, 10, 20});
    auto photo = ImageView::create(Rect::make(0, 0, 120, 60));
    photo->setImage(Image::create(40, 40, 1, Color::rgba255(200, 30, 30)));
    // A 40 x 40 picture fitted into 120 x 60 becomes 60 x 60 at x 30 to 90, so a placement that
    // merely gave the view's bounds would fail.
    photo->setContentMode(ContentMode::ScaleAspectFit);
    const std::shared_ptr<View> views[] = {centred, shrunk, field, filled, terms, photo};
    for (const auto& view : views) {
        SCOPED_TRACE(view->className() + " " + view->displayedText());
        view->setBackgroundColor(Color::whiteColor());
        Rect placed = Rect::null();
        // A later placement replaces an earlier one, so a view added to this list needs to place a
        // single text or picture.
        for (const auto& t : view->textPlacements()) placed = t.inkRect();
        for (const auto& i : view->imagePlacements()) placed = i.rect;
        ASSERT_FALSE(placed.isNull());
        auto image = Renderer::imageOfView(*view, 2);
        // The background is set to white above, so anything darker than 0.8 in some channel is
        // ink. That takes in paler edge pixels than `dark` would.
        const Rect drawn = inkBounds(*image, Rect::make(0, 0, view->bounds().width(), view->bounds().height()),
                                     [](const Color& c) { return c.red < 0.8 || c.green < 0.8 || c.blue < 0.8; });
        ASSERT_FALSE(drawn.isNull());
        // Checked in both directions, so the placement may be neither too small nor too large. The
        // 0.6 is just over one pixel, which is 0.5 points at this scale.
        EXPECT_TRUE(within(drawn, placed, 0.6) && within(placed, drawn, 0.6))
            << "drawn " << drawn.description() << ", placed " << placed.description();
    }
}

}  // namespace
