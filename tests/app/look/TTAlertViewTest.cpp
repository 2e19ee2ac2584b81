/*
 * Pins down the layout, button numbering, callback order and lifetime of a modal alert, and the
 * behaviour of a shared helper that shows confirmation alerts. The fixture supplies the key window
 * that the alerts cover. Showing and dismissing finish only when the test clock moves, so checks
 * before and after advance() look at two different states. Callbacks are recorded as strings,
 * which lets one comparison catch a wrong order, a wrong index or an unwanted extra call. Taps go
 * through a test driver, except for one sent straight to a button.
 */
#include <gtest/gtest.h>

#include "app/look/SSAlertView.h"
#include "app/look/TTAlertView.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

// Writes one string for each callback and appends the button index where there is one. A tap on
// the second button therefore leaves "clicked 1", "willDismiss 1", "didDismiss 1".
class Journal : public TTAlertViewDelegate {
public:
    std::vector<std::string> calls;
    void clickedButtonAtIndex(TTAlertView&, int i) override { calls.push_back("clicked " + std::to_string(i)); }
    void willPresentAlertView(TTAlertView&) override { calls.push_back("willPresent"); }
    void didPresentAlertView(TTAlertView&) override { calls.push_back("didPresent"); }
    void willDismissWithButtonIndex(TTAlertView&, int i) override {
        calls.push_back("willDismiss " + std::to_string(i));
    }
    void didDismissWithButtonIndex(TTAlertView&, int i) override { calls.push_back("didDismiss " + std::to_string(i)); }
};

class TTAlertViewTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The alert's show() is given no window, so this one has to be key before a test calls it.
        // The frames expected in the tests follow from its size.
        window = showInKeyWindow(ViewController::create());  // 320 x 568
    }
    std::shared_ptr<Window> window;
    // Held by the fixture, so the record can still be read after an alert has been released.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
};

// Rebuilds the expected frames from the top down: title, message, button block, panel. The title
// and message heights are read back from the alert and the rest is computed from them, so no
// measured text height is written into the test.
TEST_F(TTAlertViewTest, GeometryOnA320WideWindow) {
    // Makes 120 copies of 28 characters, 3360 in all, which cannot fit in a 260 wide column on a
    // 568 high window.
    const std::string longMessage = [] {
        std::string text;
        for (int i = 0; i < 120; ++i) text += "The message goes on and on. ";
        return text;
    }();
    struct Case {
        const char* name;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        std::string message;
        // Listed by button index with the cancel button first, so in the stacked case entry 0 has
        // the largest y.
        std::vector<Rect> buttons;  // y relative to the top of the button block
        bool verticalDivider;
    };
    // The panel is 280 wide and keeps 5 free at each side, which leaves 270 for one button. Two
    // share it with a gap of 8: (270 - 8) / 2 = 131, and the second starts at 5 + 131 + 8 = 144.
    // Three are stacked: 0, then 44 + 4 = 48, then 48 + 44 + 10 = 102 for the cancel button, which
    // has the wider gap.
    const Case cases[] = {
        {"one button", "OK", {}, "Short.", {Rect::make(5, 0, 270, 44)}, false},
        {"two buttons",
         "Cancel",
         {"Proceed"},
         "Short.",
         {Rect::make(5, 0, 131, 44), Rect::make(144, 0, 131, 44)},
         true},
        {"three buttons",
         "Cancel",
         {"First", "Second"},
         "Short.",
         {Rect::make(5, 102, 270, 44), Rect::make(5, 48, 270, 44), Rect::make(5, 0, 270, 44)},
         false},
        {"no buttons", std::nullopt, {}, "Short.", {}, false},
        {"message taller than the window",
         "Cancel",
         {"Proceed"},
         longMessage,
         {Rect::make(5, 0, 131, 44), Rect::make(144, 0, 131, 44)},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto alert = TTAlertView::create("A title", c.message, journal, c.cancel, c.others);
        alert->show();
        auto panel = alert->containerView();
        EXPECT_EQ(alert->frame(), window->bounds());
        EXPECT_EQ(alert->backgroundView()->frame(), window->bounds());

        // The greater-than-zero check matters because the frame comparison after it uses th itself
        // and would also pass for a collapsed title.
        const double th = alert->titleLabel()->frame().height();
        EXPECT_GT(th, 0);
        EXPECT_EQ(alert->titleLabel()->frame(), Rect::make(10, 14, 260, th));
        const Rect scroll = alert->messageScrollView()->frame();
        EXPECT_EQ(scroll.origin, (Point{10, 14 + th + 8}));
        EXPECT_DOUBLE_EQ(scroll.width(), 260);

        // Top of the button block: 14 above the title, 8 between title and message, and 4 + 15
        // below the message.
        const double yb = 14 + th + 8 + scroll.height() + 4 + 15;
        // Three stacked buttons take 3 * 44 + 10 + 4 = 146. Fewer take one row of 44, and the
        // alert without buttons keeps that row too.
        const double block = c.buttons.size() >= 3 ? 3 * 44 + 10 + 4 : 44;
        const double ch = yb + block;
        EXPECT_EQ(panel->frame().origin.x, 20);
        EXPECT_DOUBLE_EQ(panel->frame().width(), 280);
        EXPECT_DOUBLE_EQ(panel->frame().height(), ch);
        // The panel is centred on 568 / 2 = 284 but never starts above 60. A panel 200 high would
        // start at 184.
        EXPECT_DOUBLE_EQ(panel->frame().origin.y, std::max(60.0, 568 / 2 - ch / 2));

        ASSERT_EQ(alert->numberOfButtons(), static_cast<int>(c.buttons.size()));
        for (size_t i = 0; i < c.buttons.size(); ++i) {
            SCOPED_TRACE(i);
            Rect expected = c.buttons[i];
            expected.origin.y += yb;
            EXPECT_EQ(alert->buttonAtIndex(static_cast<int>(i))->frame(), expected);
        }
        EXPECT_EQ(alert->horisontalDividerView()->frame(), Rect::make(0, yb, 280, 1));
        // The divider's frame is set whether or not it is shown, so only the hidden flag tells the
        // two-button layout from the others.
        EXPECT_EQ(alert->verticalDividerView()->frame(), Rect::make(140, yb, 1, ch - yb));
        EXPECT_EQ(!alert->verticalDividerView()->isHidden(), c.verticalDivider);

        // With 60 kept free at both ends the panel is 568 - 120 = 448 high, and the message has to
        // scroll inside what the title and buttons leave.
        if (c.message == longMessage) {
            EXPECT_DOUBLE_EQ(panel->frame().origin.y, 60) << "the panel keeps 60 from the top";
            EXPECT_DOUBLE_EQ(panel->frame().maxY(), 568 - 60) << "and from the bottom";
            EXPECT_GT(alert->messageScrollView()->contentSize().height, scroll.height()) << "the message scrolls";
        }
        // Takes the alert out directly, without a dismissal, so the next case starts with a window
        // that holds no earlier alert.
        alert->removeFromSuperview();
    }
}

TEST_F(TTAlertViewTest, CustomButtonSizesAndAMissingWindow) {
    auto alert = TTAlertView::create("Title", "Message", journal, "Cancel", {"Go"});
    alert->setButtonBackgroundImage(Image::create(10, 10), ControlStateNormal, Size{100, 30}, 1);
    EXPECT_TRUE(alert->usingCustomButtonSizes());
    alert->setButtonImage(nullptr, ControlStateNormal, Size{10, 10}, 9);  // no such button: nothing changes
    EXPECT_EQ(alert->buttonSizes().size(), 1u);
    alert->layoutInWindow(window.get());
    // The horizontal divider lies on the top edge of the button block, so its y serves as the
    // origin for both buttons.
    const double yb = alert->horisontalDividerView()->frame().origin.y;
    // The block is as high as the tallest button (44 for the one without a size); the shorter sits at its bottom.
    EXPECT_EQ(alert->buttonAtIndex(0)->frame(), Rect::make(5, yb, 270 - 8 - 100, 44));
    // The sized button keeps its 100 and the other gets the remaining 270 - 8 - 100 = 162, so this
    // one starts at x = 175. Its y is lowered by 44 - 30 = 14.
    EXPECT_EQ(alert->buttonAtIndex(1)->frame(), Rect::make(5 + 162 + 8, yb + 14, 100, 30));
    // Clearing the image without giving a size also drops the stored size, and with it the last
    // reason for custom sizing.
    alert->setButtonBackgroundImage(nullptr, ControlStateNormal, 1);
    EXPECT_FALSE(alert->usingCustomButtonSizes());

    // Insets of 400 in total against a width of 0 would give a width of -400 if the layout did not
    // stop at zero.
    alert->setContainerLeftInset(200);
    alert->setContainerRightInset(200);
    alert->layoutInWindow(nullptr);  // zero bounds: nothing negative comes out
    EXPECT_EQ(alert->frame(), Rect::zero());
    EXPECT_GE(alert->messageScrollView()->frame().height(), 0);
    EXPECT_GE(alert->containerView()->frame().width(), 0);
    EXPECT_GE(alert->buttonAtIndex(0)->frame().width(), 0);
}

// The cancel button takes index 0 when there is one and moves the others up by one. Without it the
// others start at 0, and an index that has no button is reported as -1.
TEST_F(TTAlertViewTest, ButtonIndexRules) {
    auto both = TTAlertView::create("T", "M", journal, "Cancel", {"Proceed"});
    EXPECT_EQ(both->cancelButtonIndex(), 0);
    EXPECT_EQ(both->firstOtherButtonIndex(), 1);
    EXPECT_EQ(both->buttonTitleAtIndex(0), "Cancel");
    EXPECT_EQ(both->buttonTitleAtIndex(1), "Proceed");
    EXPECT_EQ(both->buttonTitleAtIndex(2), std::nullopt);
    EXPECT_EQ(both->buttonTitleAtIndex(-1), std::nullopt);
    // A button added later counts as a button and has a title of its own, but the title lookup
    // covers only the titles given at creation, so index 2 finds nothing there.
    both->addButtonWithTitle("Later");
    EXPECT_EQ(both->numberOfButtons(), 3);
    EXPECT_EQ(both->buttonAtIndex(2)->currentTitle(), "Later");
    EXPECT_EQ(both->otherButtonTitles().size(), 1u) << "added buttons are not other titles";
    EXPECT_EQ(both->buttonTitleAtIndex(2), std::nullopt);
    EXPECT_FALSE(both->buttonAtIndex(3));
    EXPECT_FALSE(both->buttonAtIndex(-1));

    auto others = TTAlertView::create("T", "M", journal, std::nullopt, {"Yes", "No"});
    EXPECT_EQ(others->cancelButtonIndex(), -1);
    EXPECT_EQ(others->firstOtherButtonIndex(), 0);
    EXPECT_EQ(others->buttonTitleAtIndex(0), "Yes");
    EXPECT_EQ(others->buttonTitleAtIndex(1), "No");

    auto none = TTAlertView::create("T", "M", journal, std::nullopt);
    EXPECT_EQ(none->numberOfButtons(), 0);
    EXPECT_EQ(none->cancelButtonIndex(), -1);
    EXPECT_EQ(none->firstOtherButtonIndex(), -1);
    EXPECT_EQ(none->buttonTitleAtIndex(0), std::nullopt);

    // Three buttons stack with the cancel button lowest, the others above it in order upwards.
    auto three = TTAlertView::create("T", "M", journal, "Cancel", {"One", "Two"});
    three->layoutInWindow(window.get());
    EXPECT_GT(three->buttonAtIndex(0)->frame().origin.y, three->buttonAtIndex(1)->frame().origin.y);
    EXPECT_GT(three->buttonAtIndex(1)->frame().origin.y, three->buttonAtIndex(2)->frame().origin.y);
}

// Follows one alert from show() to release. The journal is compared as a whole at the end, so a
// repeated or misplaced call fails the test.
TEST_F(TTAlertViewTest, CallbacksInOrderWithoutAHandler) {
    auto alert = TTAlertView::create("T", "M", journal, "Cancel", {"Proceed"});
    alert->show();
    EXPECT_EQ(journal->calls, std::vector<std::string>{"willPresent"});
    // The alert counts as visible only once the presentation has finished. Until then its layer is
    // rasterized.
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(alert->layer().shouldRasterize());
    auto popup = alert->containerView()->layer().animationForKey(TTAlertView::kPopupAnimationKey);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->keyTimes, (std::vector<double>{0, 0.5, 0.75, 1.0}));
    // transforms[1] belongs to key time 0.5, so halfway through the panel is a tenth larger than
    // its final size.
    EXPECT_DOUBLE_EQ(popup->transforms[1].a, 1.1);
    EXPECT_FALSE(popup->removedOnCompletion);
    advance(0.25);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_FALSE(alert->layer().shouldRasterize());
    EXPECT_EQ(journal->calls.back(), "didPresent");

    // From here the test holds only a weak pointer, so the last check can tell whether anything
    // still owns the alert after the fade.
    std::weak_ptr<TTAlertView> weak = alert;
    alert.reset();  // the window holds it while it is up
    TestDriver driver;
    ASSERT_TRUE(driver.tapText("Proceed"));
    ASSERT_TRUE(weak.lock());
    // Sends the event straight to the button while the alert is still in the window, so a second
    // report can be prevented only by the alert itself.
    weak.lock()->buttonAtIndex(1)->sendActionsForControlEvents(ControlEventTouchUpInside);  // during the fade
    EXPECT_EQ(weak.lock()->superview(), window);
    advance(0.25);
    EXPECT_EQ(journal->calls,
              (std::vector<std::string>{"willPresent", "didPresent", "clicked 1", "willDismiss 1", "didDismiss 1"}))
        << "a tap during the fade-out is not reported again";
    EXPECT_FALSE(weak.lock()) << "gone from the window and let go";
}

// With a handler set, "clicked" is missing from the journal: the tap goes to the handler instead
// of the delegate, while the will and did calls still arrive.
TEST_F(TTAlertViewTest, AHandlerTakesTheTapAndTheDelegateKeepsThePresentationCalls) {
    auto alert = TTAlertView::create("T", "M", journal, "Cancel", {"Proceed"});
    std::vector<int> handled;
    alert->setButtonActionHandler([&handled](int index) { handled.push_back(index); });
    alert->show();
    advance(0.25);
    TestDriver driver;
    driver.tapText("Cancel");
    advance(0.25);
    EXPECT_EQ(handled, std::vector<int>{0});
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"willPresent", "didPresent", "willDismiss 0", "didDismiss 0"}));
    EXPECT_FALSE(alert->isVisible());

    // A dismissed alert shows again with its buttons; a dismissal without animation still fades.
    alert->show();
    advance(0.25);
    alert->dismissWithClickedButtonIndex(1, false);
    EXPECT_EQ(alert->superview(), window);
    advance(0.25);
    EXPECT_FALSE(alert->superview());
}

// Before show() a new message only has to reach the label. Once the alert is up the panel must
// grow within the call, so no advance() stands between setMessage() and the height check.
TEST_F(TTAlertViewTest, TextsOfAVisibleAlertAreLaidOutAgainAtOnce) {
    auto alert = TTAlertView::create("T", "Short", journal, "OK");
    alert->setMessage("Still short");
    EXPECT_EQ(alert->messageLabel()->text(), "Still short");
    alert->show();
    advance(0.25);
    const double before = alert->containerView()->frame().height();
    alert->setMessage(
        "A much longer message that needs several lines to be read in full, line after line, on this "
        "narrow panel of the alert.");
    EXPECT_GT(alert->containerView()->frame().height(), before);
}

// The shared confirmation alert.

class Asker : public SSAlertViewDelegate {
public:
    // Several askers write to one log, so the order of answers across delegates can be checked.
    // The name tells who was called.
    explicit Asker(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : name_(std::move(name)), log_(log) {}
    void alertViewDidSelectActionButton(SSAlertView&) override { log_->push_back(name_ + " action"); }
    void alertViewDidSelectCancelButton(SSAlertView&) override { log_->push_back(name_ + " cancel"); }

private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
};

// Leaves the cancel callback at its inherited version, to show that a delegate need not override
// it.
class OnlyAction : public SSAlertViewDelegate {
public:
    int actions = 0;
    void alertViewDidSelectActionButton(SSAlertView&) override { ++actions; }
};

// The helper is a single shared object whose delegate changes between the two alerts. Each alert
// has to keep the delegate that was set when it was shown, or the older one would answer to
// "second".
TEST_F(TTAlertViewTest, EachConfirmationAnswersTheDelegateThatShowedIt) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto first = std::make_shared<Asker>("first", log);
    auto second = std::make_shared<Asker>("second", log);
    auto shared = SSAlertView::shared();

    shared->setDelegate(first);
    auto older = shared->showAlertWithTitle("Log out?", "Really?", "Log out", "Cancel");
    shared->setDelegate(second);
    auto newer = shared->showAlertWithTitle("Unsubscribe?", "Really?", "Unsubscribe", "Cancel");
    EXPECT_EQ(older->buttonTitleAtIndex(1), "Log out");
    EXPECT_EQ(newer->cancelButtonIndex(), 0);
    EXPECT_EQ(older->titleLabel()->font().name, "HelveticaNeue-Medium");
    EXPECT_EQ(older->messageLabel()->numberOfLines(), 0);
    advance(0.25);

    TestDriver driver;
    // The newer alert is answered first and has faded out before the older one is tapped, so the
    // log order is the reverse of the order of showing.
    ASSERT_TRUE(driver.tap(newer->buttonAtIndex(0)));
    advance(0.25);
    ASSERT_TRUE(driver.tap(older->buttonAtIndex(1)));
    advance(0.25);
    EXPECT_EQ(*log, (std::vector<std::string>{"second cancel", "first action"}));
}

TEST_F(TTAlertViewTest, SimpleAlertsOkCallsOnlyWhatTheDelegateHas) {
    auto only = std::make_shared<OnlyAction>();
    auto shared = SSAlertView::shared();
    shared->setDelegate(only);
    auto alert = shared->showSimpleAlertWithTitle("Done", "Saved.");
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    advance(0.25);
    TestDriver driver;
    driver.tapText("OK");
    advance(0.25);
    // The single OK button does not count as the action button, so the counter stays at 0.
    EXPECT_EQ(only->actions, 0);

    only.reset();  // no delegate any more: a tap does nothing
    shared->showAlertWithTitle("T", "M", "Go", "Cancel");
    advance(0.25);
    EXPECT_TRUE(driver.tapText("Go"));
    advance(0.25);
}

}  // namespace
