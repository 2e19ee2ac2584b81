/*
 * Drives sample screens with simulated typing, taps, swipes and drags, and checks how text fields,
 * buttons, gesture recognizers, scroll views and interface files respond. The interaction tests
 * build a view tree, show it in a key window and only then create a driver to send input. The
 * interface file tests register a builder function under a bundle and a name, load it with an
 * owner and look at the objects and outlets that result. Registrations outlive the builder's
 * scope, so a test that registers a file also unregisters it at its end.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Exception.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

// A small log-in screen from an interface file: two fields, a button, a result label.
class SampleLoginScreen : public ViewController, public TextFieldDelegate {
public:
    // The name and the empty bundle are the pair that registerSampleLogin registers under. Each
    // outlet name must match a connect call in that builder, since a connection to an outlet
    // nobody declared throws.
    SampleLoginScreen() : ViewController("SampleLogin", "") {
        outlet("userField", userField);
        outlet("passwordField", passwordField);
        outlet("loginButton", loginButton);
        outlet("resultLabel", resultLabel);
    }
    // The outlets are already connected here, so they are used without a null check. The cast goes
    // sideways from ViewController to the class's other base, and gives null if TextFieldDelegate
    // is ever dropped from the base list.
    void viewDidLoad() override {
        userField->setDelegate(std::dynamic_pointer_cast<TextFieldDelegate>(self<ViewController>()));
        passwordField->setDelegate(std::dynamic_pointer_cast<TextFieldDelegate>(self<ViewController>()));
        // The target is handed over weakly because the screen owns the button through its outlet.
        // A strong pointer to the screen in the button's action would make a cycle that keeps both
        // alive.
        loginButton->addTarget(
            weakSelf<ViewController>(), [this](Control&) { login(); }, ControlEventTouchUpInside);
    }
    // Fields are told apart by address. Return in the user field moves the focus on to the
    // password, and return in the other field logs in just as the button does.
    bool textFieldShouldReturn(TextField& field) override {
        if (&field == userField.get()) passwordField->becomeFirstResponder();
        else
            login();
        return true;
    }
    void login() {
        // Gives up the focus whichever way the login was started, which the test checks after
        // tapping the button.
        view()->endEditing(true);
        resultLabel->setText(userField->text() == "4512345678" && passwordField->text() == "secret"
                                 ? "Welcome " + userField->text()
                                 : "Wrong number or password");
    }

    std::shared_ptr<TextField> userField, passwordField;
    std::shared_ptr<Button> loginButton;
    std::shared_ptr<Label> resultLabel;
};

void registerSampleLogin() {
    InterfaceFile::registerFile("", "SampleLogin", [](InterfaceBuilder& b) {
        auto view = b.make<View>(Rect::make(0, 0, 320, 568));
        auto user = b.make<TextField>(Rect::make(20, 100, 280, 30));
        user->setPlaceholder("Phone number");
        // The identifiers let the driver find a field whatever text it holds, and the dump prints
        // them after a # sign.
        user->setAccessibilityIdentifier("user");
        auto password = b.make<TextField>(Rect::make(20, 140, 280, 30));
        password->setSecureTextEntry(true);
        password->setAccessibilityIdentifier("password");
        auto button = b.make<Button>(Rect::make(20, 190, 280, 44));
        button->setTitle("Log in");
        auto result = b.make<Label>(Rect::make(20, 250, 280, 20));
        for (auto& v : std::vector<std::shared_ptr<View>>{user, password, button, result}) view->addSubview(v);
        // A connect call without a source object goes to the file's owner, here the screen being
        // loaded. The "view" outlet is not declared by SampleLoginScreen itself but comes with
        // ViewController.
        b.connect("view", view);
        b.connect("userField", user);
        b.connect("passwordField", password);
        b.connect("loginButton", button);
        b.connect("resultLabel", result);
        b.addTopLevel(view);
    });
}

class TestDriverTest : public testsupport::PlatformTest {};

// Logs in twice on one screen: first with a wrong password through the button, then with the right
// one through the return key, so both ways into login() are covered.
TEST_F(TestDriverTest, LogsIntoASampleScreenAndTheDumpShowsTheResult) {
    registerSampleLogin();
    auto screen = std::make_shared<SampleLoginScreen>();
    auto window = showInKeyWindow(NavigationController::create(screen));
    runUntilIdle();
    TestDriver driver;
    // Typing into a found view also leaves it focused, so the return key that follows reaches
    // textFieldShouldReturn with the user field.
    driver.type(driver.findByIdentifier("user"), "4512345678");
    driver.pressReturn();
    EXPECT_TRUE(screen->passwordField->isFirstResponder());
    // No view is named here: the text goes to the first responder, which the line above has shown
    // to be the password field.
    driver.typeText("wrong");
    EXPECT_TRUE(driver.tapText("Log in"));
    EXPECT_EQ(screen->resultLabel->text(), "Wrong number or password");
    EXPECT_FALSE(screen->passwordField->isFirstResponder());

    // Typing nothing only brings the focus back to the password field, which login() took away.
    // The five deletions then remove the five letters of the earlier wrong entry.
    driver.type(driver.findByIdentifier("password"), "");
    for (int i = 0; i < 5; ++i) driver.deleteBackward();
    driver.typeText("secret");
    driver.pressReturn();
    runUntilIdle();
    std::string dump = driver.dump();
    EXPECT_NE(dump.find("Label (20 250 280 20) \"Welcome 4512345678\""), std::string::npos) << dump;
    // A secure field is dumped with one bullet for each character, so six typed letters give six
    // bullets.
    EXPECT_NE(dump.find("TextField (20 140 280 30) \"\u2022\u2022\u2022\u2022\u2022\u2022\" #password"),
              std::string::npos)
        << dump;
    EXPECT_EQ(dump.find("secret"), std::string::npos) << "the dump never shows a password";
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the dump begins with the window.
    EXPECT_EQ(dump.rfind("Window (0 0 320 568)", 0), 0u);
    InterfaceFile::unregisterFile("", "SampleLogin");
}

class Woken : public View {
public:
    Woken() { outlet("partner", partner); }
    // Keeps what the outlet held at this moment. Looking at partner after the load could not tell
    // whether it was connected before or after the wake-up call.
    void awakeFromNib() override { partnerAtWake = partner; }
    std::shared_ptr<View> partner, partnerAtWake;
};

// An owner that is no view controller: being an InterfaceObject is enough to declare outlets and
// have a file connect to them.
class Owner : public Object, public InterfaceObject {
public:
    Owner() { outletCollection("tables", tables); }
    std::vector<std::shared_ptr<View>> tables;
};

TEST_F(TestDriverTest, InterfaceFilesMakeNewObjectsConnectOutletsThenWakeThem) {
    InterfaceFile::registerFile("Framework", "Pieces", [](InterfaceBuilder& b) {
        auto a = b.make<Woken>();
        auto b1 = b.make<View>(Rect::make(0, 0, 1, 1));
        auto b2 = b.make<View>(Rect::make(0, 0, 2, 2));
        a->setTag(7);
        // With a source object the connection is made on that object, while the collection below
        // names none and so goes to the owner.
        b.connect(a, "partner", b1);
        // Listed in the opposite order to their creation, so finding the view of width 2 first
        // shows that the list decides the order.
        b.connectCollection("tables", {b2, b1});
        b.addTopLevel(a);
        // Only a and b1 are top-level, which is why the load returns two objects. The other view
        // is reached through the owner's collection.
        b.addTopLevel(b1);
    });
    auto owner = std::make_shared<Owner>();
    auto first = InterfaceFile::load("Pieces", owner, "Framework");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 2u);
    auto woken = std::dynamic_pointer_cast<Woken>((*first)[0]);
    ASSERT_TRUE(woken);
    EXPECT_EQ(woken->tag(), 7);
    EXPECT_EQ(woken->partnerAtWake, (*first)[1]) << "outlets are connected before awakeFromNib";
    ASSERT_EQ(owner->tables.size(), 2u);
    EXPECT_EQ(owner->tables[0]->bounds().width(), 2) << "collections keep the file's order";

    // This load has no owner for the "tables" collection to go to, and the empty log shows that
    // this is not reported.
    auto second = InterfaceFile::loadFirst<Woken>("Pieces", nullptr, "Framework");
    EXPECT_NE(second, woken) << "every load makes new objects";
    EXPECT_TRUE(logLines().empty());
    EXPECT_FALSE(InterfaceFile::exists("Missing", "Framework"));
    EXPECT_TRUE(logLines().empty()) << "asking whether a file exists logs nothing";
    // Files are looked up by bundle and name together. "Pieces" is registered under "Framework"
    // only, so leaving out the bundle misses it.
    EXPECT_FALSE(InterfaceFile::load("Pieces"));  // not in the main bundle
    EXPECT_FALSE(InterfaceFile::load("Missing", owner, "Framework"));
    // The two lines come from the two failed loads above; the call to exists added none.
    ASSERT_EQ(logLines().size(), 2u) << "every missed load is logged";
    EXPECT_NE(logLines()[0].find("\"Pieces\""), std::string::npos) << logLines()[0];
    EXPECT_NE(logLines()[1].find("\"Missing\" in the bundle \"Framework\""), std::string::npos) << logLines()[1];

    // Owner declares only "tables", so this connection cannot be made. Unlike a missing file,
    // which returns an empty result and a log line, it throws out of load.
    InterfaceFile::registerFile("Framework", "Broken",
                                [](InterfaceBuilder& b) { b.connect("noSuchOutlet", b.make<View>()); });
    EXPECT_THROW(InterfaceFile::load("Broken", owner, "Framework"), Exception);
    InterfaceFile::unregisterFile("Framework", "Pieces");
    InterfaceFile::unregisterFile("Framework", "Broken");
}

class Panel : public View {
public:
    explicit Panel(Rect frame = {}) : View(frame) { outlet("caption", caption); }
    std::shared_ptr<View> caption;
};

// The outlet is typed as a plain View, so the test's cast to Button shows which class addView
// really made.
class PanelOwner : public Object, public InterfaceObject {
public:
    PanelOwner() { outlet("button", button); }
    std::shared_ptr<View> button;
};

TEST_F(TestDriverTest, AddViewMakesAFramedSubviewAndConnectsItsOutlet) {
    InterfaceFile::registerFile("Framework", "Panel", [](InterfaceBuilder& file) {
        auto panel = file.make<Panel>(Rect::make(0, 0, 100, 50));
        // An object and a name after the frame connect the new view to that object's outlet. A
        // name alone, as for the button, connects it to the owner, and neither just adds the
        // subview. The calls also set the subview order, which the indexes 0 to 2 below rely on.
        auto caption = file.addView<Label>(panel, Rect::make(5, 5, 90, 20), panel, "caption");
        caption->setText("Title");
        file.addView<Button>(panel, Rect::make(5, 25, 40, 20), "button");
        file.addView<View>(panel, Rect::make(50, 25, 40, 20));  // no outlet
        file.addTopLevel(panel);
    });
    auto owner = std::make_shared<PanelOwner>();
    auto panel = InterfaceFile::loadFirst<Panel>("Panel", owner, "Framework");
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->subviews().size(), 3u);
    EXPECT_EQ(panel->caption, panel->subviews()[0]);
    EXPECT_EQ(panel->caption->frame(), Rect::make(5, 5, 90, 20));
    EXPECT_EQ(owner->button, panel->subviews()[1]);
    EXPECT_TRUE(std::dynamic_pointer_cast<Button>(owner->button));
    EXPECT_EQ(panel->subviews()[2]->frame(), Rect::make(50, 25, 40, 20));
    InterfaceFile::unregisterFile("Framework", "Panel");
}

TEST_F(TestDriverTest, GesturesButtonsAndScrollingThroughTheDriver) {
    auto controller = ViewController::create();
    auto root = controller->view();
    auto panel = View::create(Rect::make(0, 0, 320, 300));
    auto button = Button::create(Rect::make(10, 10, 100, 40));
    button->setTitle("Go");
    int goes = 0, taps = 0, swipes = 0;
    std::vector<GestureRecognizerState> panStates;
    button->addAction([&](Control&) { ++goes; }, ControlEventTouchUpInside);
    panel->addSubview(button);
    auto label = Label::create("Plain text");
    label->setFrame(Rect::make(10, 100, 200, 20));
    panel->addSubview(label);
    auto tap = TapGestureRecognizer::create({}, [&](GestureRecognizer&) { ++taps; });
    // The recognizer sits on the panel around both button and label. A tap on the label, which
    // handles none itself, reaches it, while a tap on the button does not.
    panel->addGestureRecognizer(tap);
    auto swipe = SwipeGestureRecognizer::create({}, [&](GestureRecognizer&) { ++swipes; });
    swipe->setDirection(SwipeLeft);
    panel->addGestureRecognizer(swipe);
    // Created here but attached only after the tap and swipe checks, so that it cannot compete for
    // those touches.
    auto pan = PanGestureRecognizer::create();
    pan->addAction([&](GestureRecognizer& r) { panStates.push_back(r.state()); });
    root->addSubview(panel);
    auto scroll = ScrollView::create(Rect::make(0, 300, 320, 268));
    // Twice the frame's width and exactly its height: two pages side by side, with nothing to
    // scroll up or down.
    scroll->setContentSize(Size{640, 268});
    scroll->setPagingEnabled(true);
    root->addSubview(scroll);
    auto window = showInKeyWindow(controller);

    TestDriver driver;
    EXPECT_TRUE(driver.tapText("Go"));
    EXPECT_EQ(goes, 1);
    EXPECT_EQ(taps, 0) << "the button keeps its tap from the recogniser around it";
    EXPECT_TRUE(driver.tapText("Plain text"));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(driver.swipe(panel, SwipeRight));
    EXPECT_EQ(swipes, 0);
    EXPECT_TRUE(driver.swipe(panel, SwipeLeft));
    EXPECT_EQ(swipes, 1);

    auto other = View::create();
    // Adding the recognizer to another view takes it off the panel, which leaves the swipe as the
    // panel's only one.
    other->addGestureRecognizer(tap);  // one view at a time
    EXPECT_TRUE(panel->gestureRecognizers().size() == 1 && tap->view() == other);

    scroll->addGestureRecognizer(pan);
    EXPECT_TRUE(driver.drag(scroll, Point{-40, 0}));
    EXPECT_EQ(panStates.front(), GestureRecognizerState::Began);
    EXPECT_EQ(panStates.back(), GestureRecognizerState::Ended);
    EXPECT_EQ(scroll->contentOffset().x, 0) << "the pan took the drag";
    scroll->removeGestureRecognizer(pan.get());
    // With the pan gone the same view scrolls. 200 points is more than half of the 320-point page,
    // so the offset ends at 320 rather than at 200.
    EXPECT_TRUE(driver.drag(scroll, Point{-200, 0}));
    EXPECT_EQ(scroll->contentOffset().x, 320) << "paging settles on the next page";
}

TEST_F(TestDriverTest, ADragAcrossPagesOfTablesPagesAndADragAlongATableScrollsIt) {
    // Two pages side by side in a paging scroll view, each a tall scroll view of its own (as a page's table).
    auto controller = std::make_shared<ViewController>();
    auto root = controller->view();
    auto pages = ScrollView::create(Rect::make(0, 0, 320, 400));
    pages->setPagingEnabled(true);
    pages->setContentSize(Size{640, 400});
    std::shared_ptr<ScrollView> page[2];
    // The pages start at x 0 and 320 inside the outer view. Each has content 1200 high in a frame
    // of 400 but no wider than the frame, so the outer view moves only across and the inner ones
    // only up and down.
    for (int i = 0; i < 2; ++i) {
        page[i] = ScrollView::create(Rect::make(320.0 * i, 0, 320, 400));
        page[i]->setContentSize(Size{320, 1200});
        pages->addSubview(page[i]);
    }
    root->addSubview(pages);
    auto window = showInKeyWindow(controller);
    TestDriver driver;

    // Mostly across (a little down as a hand moves): the pages move, and settle on the next one.
    EXPECT_TRUE(driver.drag(page[0], Point{-200, 30}));
    // The drag began on the inner page, yet the outer view took it. 200 points is past half a
    // page, so x settles on 320, and the 30 points down are dropped.
    EXPECT_EQ(pages->contentOffset(), (Point{320, 0}));
    EXPECT_EQ(page[0]->contentOffset(), (Point{0, 0}));
    // Mostly along the page: its own content scrolls, the pages stay.
    EXPECT_TRUE(driver.drag(page[1], Point{20, -150}));
    // The inner view has no paging, so it stays exactly where the finger left it, at 150, and the
    // 20 points across are ignored.
    EXPECT_EQ(pages->contentOffset(), (Point{320, 0}));
    EXPECT_EQ(page[1]->contentOffset(), (Point{0, 150}));
}

// The same pages on a screen with a pan around them (as a side menu's): the pages take a drag they can move
// with, the pan one they cannot (towards the first page's edge). A quick flick goes on to the next page
// however little it moved; a finger that stands still before it lifts lets the pages settle on the nearest.
TEST_F(TestDriverTest, PagesTakeADragBeforeAPanAroundThemAndAFlickTurnsThePage) {
    auto controller = std::make_shared<ViewController>();
    auto root = controller->view();
    std::vector<GestureRecognizerState> panStates;
    auto pan = PanGestureRecognizer::create();
    pan->addAction([&](GestureRecognizer& r) { panStates.push_back(r.state()); });
    root->addGestureRecognizer(pan);
    auto pages = ScrollView::create(Rect::make(0, 0, 320, 400));
    pages->setPagingEnabled(true);
    // Three pages, at the offsets 0, 320 and 640, so the middle one has a neighbour on either side
    // for the cases below.
    pages->setContentSize(Size{960, 400});
    auto content = View::create(Rect::make(0, 0, 960, 400));
    pages->addSubview(content);
    root->addSubview(pages);
    auto window = showInKeyWindow(controller);
    TestDriver driver;

    EXPECT_TRUE(driver.drag(pages, Point{-200, 10}));
    EXPECT_EQ(pages->contentOffset().x, 320);
    EXPECT_TRUE(panStates.empty()) << "the pages took the drag";
    EXPECT_TRUE(driver.drag(pages, Point{0, 100}));
    EXPECT_FALSE(panStates.empty()) << "the pages do not move that way: the pan has it";
    EXPECT_EQ(pages->contentOffset().x, 320);
    // Emptied so that front() at the end of the test comes from a drag made after this point.
    panStates.clear();

    struct Case {
        const char* what;
        double distance;  // across, to the left
        double pause;     // seconds the finger stands still before it lifts
        double page;      // where the pages settle
    };
    // The order matters, because each case starts where the one before it settled: from 320 to
    // 640, back to 320, staying at 320, and then on to 640.
    const Case cases[] = {
        {"a quick flick turns the page", -30, 0, 640},
        {"a quick flick back turns it back", 30, 0, 320},
        {"a short drag that stops does not", -30, 0.5, 320},
        {"past the middle it does, stopped or not", -200, 0.5, 640},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(driver.press(pages)) << c.what;
        // The finger covers the distance in three even steps over 0.06 seconds. For -30 the moves
        // are to -10, -20 and -30.
        for (int step = 1; step <= 3; ++step) {
            driver.advance(0.02);
            driver.moveTouch(Point{c.distance * step / 3, 0});
        }
        // The finger is still down while this time passes, so a pause takes away its speed and
        // only the position counts. From 320, a drag of -30 stands at 350, nearest to 320, and one
        // of -200 at 520, beyond the middle at 480 and so nearest to 640.
        driver.advance(c.pause);
        driver.release();
        // Leaves time for the pages to settle before the offset is read.
        driver.advance(1);
        EXPECT_EQ(pages->contentOffset().x, c.page) << c.what;
    }
    // Towards the edge of the first page, the pan has the drag.
    pages->setContentOffset(Point{});
    // Moving right would need an offset below 0, which the first page does not have, so the drag
    // goes to the pan around the pages.
    EXPECT_TRUE(driver.drag(pages, Point{120, 0}));
    EXPECT_EQ(pages->contentOffset().x, 0);
    ASSERT_FALSE(panStates.empty());
    EXPECT_EQ(panStates.front(), GestureRecognizerState::Began);
}

}  // namespace
