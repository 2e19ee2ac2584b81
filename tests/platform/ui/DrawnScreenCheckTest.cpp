#include "platform/ui/DrawnScreenCheck.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <sstream>
#include <thread>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/widgets/PageControl.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;
using Rule = DrawnScreenFinding::Rule;

namespace {

const Color kPurple = Color::rgba255(90, 45, 130);

std::shared_ptr<Label> label(const std::string& text, Rect frame, Color color = Color::black(), double size = 17) {
    auto l = Label::create(frame);
    l->setText(text);
    l->setTextColor(color);
    l->setFont(Font::systemFont(size));
    return l;
}

std::shared_ptr<ImageView> picture(Rect frame, Color fill, Size size) {
    auto view = ImageView::create(frame);
    view->setImage(Image::create(int(size.width), int(size.height), 1, fill));
    return view;
}

// An icon: a disc of `fill` on a clear ground, `size` points at 2 pixels a point.
std::shared_ptr<Image> disc(Size size, Color fill) {
    auto context = GraphicsContext::create(size, false, 2);
    context->setFillColor(fill);
    context->fillEllipseInRect(Rect::make(0, 0, size.width, size.height));
    return context->takeImage();
}

std::shared_ptr<ImageView> icon(Rect frame, Color fill) {
    auto view = ImageView::create(frame);
    view->setImage(disc(frame.size, fill));
    return view;
}

// A view that paints a rectangle of one colour over whatever was drawn before it (and is no cover the check knows).
class Paint : public View {
public:
    Paint(Rect frame, Color color) : View(frame), color_(color) {}
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect) override {
        context.setFillColor(color_);
        context.fillRect(Rect::make(0, 0, bounds().width(), bounds().height()));
    }

private:
    Color color_;
};

// A hand-made screen: what goes into the window's white root view, and what the check is given as the screen.
struct Screen {
    std::function<void(View& root)> build;
    bool withBar = false;
    // Paints over the drawn picture (points at its scale) before the check reads it: what a renderer would have
    // drawn, or failed to draw.
    std::function<void(cairo_t*)> paint = nullptr;
};

// Each case: a screen that breaks a rule, and the same screen put right.
struct Case {
    const char* name;
    Rule rule;
    Screen broken;
    Screen fixed;
};

class DrawnScreenCheckTest : public testsupport::PlatformTest {
protected:
    // Shows the screen in a key window (under a navigation bar when asked), draws it and checks it.
    std::vector<DrawnScreenFinding> check(const Screen& screen, const DrawnScreenCheck::Options& options = {}) {
        auto controller = ViewController::create();
        controller->view()->setBackgroundColor(Color::whiteColor());
        std::shared_ptr<ViewController> root = controller;
        if (screen.withBar) {
            auto navigation = NavigationController::create(controller);
            navigation->navigationBar()->setBarTintColor(kPurple);
            TextAttributes title;
            title.foregroundColor = Color::whiteColor();
            navigation->navigationBar()->setTitleTextAttributes(title);
            controller->navigationItem()->setTitle("Title");
            root = navigation;
        }
        window_ = showInKeyWindow(root);
        window_->setBackgroundColor(Color::black());
        runUntilIdle();
        screen.build(*controller->view());
        runUntilIdle();  // a page loads on the loop
        window_->layoutIfNeeded();
        auto image = Renderer::imageOfView(*window_, 1);
        if (screen.paint) {
            cairo_surface_flush(image->surface());
            cairo_t* cr = cairo_create(image->surface());
            screen.paint(cr);
            cairo_destroy(cr);
            cairo_surface_mark_dirty(image->surface());
        }
        return DrawnScreenCheck::check(*window_, *image, options);
    }

    static std::string describe(const std::vector<DrawnScreenFinding>& findings) {
        std::ostringstream out;
        for (auto& f : findings) out << "  " << f.description() << "\n";
        return out.str();
    }

    static bool has(const std::vector<DrawnScreenFinding>& findings, Rule rule) {
        return std::any_of(findings.begin(), findings.end(), [&](auto& f) { return f.rule == rule; });
    }

    // The broken screen shows the case's rule among its findings; the fixed one shows none at all.
    void expectCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto broken = check(c.broken);
            EXPECT_TRUE(has(broken, c.rule)) << DrawnScreenFinding::ruleName(c.rule) << " not found; found:\n"
                                             << describe(broken);
            auto fixed = check(c.fixed);
            EXPECT_TRUE(fixed.empty()) << describe(fixed);
        }
    }

    std::shared_ptr<Window> window_;
};

TEST_F(DrawnScreenCheckTest, ContrastRatioFollowsRelativeLuminance) {
    EXPECT_NEAR(DrawnScreenCheck::contrastRatio(Color::black(), Color::whiteColor()), 21, 0.01);
    EXPECT_NEAR(DrawnScreenCheck::contrastRatio(Color::whiteColor(), Color::whiteColor()), 1, 0.01);
    // #666666 on the purple of the bar: about 2.2:1.
    EXPECT_NEAR(DrawnScreenCheck::contrastRatio(*Color::fromHex("#666666"), *Color::fromHex("#5a2d82")), 1.9, 0.3);
    EXPECT_NEAR(DrawnScreenCheck::contrastRatio(*Color::fromHex("#767676"), Color::whiteColor()), 4.54, 0.02);
}

TEST_F(DrawnScreenCheckTest, TextsMustStandOutFromWhatIsDrawnBehindThem) {
    auto onPurple = [](Color text) {
        return Screen{[text](View& root) {
            auto band = View::create(Rect::make(0, 100, 320, 60));
            band->setBackgroundColor(kPurple);
            band->addSubview(label("Data in Denmark", Rect::make(10, 10, 250, 30), text));
            root.addSubview(band);
        }};
    };
    auto button = [](Color title) {
        return Screen{[title](View& root) {
            auto b = Button::create(Rect::make(20, 200, 200, 40));
            b->setTitle("Submit");
            b->setTitleColor(title);
            b->setBackgroundColor(Color::whiteColor());
            b->layer().setBorderWidth(1);
            b->layer().setBorderColor(Color::white(0.5));
            root.addSubview(b);
        }};
    };
    auto faded = [](double alpha) {
        return Screen{[alpha](View& root) {
            auto l = label("Faded text", Rect::make(20, 200, 200, 30));
            l->setAlpha(alpha);
            root.addSubview(l);
        }};
    };
    auto paintedOver = [](bool painted) {
        return Screen{[painted](View& root) {
            root.addSubview(label("Text under paint", Rect::make(20, 200, 200, 30)));
            root.addSubview(std::make_shared<Paint>(Rect::make(10, 190, painted ? 250 : 5, 50), Color::whiteColor()));
        }};
    };
    std::vector<Case> cases = {
        {"grey title on the purple bar", Rule::Contrast, onPurple(*Color::fromHex("#666666")),
         onPurple(Color::whiteColor())},
        {"white title on a white button", Rule::Contrast, button(Color::whiteColor()),
         button(*Color::fromHex("#1b3d8c"))},
        {"a label faded almost away", Rule::Contrast, faded(0.15), faded(1)},
        {"glyphs painted over by a view drawing itself", Rule::Contrast, paintedOver(true), paintedOver(false)},
    };
    expectCases(cases);
}

// A text and background colour that the design fixes together are not reported; nothing else is let through.
TEST_F(DrawnScreenCheckTest, OnlyTheColourPairsTheDesignFixesAreLetThrough) {
    const Color header = Color::rgba(0.59, 0.59, 0.59), band = *Color::fromHex("#f4f4f4");
    auto section = [&](Color text) {
        return Screen{[=](View& root) {
            auto strip = View::create(Rect::make(0, 100, 320, 32));
            strip->setBackgroundColor(band);
            strip->addSubview(label("MY SERVICES", Rect::make(12, 4, 250, 24), text, 14));
            root.addSubview(strip);
        }};
    };
    DrawnScreenCheck::Options designed;
    designed.designedColours = {{header, band}};
    struct Row {
        const char* name;
        Color text;
        const DrawnScreenCheck::Options* options;
        bool reported;
    };
    const DrawnScreenCheck::Options none;
    const Row rows[] = {
        {"the pair, not declared", header, &none, true},
        {"the pair, declared", header, &designed, false},
        {"a lighter grey on the declared background", Color::rgba(0.66, 0.66, 0.66), &designed, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto findings = check(section(row.text), *row.options);
        EXPECT_EQ(has(findings, Rule::Contrast), row.reported) << describe(findings);
    }
}

TEST_F(DrawnScreenCheckTest, TextsMustNotBeCutShortOrRunOutOfTheirView) {
    auto oneLine = [](double width) {
        return Screen{
            [width](View& root) { root.addSubview(label("Remember my password", Rect::make(20, 100, width, 24))); }};
    };
    auto lines = [](double height) {
        return Screen{[height](View& root) {
            auto l = label("A description that needs three lines at this width of the label",
                           Rect::make(20, 100, 200, height));
            l->setNumberOfLines(0);
            root.addSubview(l);
        }};
    };
    auto buttonTitle = [](double width) {
        return Screen{[width](View& root) {
            auto b = Button::create(Rect::make(20, 100, width, 40));
            b->setTitle("Report a network problem");
            b->setTitleColor(Color::black());
            root.addSubview(b);
        }};
    };
    auto offScreen = [](double x) {
        return Screen{[x](View& root) {
            auto l = label("154 Mbit/s", Rect::make(x, 100, 200, 24));
            l->setTextAlignment(TextAlignment::Center);
            root.addSubview(l);
        }};
    };
    auto inBox = [](bool scrolls) {
        return Screen{[scrolls](View& root) {
            std::shared_ptr<View> box =
                scrolls ? ScrollView::create(Rect::make(20, 100, 200, 30)) : View::create(Rect::make(20, 100, 200, 30));
            box->setClipsToBounds(true);
            auto l = label("Tall", Rect::make(0, 15, 100, 30));
            box->addSubview(l);
            root.addSubview(box);
        }};
    };
    auto allowed = [](bool allow, bool withdrawn = false) {
        return Screen{[allow, withdrawn](View& root) {
            auto l = label("A long news title that the list shortens on purpose", Rect::make(20, 100, 150, 24));
            if (allow) DrawnScreenCheck::allowTruncation(l);
            if (withdrawn) DrawnScreenCheck::allowTruncation(l, false);  // a list out of its editing mode
            root.addSubview(l);
        }};
    };
    // A toast's bar with its message: a bar too short for the label lets the text hang off its foot.
    auto onBar = [](double barHeight) {
        return Screen{[barHeight](View& root) {
            auto bar = View::create(Rect::make(24, 300, 272, barHeight));
            bar->setBackgroundColor(Color::rgba255(200, 30, 40));
            bar->addSubview(label("Please select a category", Rect::make(10, 5, 252, 40), Color::whiteColor(), 15));
            root.addSubview(bar);
        }};
    };
    std::vector<Case> cases = {
        {"one line too narrow", Rule::CutShort, oneLine(110), oneLine(260)},
        {"a text hanging off the bar it is drawn on", Rule::CutShort, onBar(22), onBar(50)},
        {"fewer lines than the text needs", Rule::CutShort, lines(44), lines(70)},
        {"a button title shortened", Rule::CutShort, buttonTitle(90), buttonTitle(280)},
        {"a text past the screen's edge", Rule::CutShort, offScreen(250), offScreen(100)},
        {"a text clipped by a box that does not scroll", Rule::CutShort, inBox(false), inBox(true)},
        {"a shortened text the screen asks for", Rule::CutShort, allowed(false), allowed(true)},
        {"a shortened text the screen no longer asks for", Rule::CutShort, allowed(true, true), allowed(true)},
    };
    expectCases(cases);
}

TEST_F(DrawnScreenCheckTest, TextsMustBeDrawnInASizeAPersonReads) {
    auto setIn = [](double size) {
        return Screen{[size](View& root) {
            root.addSubview(label("Additional fees may apply", Rect::make(20, 100, 280, 24), Color::black(), size));
        }};
    };
    // A label that shrinks its text to fit: a place too narrow takes it below what can be read.
    auto shrunk = [](double width) {
        return Screen{[width](View& root) {
            auto l = label("Maximiliana Alexandra", Rect::make(20, 100, width, 24), Color::black(), 15);
            l->setAdjustsFontSizeToFitWidth(true);
            l->setMinimumScaleFactor(0.5);
            root.addSubview(l);
        }};
    };
    // A button's title, as the button lays it out in the font given to it.
    auto buttonTitle = [](double size) {
        return Screen{[size](View& root) {
            auto b = Button::create(Rect::make(20, 100, 120, 28));
            b->setTitle("Buy data");
            b->setTitleColor(Color::black());
            b->titleLabel()->setFont(Font::systemFont(size));
            root.addSubview(b);
        }};
    };
    std::vector<Case> cases = {
        {"a text set in a tiny size", Rule::TooSmall, setIn(7), setIn(12)},
        {"a text shrunk to fit a narrow place", Rule::TooSmall, shrunk(90), shrunk(200)},
        {"a button's title shrunk", Rule::TooSmall, buttonTitle(7.8), buttonTitle(13)},
    };
    expectCases(cases);
}

TEST_F(DrawnScreenCheckTest, TextsMustNotLieOnEachOtherOrOnIconsOrPages) {
    auto twoLines = [](double captionY) {
        return Screen{[captionY](View& root) {
            root.addSubview(label("Data in Denmark", Rect::make(20, 100, 250, 24)));
            root.addSubview(label("3.2 GB of 10 GB", Rect::make(20, captionY, 250, 20), Color::white(0.3), 14));
        }};
    };
    auto icon = [](double textX) {
        return Screen{[textX](View& root) {
            root.addSubview(picture(Rect::make(20, 100, 30, 30), Color::rgba255(20, 120, 40), {30, 30}));
            root.addSubview(label("Phone support", Rect::make(textX, 103, 200, 24)));
        }};
    };
    auto badge = [](bool inside) {
        return Screen{[inside](View& root) {
            root.addSubview(picture(Rect::make(20, 100, 60, 24), Color::rgba255(200, 30, 30), {60, 24}));
            root.addSubview(label("NEW", Rect::make(inside ? 24 : 50, 100, 52, 24), Color::whiteColor(), 14));
        }};
    };
    // A message on its own opaque panel over the middle of a long title (a toast): what the panel covers is not
    // drawn, so the texts do not run into each other; on a see-through panel they do.
    auto panel = [](bool opaque) {
        return Screen{[opaque](View& root) {
            auto title = label("Data in Denmark and the rest of the European Union", Rect::make(16, 100, 136, 105));
            title->setNumberOfLines(0);
            root.addSubview(title);
            auto toast = View::create(Rect::make(24, 130, 272, 50));
            if (opaque) toast->setBackgroundColor(*Color::fromHex("#ddeedd"));
            auto message = label("The new account was added.", Rect::make(10, 5, 252, 40));
            toast->addSubview(message);
            root.addSubview(toast);
        }};
    };
    // A see-through page (a message page over the end of a list) laid over a row's title, or ending above it.
    auto pageOver = [](double pageHeight) {
        return Screen{[pageHeight](View& root) {
            root.addSubview(label("Our app", Rect::make(78, 480, 200, 24)));
            auto web = WebView::create(Rect::make(0, 310, 320, pageHeight));
            web->loadHTMLString("<html><body><p>There are no invoices yet.</p></body></html>");
            root.addSubview(web);
        }};
    };
    // A page control's dots laid over a row's title, or in a strip of their own below it.
    auto dots = [](double dotsY) {
        return Screen{[dotsY](View& root) {
            root.addSubview(label("EU roaming", Rect::make(120, 100, 150, 24)));
            auto control = PageControl::create(Rect::make(0, dotsY, 320, 20));
            control->setNumberOfPages(3);
            control->setPageIndicatorTintColor(Color::white(0.6));
            control->setCurrentPageIndicatorTintColor(kPurple);
            root.addSubview(control);
        }};
    };
    std::vector<Case> cases = {
        {"a page control's dots on a title", Rule::Overlap, dots(100), dots(130)},
        {"a caption drawn over its title", Rule::Overlap, twoLines(108), twoLines(126)},
        {"a message on a see-through panel over a title", Rule::Overlap, panel(false), panel(true)},
        {"a text on an icon", Rule::Overlap, icon(30), icon(58)},
        {"a web page laid over a title", Rule::Overlap, pageOver(194), pageOver(160)},
        // A text wholly on a picture has it for its background; half on it, it lies on an icon.
        {"a badge's text half off its picture", Rule::Overlap, badge(false), badge(true)},
    };
    expectCases(cases);

    // A text its screen lays over an icon's corner on purpose says so, and only that text is let through.
    auto marked = Screen{[](View& root) {
        root.addSubview(picture(Rect::make(20, 100, 30, 30), Color::rgba255(20, 120, 40), {30, 30}));
        auto onIcon = label("NEW", Rect::make(30, 103, 60, 24), Color::black(), 14);
        DrawnScreenCheck::allowOverlap(onIcon);
        root.addSubview(onIcon);
        root.addSubview(label("Phone support", Rect::make(40, 140, 200, 24)));
        root.addSubview(picture(Rect::make(20, 140, 30, 30), Color::rgba255(20, 120, 40), {30, 30}));
    }};
    auto findings = check(marked);
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_EQ(findings.front().rule, Rule::Overlap);
    EXPECT_EQ(findings.front().text, "Phone support");
}

TEST_F(DrawnScreenCheckTest, ContentMustNotLieUnderTheBarOrInTheStatusStrip) {
    auto underBar = [](double y) {
        return Screen{[y](View& root) { root.addSubview(label("First step", Rect::make(20, y, 250, 24))); }, true};
    };
    auto pictureUnderBar = [](double y) {
        return Screen{[y](View& root) {
                          root.addSubview(picture(Rect::make(0, y, 320, 120), Color::rgba255(30, 90, 160), {320, 120}));
                      },
                      true};
    };
    auto statusStrip = [](double y) {
        return Screen{[y](View& root) { root.addSubview(label("Welcome", Rect::make(20, y, 250, 24))); }};
    };
    // A scroll view's content at rest must start below the bar; scrolled by the person, it passes under it.
    auto scrolled = [](double inset) {
        return Screen{[inset](View& root) {
                          auto scroll = ScrollView::create(Rect::make(0, 0, 320, 568));
                          scroll->setContentInset(EdgeInsets{inset, 0, 0, 0});
                          scroll->setContentSize(Size{320, 1200});
                          scroll->addSubview(label("Row", Rect::make(20, 10, 200, 24)));
                          scroll->setContentOffset(Point{0, 0});
                          root.addSubview(scroll);
                      },
                      true};
    };
    // A web page at rest must start below the bar (its scroll view's top inset); it may scroll under it.
    auto page = [](double inset) {
        return Screen{[inset](View& root) {
                          auto web = WebView::create(Rect::make(0, 0, 320, 568));
                          web->scrollView()->setContentInset(EdgeInsets{inset, 0, 0, 0});
                          web->loadHTMLString("<html><body><h1>Questions</h1><p>Answers</p></body></html>");
                          root.addSubview(web);
                      },
                      true};
    };
    // A screen without a bar scrolled by the person: its rows pass into the status strip unless an opaque
    // backdrop covers the strip (a row wholly under it, the next one below it).
    auto scrolledToTheTop = [](bool backdrop) {
        return Screen{[backdrop](View& root) {
            auto scroll = ScrollView::create(Rect::make(0, 0, 320, 568));
            scroll->setContentSize(Size{320, 1200});
            scroll->addSubview(label("Support", Rect::make(20, 32, 200, 16), Color::black(), 13));
            scroll->addSubview(label("Speed test", Rect::make(20, 60, 200, 24)));
            scroll->setContentOffset(Point{0, 30});
            root.addSubview(scroll);
            if (backdrop) {
                auto strip = View::create(Rect::make(0, 0, 320, DrawnScreenCheck::kStatusStripHeight));
                strip->setBackgroundColor(kPurple);
                root.addSubview(strip);
            }
        }};
    };
    std::vector<Case> cases = {
        {"a label under the bar", Rule::UnderBar, underBar(40), underBar(80)},
        {"a scrolled row in the status strip", Rule::UnderBar, scrolledToTheTop(false), scrolledToTheTop(true)},
        {"a web page's top under the bar", Rule::UnderBar, page(0), page(64)},
        {"a picture under the bar", Rule::UnderBar, pictureUnderBar(0), pictureUnderBar(64)},
        {"a label in the status strip", Rule::UnderBar, statusStrip(4), statusStrip(30)},
        {"a scroll view's content at rest under the bar", Rule::UnderBar, scrolled(0), scrolled(64)},
    };
    expectCases(cases);
}

TEST_F(DrawnScreenCheckTest, NothingOfAnotherScreenShowsAroundTheScreenOnTop) {
    // A screen behind (a menu) and the screen on top with a bar, moved down by `top`; with `barColourAbove` the
    // bar's background runs on up through the status strip.
    struct Case {
        const char* name;
        double top;
        bool barColourAbove;
        bool showsThrough;
    };
    const Case cases[] = {
        {"the screen on top moved down: the menu shows above it", 20, false, true},
        {"the screen on top fills the window", 0, false, false},
        {"the bar's background drawn up through the strip", 20, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = showInKeyWindow(ViewController::create());
        auto behind = View::create(Rect::make(0, 0, 320, 568));
        behind->setBackgroundColor(Color::rgba255(40, 40, 40));
        behind->addSubview(label("Menu", Rect::make(10, 2, 100, 18), Color::whiteColor(), 12));
        auto front = View::create(Rect::make(0, c.top, 320, 568 - c.top));
        front->setBackgroundColor(Color::whiteColor());
        auto bar = NavigationBar::create(Rect::make(0, 20 - c.top, 320, 44));
        bar->setBarTintColor(kPurple);
        front->addSubview(bar);
        front->addSubview(label("Speed test", Rect::make(20, 80, 200, 24)));
        window->addSubview(behind);
        window->addSubview(front);
        if (c.barColourAbove) window->addSubview(std::make_shared<Paint>(Rect::make(0, 0, 320, 20), kPurple));
        auto image = Renderer::imageOfView(*window, 1);
        auto findings = DrawnScreenCheck::check(*window, *image, {front, {}});
        EXPECT_EQ(has(findings, Rule::ShowsThrough), c.showsThrough) << describe(findings);
        // Unnamed, the screen beside or behind another is not questioned.
        EXPECT_FALSE(has(DrawnScreenCheck::check(*window, *image), Rule::ShowsThrough));
    }
}

// What a dialog dims behind it is not content: the check reads the dialog's panel on the backdrop, not the dimmed
// screen under it; a fill that dims only a band of the screen, or too faintly, is no backdrop.
TEST_F(DrawnScreenCheckTest, WhatADimmingBackdropLiesOnIsNotContent) {
    // A screen with a pale text (itself short of 3:1) and a button, then a dark fill over `dimmed` of the window
    // at `alpha` with a panel on it, the panel's message in `message`.
    auto dialog = [](Rect dimmed, double alpha, Color message) {
        return Screen{[=](View& root) {
            root.addSubview(label("Balance 120 kr.", Rect::make(20, 100, 250, 24), Color::white(0.75)));
            auto change = Button::create(Rect::make(20, 140, 200, 40));
            change->setTitle("Subscribe");
            change->setTitleColor(Color::white(0.3));
            change->setBackgroundColor(Color::white(0.9));
            root.addSubview(change);
            auto backdrop = View::create(dimmed);
            backdrop->setBackgroundColor(Color::black().withAlpha(alpha));
            auto panel = View::create(Rect::make(25, 200, 270, 120));
            panel->setBackgroundColor(Color::white(0.97));
            panel->addSubview(label("Add this service?", Rect::make(10, 40, 250, 24), message, 15));
            backdrop->addSubview(panel);
            root.window()->addSubview(backdrop);
        }};
    };
    const Rect window = Rect::make(0, 0, 320, 568);
    const Color dark = Color::black(), pale = Color::white(0.85);
    std::vector<Case> cases = {
        {"a dark fill over a band of the screen dims content that must still be read", Rule::Contrast,
         dialog(Rect::make(0, 80, 320, 300), 0.6, dark), dialog(window, 0.6, dark)},
        {"a fill too faint to dim leaves the screen's texts to be read", Rule::Contrast, dialog(window, 0.1, dark),
         dialog(window, 0.4, dark)},
        {"the dialog's own message on its panel is read", Rule::Contrast, dialog(window, 0.6, pale),
         dialog(window, 0.6, dark)},
    };
    expectCases(cases);
}

TEST_F(DrawnScreenCheckTest, ControlsMustBeDrawnVisibly) {
    auto menuButton = [](Color image) {
        return Screen{[image](View& root) {
            auto bar = View::create(Rect::make(0, 20, 320, 44));
            bar->setBackgroundColor(kPurple);
            auto b = Button::create(Rect::make(5, 5, 34, 34));
            b->setImage(Image::create(20, 14, 1, image));
            bar->addSubview(b);
            root.addSubview(bar);
        }};
    };
    auto field = [](bool border) {
        return Screen{[border](View& root) {
            auto f = TextField::create(Rect::make(20, 100, 280, 36));
            if (border) f->setBorderStyle(TextBorderStyle::RoundedRect);
            root.addSubview(f);
        }};
    };
    auto toggle = [](bool hiddenBehind) {
        return Screen{[hiddenBehind](View& root) {
            auto s = Switch::create(Rect::make(20, 100, 51, 31));
            s->setAlpha(hiddenBehind ? 0.02 : 1);
            root.addSubview(s);
        }};
    };
    // A text button drawn white on white at `x`: wholly in sight it is invisible; slid almost out of the screen (the
    // front screen beside an open menu) its title lies out of sight and the sliver left is no measure of it.
    auto slid = [](double x) {
        return Screen{[x](View& root) {
            auto b = Button::create(Rect::make(x, 300, 200, 40));
            b->setTitle("Problems logging in?");
            b->setTitleColor(Color::whiteColor());
            root.addSubview(b);
        }};
    };
    std::vector<Case> cases = {
        {"a control wholly in sight drawn invisibly, not one slid out of sight", Rule::Invisible, slid(60), slid(315)},
        {"a menu button drawn in the bar's own purple", Rule::Invisible, menuButton(kPurple),
         menuButton(Color::whiteColor())},
        {"an empty field without a border", Rule::Invisible, field(false), field(true)},
        {"a switch faded to nearly nothing", Rule::Invisible, toggle(true), toggle(false)},
    };
    expectCases(cases);
}

TEST_F(DrawnScreenCheckTest, PicturesThatCarryMeaningMustStandOutFromWhatIsBehindThem) {
    const Color menu = Color::rgba255(50, 0, 75), purple = Color::rgba255(77, 21, 112);
    // A menu row's icon on the menu's dark purple.
    auto menuIcon = [=](Color fill) {
        return Screen{[=](View& root) {
            auto row = View::create(Rect::make(0, 100, 320, 44));
            row->setBackgroundColor(menu);
            row->addSubview(icon(Rect::make(10, 10, 24, 24), fill));
            row->addSubview(label("Overview", Rect::make(44, 10, 200, 24), Color::whiteColor()));
            root.addSubview(row);
        }};
    };
    // An arrow button's image on the button's own ground.
    auto arrowButton = [=](Color arrow) {
        return Screen{[=](View& root) {
            auto b = Button::create(Rect::make(20, 200, 90, 90));
            b->setBackgroundColor(Color::rgba255(0, 120, 200));
            b->setImage(disc({70, 70}, arrow));
            root.addSubview(b);
        }};
    };
    // An opaque square picture reads against the ring around it.
    auto square = [=](Color fill) {
        return Screen{[=](View& root) {
            auto band = View::create(Rect::make(0, 100, 320, 60));
            band->setBackgroundColor(menu);
            band->addSubview(picture(Rect::make(20, 10, 40, 40), fill, {40, 40}));
            root.addSubview(band);
        }};
    };
    std::vector<Case> cases = {
        {"a purple icon on the menu's dark purple", Rule::PictureContrast, menuIcon(purple),
         menuIcon(Color::whiteColor())},
        {"a blue arrow on its blue button", Rule::PictureContrast, arrowButton(Color::rgba255(20, 140, 220)),
         arrowButton(Color::whiteColor())},
        {"an opaque square of nearly the ground's colour", Rule::PictureContrast, square(purple),
         square(Color::rgba255(0, 170, 180))},
    };
    expectCases(cases);

    // Pictures that carry no meaning are not held to it: a photo, a resizable panel, an icon marked as decoration.
    auto findings = check(Screen{[=](View& root) {
        root.setBackgroundColor(menu);
        root.addSubview(picture(Rect::make(0, 100, 320, 160), purple, {320, 160}));
        auto panel = ImageView::create(Rect::make(20, 300, 40, 40));
        panel->setImage(disc({40, 40}, purple)->resizableImage(EdgeInsets{10, 10, 10, 10}));
        root.addSubview(panel);
        auto ornament = icon(Rect::make(100, 300, 24, 24), purple);
        DrawnScreenCheck::markDecoration(ornament);
        root.addSubview(ornament);
    }});
    EXPECT_FALSE(has(findings, Rule::PictureContrast)) << describe(findings);

    // The designed colour pairs hold for a picture's ink as for a text.
    DrawnScreenCheck::Options designed;
    designed.designedColours = {{purple, menu}};
    findings = check(menuIcon(purple), designed);
    EXPECT_FALSE(has(findings, Rule::PictureContrast)) << describe(findings);
}

TEST_F(DrawnScreenCheckTest, PicturesMustBeDrawnAtTheirOwnAspectRatio) {
    auto stretched = [](Size frame, ContentMode mode) {
        return Screen{[=](View& root) {
            auto view = ImageView::create(Rect::make(20, 100, frame.width, frame.height));
            view->setImage(disc({40, 40}, Color::rgba255(0, 120, 200)));
            view->setContentMode(mode);
            root.addSubview(view);
        }};
    };
    // A bar's picture drawn up through the status strip: a 44-pt picture on a 64-pt bar is stretched.
    auto bar = [](double pictureHeight) {
        return Screen{[=](View& root) {
                          auto context = GraphicsContext::create(Size{320, pictureHeight}, true, 2);
                          context->setFillColor(kPurple);
                          context->fillRect(Rect::make(0, 0, 320, pictureHeight));
                          context->setFillColor(Color::whiteColor());  // a logo
                          context->fillRect(Rect::make(270, pictureHeight - 32, 30, 20));
                          auto image = context->takeImage();
                          auto navigation = root.viewControllerPointer()->navigationController();
                          navigation->navigationBar()->setBackgroundImage(image, BarMetrics::Default);
                      },
                      true};
    };
    auto buttonGround = [](bool resizable) {
        return Screen{[=](View& root) {
            auto b = Button::create(Rect::make(20, 200, 200, 44));
            auto ground = disc({40, 40}, Color::rgba255(0, 120, 200));
            b->setBackgroundImage(resizable ? ground->resizableImage(EdgeInsets{8, 8, 8, 8}) : ground);
            b->setTitle("Buy");
            b->setTitleColor(Color::whiteColor());
            root.addSubview(b);
        }};
    };
    std::vector<Case> cases = {
        {"a round icon stretched into a tall view", Rule::Distorted, stretched({40, 60}, ContentMode::ScaleToFill),
         stretched({40, 60}, ContentMode::ScaleAspectFit)},
        {"a bar's picture of 44 pt on a bar reaching up 64 pt", Rule::Distorted, bar(44), bar(64)},
        {"a button's square ground stretched across it", Rule::Distorted, buttonGround(false), buttonGround(true)},
    };
    expectCases(cases);
    // Within the allowance: 4 % wider.
    auto findings = check(stretched({41.6, 40}, ContentMode::ScaleToFill));
    EXPECT_FALSE(has(findings, Rule::Distorted)) << describe(findings);
    // A fill of one colour has no shape to lose: a button's plain ground stretched across it.
    findings = check(Screen{[](View& root) {
        auto b = Button::create(Rect::make(20, 200, 200, 44));
        b->setBackgroundImage(Image::create(40, 44, 1, Color::rgba255(77, 21, 112)));
        b->setTitle("Send");
        b->setTitleColor(Color::whiteColor());
        root.addSubview(b);
    }});
    EXPECT_FALSE(has(findings, Rule::Distorted)) << describe(findings);
}

// A picture is seen whole or not at all: a piece of it under another screen beside its own, a panel or a line laid
// across it, or cut by its panel or the screen's edge, is found; a picture wholly hidden, an edge within two points,
// a screen's ground, a picture marked as decoration and one partly under a pop-over floating over it are not.
TEST_F(DrawnScreenCheckTest, PicturesAreSeenWholeOrNotAtAll) {
    auto banner = [] {
        auto context = GraphicsContext::create(Size{300, 100}, true, 2);
        context->setFillColor(kPurple);
        context->fillRect(Rect::make(0, 0, 300, 100));
        context->setFillColor(Color::whiteColor());  // its title, at the right
        context->fillRect(Rect::make(210, 20, 66, 6));
        return context->takeImage();
    };
    // A menu's banner beside the screen that stands aside 260 points.
    auto menu = [=](double bannerWidth, bool decoration = false) {
        return Screen{[=](View& root) {
            auto view = ImageView::create(Rect::make(10, 100, bannerWidth, bannerWidth / 3));
            view->setImage(banner());
            view->setContentMode(ContentMode::ScaleAspectFit);
            root.addSubview(view);
            if (decoration) DrawnScreenCheck::markDecoration(view);
            auto front = View::create(Rect::make(260, 0, 60, 568));
            front->setBackgroundColor(Color::whiteColor());
            root.addSubview(front);
        }};
    };
    // A row's icon half under a panel laid over the screen, or under a pop-over's bubble that floats there.
    auto underPanel = [](bool floating) {
        return Screen{[=](View& root) {
            auto view = ImageView::create(Rect::make(12, 203, 57, 57));
            view->setImage(disc({57, 57}, kPurple));
            root.addSubview(view);
            auto panel = View::create(Rect::make(40, 180, 270, 120));
            panel->setBackgroundColor(Color::whiteColor());
            root.addSubview(panel);
            if (floating) DrawnScreenCheck::markFloating(panel);
        }};
    };
    // A row's icon and the line drawn at `lineY`.
    auto row = [](double lineY) {
        return Screen{[=](View& root) {
            auto view = ImageView::create(Rect::make(12, 203, 57, 57));
            view->setImage(disc({57, 57}, kPurple));
            root.addSubview(view);
            auto line = View::create(Rect::make(0, lineY, 320, 0.5));
            line->setBackgroundColor(Color::white(0.78));
            root.addSubview(line);
        }};
    };
    // An icon at `x` in a clipping panel 200 points wide.
    auto panel = [](double x) {
        return Screen{[=](View& root) {
            auto box = View::create(Rect::make(0, 100, 200, 80));
            box->setClipsToBounds(true);
            root.addSubview(box);
            auto view = ImageView::create(Rect::make(x, 10, 40, 40));
            view->setImage(disc({40, 40}, kPurple));
            box->addSubview(view);
        }};
    };
    auto offScreen = [](double x) {
        return Screen{[=](View& root) {
            auto view = ImageView::create(Rect::make(x, 100, 40, 40));
            view->setImage(disc({40, 40}, kPurple));
            root.addSubview(view);
        }};
    };
    expectCases({
        {"a banner running on under the screen beside it", Rule::PictureCut, menu(300), menu(240)},
        {"an icon crossed by its row's line", Rule::PictureCut, row(257), row(266)},
        {"an icon cut by the panel that holds it", Rule::PictureCut, panel(180), panel(150)},
        {"an icon running out of the screen", Rule::PictureCut, offScreen(300), offScreen(270)},
    });
    EXPECT_TRUE(has(check(underPanel(false)), Rule::PictureCut)) << "an icon half under a panel laid over it";
    for (auto& [name, screen] : std::vector<std::pair<const char*, Screen>>{
             {"an icon's edge under a line", row(258.5)},
             {"a decoration", menu(300, true)},
             {"an icon half under a pop-over's bubble", underPanel(true)},
             {"a screen's ground taller than its view", Screen{[](View& root) {
                  auto context = GraphicsContext::create(Size{320, 568}, true, 1);
                  context->setFillColor(kPurple);
                  context->fillRect(Rect::make(0, 0, 320, 568));
                  context->setFillColor(Color::whiteColor());
                  context->fillRect(Rect::make(100, 200, 120, 40));
                  auto view = ImageView::create(Rect::make(0, 64, 320, 504));
                  view->setImage(context->takeImage());
                  view->setContentMode(ContentMode::Center);
                  root.addSubview(view);
              }}},
             {"a picture wholly under another screen", Screen{[](View& root) {
                  auto view = ImageView::create(Rect::make(270, 100, 40, 40));
                  view->setImage(disc({40, 40}, kPurple));
                  root.addSubview(view);
                  auto front = View::create(Rect::make(260, 0, 60, 568));
                  front->setBackgroundColor(Color::whiteColor());
                  root.addSubview(front);
              }}},
         }) {
        auto findings = check(screen);
        EXPECT_FALSE(has(findings, Rule::PictureCut)) << name << "\n" << describe(findings);
    }
}

// A row that asks for an accessory must show it: read from the pixels in the room the row keeps for it, painted
// here as a renderer would leave them (nothing) or draw them (a chevron), so that the rule holds whoever draws it.
TEST_F(DrawnScreenCheckTest, EveryAccessoryARowAsksForIsDrawn) {
    const Rect frame = Rect::make(0, 100, 320, 44);
    auto row = [=](TableViewCellAccessoryType type, bool drawn) {
        Screen screen{[=](View& root) {
            auto cell = TableViewCell::create();
            cell->setFrame(frame);
            cell->setBackgroundColor(Color::whiteColor());
            cell->textLabel()->setText("Support contacts");
            cell->setAccessoryType(type);
            root.addSubview(cell);
        }};
        const double room = frame.maxX() - TableViewCell::accessoryWidth;
        screen.paint = [=](cairo_t* cr) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_rectangle(cr, room, frame.minY(), TableViewCell::accessoryWidth, frame.height() - 1);
            cairo_fill(cr);
            if (!drawn) return;
            // A chevron in the row's grey.
            cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, room + 10, frame.midY() - 7);
            cairo_line_to(cr, room + 17, frame.midY());
            cairo_line_to(cr, room + 10, frame.midY() + 7);
            cairo_stroke(cr);
        };
        return screen;
    };
    std::vector<Case> cases = {
        {"a disclosure indicator asked for, not drawn", Rule::AccessoryMissing,
         row(TableViewCellAccessoryType::DisclosureIndicator, false),
         row(TableViewCellAccessoryType::DisclosureIndicator, true)},
        {"a check mark asked for, not drawn", Rule::AccessoryMissing, row(TableViewCellAccessoryType::Checkmark, false),
         row(TableViewCellAccessoryType::Checkmark, true)},
    };
    expectCases(cases);
    // A row that asks for none, or gives a view of its own, keeps no room to read.
    auto findings = check(row(TableViewCellAccessoryType::None, false));
    EXPECT_FALSE(has(findings, Rule::AccessoryMissing)) << describe(findings);
}

// The check reads each text where its view draws it: a text view's text in its attributed font, inside its
// insets and line padding, lies on a label below it only when drawn that large.
TEST_F(DrawnScreenCheckTest, TextsAreReadWhereTheirViewsDrawThem) {
    auto textView = [](double fontSize) {
        return Screen{[=](View& root) {
            auto view = TextView::create(Rect::make(20, 100, 280, 120));
            AttributedString text("Terms of the subscription");
            text.addFont(Font::systemFont(fontSize), 0, text.text.size());
            view->setAttributedText(text);
            view->setFont(Font::systemFont(12));
            view->setEditable(false);
            root.addSubview(view);
            root.addSubview(label("Accept", Rect::make(20, 150, 200, 24)));
        }};
    };
    std::vector<Case> cases = {
        {"a text view's large attributed font reaching down onto a label", Rule::Overlap, textView(30), textView(12)},
    };
    expectCases(cases);
}

TEST_F(DrawnScreenCheckTest, HiddenAndCoveredViewsAreNotQuestioned) {
    auto findings = check(Screen{[](View& root) {
        // Hidden, clipped away, scrolled out of a box, covered by an opaque view drawn later: none is seen.
        auto hidden = label("Hidden", Rect::make(20, 100, 20, 24), Color::whiteColor());
        hidden->setHidden(true);
        root.addSubview(hidden);
        auto box = View::create(Rect::make(20, 150, 100, 30));
        box->setClipsToBounds(true);
        box->addSubview(label("Outside", Rect::make(0, 40, 20, 24), Color::whiteColor()));
        root.addSubview(box);
        root.addSubview(label("Under", Rect::make(20, 200, 40, 24), Color::whiteColor()));
        auto cover = View::create(Rect::make(10, 190, 300, 50));
        cover->setBackgroundColor(Color::white(0.9));
        root.addSubview(cover);
    }});
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

#ifndef NDEBUG
// The marks a screen sets on its views, like the views themselves, are the main thread's: a mark set from another
// thread stops the program at once and names the member.
TEST_F(DrawnScreenCheckTest, MarksAreSetOnTheMainThreadOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto marked = label("A long title shortened on purpose", Rect::make(20, 100, 80, 24));
    struct Mark {
        const char* member;
        std::function<void()> set;
    };
    const Mark marks[] = {
        {"DrawnScreenCheck::allowTruncation", [&] { DrawnScreenCheck::allowTruncation(marked); }},
        {"DrawnScreenCheck::allowOverlap", [&] { DrawnScreenCheck::allowOverlap(marked); }},
        {"DrawnScreenCheck::markDecoration", [&] { DrawnScreenCheck::markDecoration(marked); }},
    };
    for (const Mark& mark : marks) {
        SCOPED_TRACE(mark.member);
        EXPECT_DEATH(
            {
                std::thread other(mark.set);
                other.join();
            },
            std::string(mark.member) + " is main thread only");
        mark.set();  // on the main thread it is allowed
    }
    EXPECT_TRUE(DrawnScreenCheck::truncationAllowed(*marked));
}
#endif

}  // namespace
