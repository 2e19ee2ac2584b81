#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <thread>

#include "platform/display/DesktopWindow.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewCellAccessory.h"
#include "platform/ui/TextField.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

// A display that records what it is shown and hands out the events a test queues.
class FakeBackend : public DisplayBackend {
public:
    struct State {
        std::deque<DisplayEvent> events;
        int presents = 0;
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;     // the last frame, row by row
        std::pair<int, int> changedRows;  // the last frame's rows that changed: first, count
        std::vector<std::string> titles;
        std::atomic<int> wakes{0};
        bool refuse = false;
    };
    explicit FakeBackend(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool connect(std::string& error) override {
        if (state_->refuse) error = "no display here";
        return !state_->refuse;
    }
    double suggestedScale() override { return 2; }
    bool openWindow(const std::string& title, int width, int height, std::string&) override {
        state_->width = width;
        state_->height = height;
        state_->titles.push_back(title);
        return true;
    }
    void setTitle(const std::string& title) override { state_->titles.push_back(title); }
    double refreshRate() override { return 60; }
    void present(const uint32_t* pixels, int width, int height, int stride, int firstRow, int rows) override {
        ++state_->presents;
        state_->changedRows = {firstRow, rows};
        state_->pixels.clear();
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(pixels) + y * stride);
            state_->pixels.insert(state_->pixels.end(), row, row + width);
        }
    }
    bool pollEvent(DisplayEvent& event) override {
        if (state_->events.empty()) return false;
        event = state_->events.front();
        state_->events.pop_front();
        return true;
    }
    void waitForEvents(double) override {}
    void wake() override { ++state_->wakes; }

private:
    std::shared_ptr<State> state_;
};

DisplayEvent mouse(DisplayEvent::Kind kind, double x, double y) {
    DisplayEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.primaryButton = true;
    return e;
}

DisplayEvent keyEvent(DisplayEvent::Key key, bool shift = false) {
    DisplayEvent e;
    e.kind = DisplayEvent::Kind::Key;
    e.key = key;
    e.shift = shift;
    return e;
}

DisplayEvent textEvent(std::string text) {
    DisplayEvent e;
    e.kind = DisplayEvent::Kind::Text;
    e.text = std::move(text);
    return e;
}

// A screen of two fields, a button and a scroll view of tall content, in the key window, shown in a desktop
// window at scale 2 over a fake display.
class DesktopWindowTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        auto root = std::make_shared<ViewController>();
        auto view = root->view();
        view->setBackgroundColor(Color::whiteColor());
        user = TextField::create(Rect::make(20, 40, 280, 30));
        password = TextField::create(Rect::make(20, 80, 280, 30));
        button = Button::create(Rect::make(20, 120, 280, 44));
        button->setBackgroundColor(Color::rgba(0, 0.5, 1));
        button->addTarget(
            {}, [this](Control&) { ++taps; }, ControlEventTouchUpInside);
        scroller = ScrollView::create(Rect::make(0, 200, 320, 300));
        scroller->setContentSize(Size{320, 1200});
        auto content = View::create(Rect::make(0, 0, 320, 1200));
        content->setBackgroundColor(Color::rgba(1, 0.8, 0.2));
        scroller->addSubview(content);
        for (auto& v : std::vector<std::shared_ptr<View>>{user, password, button, scroller}) view->addSubview(v);
        navigation = NavigationController::create(root);
        navigation->setNavigationBarHidden(true, false);  // the screen's own views at the top
        keyWindow = showInKeyWindow(navigation);
        keyWindow->setBackgroundColor(Color::whiteColor());
        runUntilIdle();

        DesktopWindow::Options options;
        options.title = "Brand";
        options.status = [this] { return "Brand - " + std::to_string(++statusCalls); };
        options.topScreen = [this] { return navigation->topViewController(); };
        std::string error;
        window = DesktopWindow::openWithBackend(std::make_unique<FakeBackend>(display), options, error);
        ASSERT_TRUE(window) << error;
    }
    void TearDown() override {
        if (window) window->close();
        PlatformTest::TearDown();
    }

    // Hands the events to the window as one turn of the loop would, then lets the work they caused run.
    void send(std::vector<DisplayEvent> events) {
        for (auto& e : events) display->events.push_back(e);
        window->perform(false);
        runUntilIdle();
        window->perform(false);
    }
    // A click at a point of the window (in points), as pixels.
    void click(Point p, Point jitter = {}) {
        send({mouse(DisplayEvent::Kind::ButtonDown, p.x * 2, p.y * 2),
              mouse(DisplayEvent::Kind::Motion, (p.x + jitter.x) * 2, (p.y + jitter.y) * 2),
              mouse(DisplayEvent::Kind::ButtonUp, (p.x + jitter.x) * 2, (p.y + jitter.y) * 2)});
    }

    std::shared_ptr<FakeBackend::State> display = std::make_shared<FakeBackend::State>();
    std::shared_ptr<TextField> user, password;
    std::shared_ptr<Button> button;
    std::shared_ptr<ScrollView> scroller;
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<Window> keyWindow;
    std::shared_ptr<DesktopWindow> window;
    int taps = 0;
    int statusCalls = 0;
};

TEST_F(DesktopWindowTest, OpensAtTheScreensSizeTimesTheScaleAndShowsTheRenderersPictureOnlyWhenItChanges) {
    EXPECT_EQ(display->width, 640);
    EXPECT_EQ(display->height, 1136);
    window->perform(true);
    ASSERT_EQ(display->presents, 1);
    auto picture = Renderer::imageOfView(*keyWindow, 2);
    cairo_surface_t* surface = picture->surface();
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    size_t differing = 0;
    for (int y = 0; y < 1136; ++y)
        for (int x = 0; x < 640; ++x)
            if (display->pixels[size_t(y) * 640 + size_t(x)] !=
                reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) + y * stride)[x])
                ++differing;
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(display->titles.back(), "Brand - 1");

    // Nothing ran and nothing came: nothing is drawn. Work that changes nothing draws but shows nothing new.
    window->perform(false);
    window->perform(true);
    EXPECT_EQ(display->presents, 1);
    button->setBackgroundColor(Color::rgba(1, 0, 0));
    window->perform(true);
    EXPECT_EQ(display->presents, 2);
}

TEST_F(DesktopWindowTest, AClickTapsEvenWithSomeJitterButADragScrollsInstead) {
    click(Point{160, 142});
    EXPECT_EQ(taps, 1);
    click(Point{160, 142}, Point{2, 1});
    EXPECT_EQ(taps, 2);
    // Pressed on the button, dragged off it: the touch ends outside, no tap.
    click(Point{160, 142}, Point{0, 60});
    EXPECT_EQ(taps, 2);

    send({mouse(DisplayEvent::Kind::ButtonDown, 160 * 2, 450 * 2), mouse(DisplayEvent::Kind::Motion, 160 * 2, 400 * 2),
          mouse(DisplayEvent::Kind::Motion, 160 * 2, 300 * 2), mouse(DisplayEvent::Kind::ButtonUp, 160 * 2, 300 * 2)});
    EXPECT_EQ(scroller->contentOffset().y, 150);
    // Moves without the button held are only the pointer passing by.
    send({mouse(DisplayEvent::Kind::Motion, 160 * 2, 200 * 2)});
    EXPECT_EQ(scroller->contentOffset().y, 150);
}

TEST_F(DesktopWindowTest, TheWheelScrollsTheScrollViewUnderThePointerWithinItsContent) {
    DisplayEvent wheel;
    wheel.kind = DisplayEvent::Kind::Wheel;
    wheel.x = 160 * 2;
    wheel.y = 300 * 2;
    wheel.wheelY = -3;  // towards the person: further down the content
    send({wheel});
    EXPECT_EQ(scroller->contentOffset().y, 3 * DesktopWindow::kWheelStep);
    wheel.wheelY = 10;
    send({wheel});
    EXPECT_EQ(scroller->contentOffset().y, 0) << "not above the content's top";
    wheel.y = 50 * 2;  // over the fields: nothing scrolls
    wheel.wheelY = -3;
    send({wheel});
    EXPECT_EQ(scroller->contentOffset().y, 0);
}

TEST_F(DesktopWindowTest, KeysTypeIntoTheClickedFieldAndTabMovesOnThroughTheFields) {
    click(Point{160, 55});
    ASSERT_TRUE(user->isFirstResponder());
    send({textEvent("4512"), textEvent("3x"), keyEvent(DisplayEvent::Key::Backspace)});
    EXPECT_EQ(user->text(), "45123");
    send({keyEvent(DisplayEvent::Key::Tab), textEvent("secret")});
    EXPECT_TRUE(password->isFirstResponder());
    EXPECT_EQ(password->text(), "secret");
    send({keyEvent(DisplayEvent::Key::Tab)});
    EXPECT_TRUE(user->isFirstResponder()) << "tab wraps round to the first field";
    send({keyEvent(DisplayEvent::Key::Tab, true)});
    EXPECT_TRUE(password->isFirstResponder()) << "shift-tab goes back";
}

TEST_F(DesktopWindowTest, EscapeGoesBackOnTheNavigationControllerAndNotPastItsRoot) {
    auto second = std::make_shared<ViewController>();
    navigation->pushViewController(second, true);
    advance(1);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    send({keyEvent(DisplayEvent::Key::Escape)});
    advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    send({keyEvent(DisplayEvent::Key::Escape)});
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// The colour of the frame shown at a point (in points) as 0xRRGGBB.
uint32_t shownAt(const FakeBackend::State& display, Point p) {
    return display.pixels[size_t(p.y * 2) * size_t(display.width) + size_t(p.x * 2)] & 0xffffffu;
}

TEST_F(DesktopWindowTest, APushSlidesBothScreensAndAPopSlidesTheOldOneAwayOverTheNewOne) {
    auto root = navigation->topViewController();
    root->view()->setBackgroundColor(Color::rgba(1, 0, 0));
    auto second = std::make_shared<ViewController>();
    second->view()->setBackgroundColor(Color::rgba(0, 0, 1));
    const Point left{10, 550}, right{310, 550};  // below the fields and the scroll view
    window->perform(true);
    ASSERT_EQ(shownAt(*display, left), 0xff0000u);

    // Halfway through a push: the new screen has come in over the right part, the old one still shows on the
    // left, moved a little (not the window's white behind it).
    navigation->pushViewController(second, true);
    advance(NavigationController::transitionDuration / 2);
    window->perform(true);
    EXPECT_EQ(shownAt(*display, left), 0xff0000u);
    EXPECT_EQ(shownAt(*display, right), 0x0000ffu);
    advance(NavigationController::transitionDuration);
    window->perform(true);
    window->perform(false);
    EXPECT_EQ(shownAt(*display, left), 0x0000ffu);

    // Halfway back: the leaving screen still covers the right part, the one it uncovers shows on the left.
    navigation->popViewControllerAnimated(true);
    advance(NavigationController::transitionDuration / 2);
    window->perform(true);
    EXPECT_EQ(shownAt(*display, left), 0xff0000u);
    EXPECT_EQ(shownAt(*display, right), 0x0000ffu);
    advance(NavigationController::transitionDuration);
    window->perform(true);
    window->perform(false);
    EXPECT_EQ(shownAt(*display, right), 0xff0000u);
}

TEST_F(DesktopWindowTest, APresentedScreenSlidesUpAndItsDismissalSlidesItDownWithNoFrameOfItBackInPlace) {
    navigation->topViewController()->view()->setBackgroundColor(Color::rgba(1, 0, 0));
    auto modal = std::make_shared<ViewController>();
    modal->view()->setBackgroundColor(Color::rgba(0, 0, 1));
    const Point top{160, 20}, bottom{160, 550};
    const double half = ViewController::transitionDuration / 2;
    window->perform(true);
    ASSERT_EQ(shownAt(*display, top), 0xff0000u);

    // Halfway up: the new screen covers the lower part only.
    navigation->presentViewController(modal, true);
    advance(half);
    window->perform(true);
    EXPECT_EQ(shownAt(*display, top), 0xff0000u);
    EXPECT_EQ(shownAt(*display, bottom), 0x0000ffu);
    advance(ViewController::transitionDuration);
    window->perform(true);
    window->perform(false);
    EXPECT_EQ(shownAt(*display, top), 0x0000ffu);

    // Halfway down: the screen beneath shows at the top, the leaving one still at the bottom.
    modal->dismissViewControllerAnimated(true);
    advance(half);
    window->perform(true);
    EXPECT_EQ(shownAt(*display, top), 0xff0000u);
    EXPECT_EQ(shownAt(*display, bottom), 0x0000ffu);
    // Past the move's end, before the dismissal's own end has run: the tree still has the screen, the window
    // does not show it.
    clock().advance(half + window->frameInterval());
    window->perform(false);
    ASSERT_TRUE(modal->view()->superview());
    EXPECT_EQ(shownAt(*display, top), 0xff0000u);
    EXPECT_EQ(shownAt(*display, bottom), 0xff0000u);
    advance(0);
    window->perform(true);
    EXPECT_FALSE(modal->view()->superview());
    EXPECT_EQ(shownAt(*display, bottom), 0xff0000u);

    // Presented again, it comes up from below as the first time.
    navigation->presentViewController(modal, true);
    advance(half);
    window->perform(true);
    EXPECT_EQ(shownAt(*display, top), 0xff0000u);
    EXPECT_EQ(shownAt(*display, bottom), 0x0000ffu);
}

TEST_F(DesktopWindowTest, ASpinnerTurnsFromFrameToFrameWhileItAnimatesAndOnlyItsRowsAreSent) {
    auto spinner = ActivityIndicatorView::create(ActivityIndicatorStyle::Gray);
    spinner->setCenter(Point{160, 540});
    navigation->topViewController()->view()->addSubview(spinner);
    spinner->startAnimating();
    window->perform(true);
    const auto first = display->pixels;
    const int presents = display->presents;
    advance(1.0 / 12);
    window->perform(false);  // no work ran: the turning spinner alone asks for the frame
    ASSERT_EQ(display->presents, presents + 1);
    EXPECT_NE(display->pixels, first);
    EXPECT_GE(display->changedRows.first, (540 - 10) * 2);
    EXPECT_LE(display->changedRows.first + display->changedRows.second, (540 + 10) * 2);
    // Stopped, it stands still.
    spinner->stopAnimating();
    spinner->setHidesWhenStopped(false);
    spinner->setHidden(false);
    advance(window->frameInterval());
    window->perform(true);
    const int still = display->presents;
    advance(1.0 / 12);
    window->perform(true);
    EXPECT_EQ(display->presents, still);
}

class TwentyRows : public TableViewDataSource {
public:
    int numberOfRowsInSection(TableView&, int) override { return 20; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath indexPath) override {
        auto cell = TableViewCell::create();
        cell->textLabel()->setText("Row " + std::to_string(indexPath.row));
        return cell;
    }
};

// Each property that changes what a view draws marks the view: the work that changed it alone is drawn at once,
// and nothing else (no look again after a while) would show it.
TEST_F(DesktopWindowTest, AChangeToAnyPropertyAViewDrawsIsShownAfterTheWorkThatMadeIt) {
    auto view = navigation->topViewController()->view();
    auto label = Label::create(Rect::make(20, 170, 280, 24));
    label->setText("Before");
    auto picture = ImageView::create(Rect::make(20, 506, 40, 40));
    auto box = View::create(Rect::make(70, 506, 40, 40));
    box->setBackgroundColor(Color::rgba(0, 0.5, 0));
    auto toggle = Switch::create(Rect::make(120, 510, 51, 31));
    auto rows = std::make_shared<TwentyRows>();
    auto table = TableView::create(Rect::make(180, 504, 140, 60));
    table->setDataSource(rows);
    for (auto& v : std::vector<std::shared_ptr<View>>{label, picture, box, toggle, table}) view->addSubview(v);
    auto canvas = GraphicsContext::create(Size{8, 8});
    canvas->setFillColor(Color::rgba(0.8, 0, 0.8));
    canvas->fillRect(Rect::make(0, 0, 8, 8));
    auto purple = canvas->takeImage();

    const std::vector<std::pair<std::string, std::function<void()>>> changes{
        {"a label's text", [&] { label->setText("After"); }},
        {"a label's colour", [&] { label->setTextColor(Color::rgba(1, 0, 0)); }},
        {"an image view's picture", [&] { picture->setImage(purple); }},
        {"a view hidden", [&] { box->setHidden(true); }},
        {"a view shown again at another frame",
         [&] {
             box->setHidden(false);
             box->setFrame(Rect::make(70, 520, 40, 40));
         }},
        {"a layer's border", [&] { box->layer().setBorderWidth(4); }},
        {"a switch turned on", [&] { toggle->setOn(true); }},
        {"a table's scroll",
         [&] {
             table->setContentOffset(Point{0, 44});
         }},
        {"a table's separators", [&] { table->setSeparatorColor(Color::rgba(0, 0, 1)); }},
    };
    runUntilIdle();
    window->perform(true);
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        advance(1);
        window->perform(true);  // whatever was owed is shown
        const int presents = display->presents;
        const auto before = display->pixels;
        change();
        runUntilIdle();  // with the layout it asked for, as the loop runs it
        window->perform(true);
        ASSERT_EQ(display->presents, presents + 1);
        EXPECT_NE(display->pixels, before);
        // And no frame after it while nothing changes.
        advance(1);
        window->perform(true);
        EXPECT_EQ(display->presents, presents + 1);
    }
}

TEST_F(DesktopWindowTest, AMoveIsShownOnEveryBeatAndItsEndOnTheFirstBeatAfterIt) {
    auto box = View::create(Rect::make(0, 540, 40, 40));
    box->setBackgroundColor(Color::rgba(1, 0, 0));
    navigation->topViewController()->view()->addSubview(box);
    runUntilIdle();
    window->perform(true);
    ASSERT_EQ(display->presents, 1);
    const double beat = window->frameInterval();
    // A linear move that ends between the 15th and the 16th beat, to x 260...300.
    View::animate(15.5 * beat, 0, AnimationOptionCurveLinear, [&] { box->setCenter(Point{280, 560}); });
    window->perform(true);
    // Beat after beat with no work in between: only the move asks for frames.
    for (int i = 1; i <= 16; ++i) {
        const int before = display->presents;
        clock().advance(beat);
        window->perform(false);
        ASSERT_EQ(display->presents, before + 1) << "beat " << i;
        EXPECT_EQ(shownAt(*display, Point{299, 560}) == 0xff0000u, i == 16) << "beat " << i;
    }
    clock().advance(beat);
    window->perform(false);
    EXPECT_EQ(shownAt(*display, Point{299, 560}), 0xff0000u);
}

class RecordingAlertDelegate : public AlertViewDelegate {
public:
    void clickedButtonAtIndex(AlertView&, int index) override { clicked.push_back(index); }
    std::vector<int> clicked;
};

TEST_F(DesktopWindowTest, AnAlertIsDrawnOverTheWindowAndTakesTheClicksAndKeys) {
    auto delegate = std::make_shared<RecordingAlertDelegate>();
    auto alert = AlertView::create("Wrong password", "Try again", delegate, std::string("Cancel"), {"Retry"});
    alert->show();
    runUntilIdle();
    window->perform(true);
    const auto before = display->pixels;
    // Clicks beside the alert do nothing: the button under the backdrop is not tapped.
    click(Point{160, 142});
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(delegate->clicked.empty());
    // Typing does not reach the field behind it; return taps the default button.
    user->becomeFirstResponder();
    send({textEvent("x"), keyEvent(DisplayEvent::Key::Return)});
    EXPECT_EQ(user->text(), "");
    EXPECT_EQ(delegate->clicked, std::vector<int>{1});
    runUntilIdle();

    // A click on the second alert's cancel button (the left half of the button row, centred on screen).
    auto second = AlertView::create("Second", "", delegate, std::string("Cancel"), {"OK"});
    second->show();
    runUntilIdle();
    window->perform(true);
    EXPECT_NE(display->pixels, before) << "the alert shows";
    bool tapped = false;
    for (double y = 250; y < 330 && !tapped; y += 4) {
        click(Point{100, y});
        tapped = !delegate->clicked.empty() && delegate->clicked.size() == 2;
    }
    ASSERT_TRUE(tapped);
    EXPECT_EQ(delegate->clicked.back(), 0);
}

// Five rows of one wheel.
class FiveRows : public PickerViewDataSource, public PickerViewDelegate {
public:
    int numberOfComponentsInPickerView(PickerView&) override { return 1; }
    int numberOfRowsInComponent(PickerView&, int) override { return 5; }
    std::string titleForRow(PickerView&, int row, int) override { return "Row " + std::to_string(row); }
};

// Pixels of the frame shown in a rectangle (points) whose green is below `below`.
int darkPixelsShown(const FakeBackend::State& display, Rect r, uint32_t below = 0x60) {
    int count = 0;
    for (int y = int(r.minY() * 2); y < int(r.maxY() * 2); ++y)
        for (int x = int(r.minX() * 2); x < int(r.maxX() * 2); ++x)
            if (((display.pixels[size_t(y) * size_t(display.width) + size_t(x)] >> 8) & 0xff) < below) ++count;
    return count;
}

TEST_F(DesktopWindowTest, AnAlertAPickerAndARowsDisclosureIndicatorAreInTheHeadlessPictureWhereTheWindowDrawsThem) {
    auto view = navigation->topViewController()->view();
    auto rows = std::make_shared<FiveRows>();
    auto picker = PickerView::create(Rect::make(0, 40, 320, 150));
    picker->setDataSource(rows);
    picker->setDelegate(rows);
    picker->setShowsSelectionIndicator(true);
    picker->selectRow(2, 0, false);
    view->addSubview(picker);
    auto cell = TableViewCell::create();
    cell->setFrame(Rect::make(0, 510, 320, 44));
    cell->setBackgroundColor(Color::whiteColor());
    cell->textLabel()->setText("Support contacts");
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    view->addSubview(cell);
    auto alert =
        AlertView::create("Remove the number?", "It goes from every screen.", {}, std::string("Cancel"), {"Remove"});
    alert->show();
    runUntilIdle();
    window->perform(true);

    // The window shows the renderer's picture, pixel for pixel.
    auto picture = Renderer::imageOfView(*keyWindow, 2);
    cairo_surface_t* surface = picture->surface();
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    size_t differing = 0;
    for (int y = 0; y < 1136; ++y)
        for (int x = 0; x < 640; ++x)
            if (display->pixels[size_t(y) * 640 + size_t(x)] !=
                reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) + y * stride)[x])
                ++differing;
    EXPECT_EQ(differing, 0u);

    // The alert: the screen dimmed around its light panel, its buttons' titles in blue on the panel.
    ASSERT_TRUE(alert->panel()->window());
    const Rect panel = alert->panel()->convertRectToView(alert->panel()->bounds(), nullptr);
    EXPECT_EQ(shownAt(*display, Point{5, 5}), 0x999999u);
    EXPECT_EQ(shownAt(*display, Point{panel.midX(), panel.minY() + 4}), 0xf8f8f8u);
    auto remove = alert->buttonAtIndex(1);
    const Rect title = remove->titleLabel()->convertRectToView(remove->titleLabel()->bounds(), nullptr);
    EXPECT_GT(darkPixelsShown(*display, title, 0xc0), 20) << "the button's title";
    EXPECT_FALSE(panel.intersects(picker->frame()));
    // The picker: its selected row's title across its middle, on its face.
    const Rect middle = picker->convertRectToView(picker->selectionRect(0), nullptr);
    EXPECT_GT(darkPixelsShown(*display, middle), 50);
    EXPECT_EQ(shownAt(*display, Point{2, 42}), 0x999999u) << "the picker's white face, dimmed";
    // The row's chevron, in the width the row keeps for it, in the row's text colour.
    auto indicator = cell->accessoryIndicator();
    ASSERT_TRUE(indicator);
    const Rect mark = indicator->convertRectToView(indicator->markRect(), nullptr);
    EXPECT_GE(mark.minX(), 320 - TableViewCell::accessoryWidth);
    EXPECT_GT(darkPixelsShown(*display, mark), 10);
    EXPECT_EQ(darkPixelsShown(*display, mark.offsetBy(-20, 0)), 0);

    // Gone with the alert, the picker and the row show undimmed.
    alert->tapButtonAtIndex(0);
    runUntilIdle();
    window->perform(true);
    EXPECT_FALSE(alert->superview());
    EXPECT_EQ(shownAt(*display, Point{2, 42}), 0xffffffu);
}

TEST_F(DesktopWindowTest, AnAlertShownBeforeThereIsAKeyWindowAndOneShownUnderLaterViewsStaysOnTop) {
    auto app = Application::shared();
    auto early = AlertView::create("Early", "", {}, std::string("OK"));
    app->setKeyWindowInternal(nullptr);
    early->show();
    EXPECT_FALSE(early->superview());
    keyWindow->makeKeyWindow();
    EXPECT_EQ(early->superview(), keyWindow);
    // A view added to the window later (a wait overlay) goes beneath it.
    auto overlay = View::create(keyWindow->bounds());
    keyWindow->addSubview(overlay);
    EXPECT_EQ(keyWindow->subviews().back(), early);
    keyWindow->bringSubviewToFront(overlay.get());
    EXPECT_EQ(keyWindow->subviews().back(), early);
    auto second = AlertView::create("Second", "", {}, std::string("OK"));
    second->show();
    EXPECT_EQ(keyWindow->subviews().back(), second);
}

TEST_F(DesktopWindowTest, EscapeClosesTheDialogOnTopBeforeItGoesBack) {
    auto second = std::make_shared<ViewController>();
    navigation->pushViewController(second, true);
    advance(1);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    // An action sheet over the screen: escape is its cancel button.
    auto sheet = ActionSheet::create("Choose", {}, std::string("Cancel"), std::nullopt, {"One", "Two"});
    sheet->showInView(second->view());
    runUntilIdle();
    send({keyEvent(DisplayEvent::Key::Escape)});
    advance(1);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(sheet->superview());
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    // An alert without a cancel button stays, and nothing behind it goes back.
    auto alert = AlertView::create("Wait", "", {}, std::nullopt, {"Go on"});
    alert->show();
    send({keyEvent(DisplayEvent::Key::Escape)});
    advance(1);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    alert->tapButtonAtIndex(0);
    runUntilIdle();
    // With no dialog left, escape goes back.
    send({keyEvent(DisplayEvent::Key::Escape)});
    advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(DesktopWindowTest, TheFocusedFieldShowsACaretThatBlinksWithTheClockAndMovesWithTyping) {
    // The caret's pixels: what differs between a frame with it and the frame half a second later.
    auto caretColumns = [&]() -> std::pair<int, int> {
        advance(0.01);
        window->perform(false);
        const auto on = display->pixels;
        advance(0.5);
        window->perform(false);  // nothing ran: the blink alone asks for the frame
        const auto off = display->pixels;
        int first = display->width, last = -1;
        for (size_t i = 0; i < on.size(); ++i)
            if (on[i] != off[i]) {
                const int x = int(i % size_t(display->width)), y = int(i / size_t(display->width));
                EXPECT_TRUE(y >= 40 * 2 && y < 70 * 2) << "a change outside the field, at " << x << "," << y;
                first = std::min(first, x), last = std::max(last, x);
            }
        advance(0.5);  // on again
        window->perform(false);
        return {first, last};
    };
    click(Point{160, 55});
    ASSERT_TRUE(user->isFirstResponder());
    window->perform(true);
    auto [first, last] = caretColumns();
    EXPECT_EQ(first, 20 * 2) << "at the start of the empty field";
    EXPECT_EQ(last, 22 * 2 - 1) << "two points wide";
    EXPECT_EQ(shownAt(*display, Point{21, 55}), 0x000000u) << "in the text's colour";

    send({textEvent("WW")});
    auto [typedFirst, typedLast] = caretColumns();
    const double after = 20 + singleLineWidth("WW", user->font());
    EXPECT_NEAR(typedFirst / 2.0, after, 1) << "after the text typed";
    EXPECT_EQ(typedLast - typedFirst, 3);

    // Not focused: no caret, and nothing blinks.
    user->resignFirstResponder();
    window->perform(true);
    const int presents = display->presents;
    advance(0.5);
    window->perform(false);
    advance(0.5);
    window->perform(false);
    EXPECT_EQ(display->presents, presents);
}

TEST_F(DesktopWindowTest, ClosingTheWindowTerminatesAndStopsTheLoop) {
    DisplayEvent quit;
    quit.kind = DisplayEvent::Kind::Quit;
    bool terminated = false;
    auto observer = std::make_shared<int>(0);
    NotificationCenter::defaultCenter().addObserver(observer, Application::willTerminateNotification,
                                                    [&](const Notification&) { terminated = true; });
    send({quit});
    EXPECT_TRUE(window->wasClosedByUser());
    EXPECT_TRUE(terminated);
}

TEST_F(DesktopWindowTest, PostsFromOtherThreadsWakeTheWindowAndTheLoopRunsItsEventsBetweenTasks) {
    std::thread([] { dispatchMain([] {}); }).join();
    EXPECT_GE(display->wakes.load(), 1);
    // The loop's own run: a posted task, then the queued click, then the loop stops from a task.
    display->events.push_back(mouse(DisplayEvent::Kind::ButtonDown, 160 * 2, 142 * 2));
    display->events.push_back(mouse(DisplayEvent::Kind::ButtonUp, 160 * 2, 142 * 2));
    dispatchMain([] {});
    dispatchAfter(0, [] { dispatchMain([] { RunLoop::main().stop(); }); });
    RunLoop::main().run();
    EXPECT_EQ(taps, 1);
}

TEST(DesktopWindowOpenTest, RefusesPlainlyWithoutADesktopDisplay) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedDisplay = display ? display : "", savedWayland = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string error;
    auto window = DesktopWindow::open({}, error);
    if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
    EXPECT_FALSE(window);
    EXPECT_NE(error.find("needs a desktop display"), std::string::npos) << error;
}

}  // namespace
