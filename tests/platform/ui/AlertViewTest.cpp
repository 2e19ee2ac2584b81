/*
 * Checks how alerts and action sheets number their buttons, in what order they tell their delegate
 * about an answer, and how they hold back touches meant for what lies behind them. A dialog is
 * shown, TestDriver taps it as a user would, and the Recorder shared through the fixture keeps the
 * callbacks as lines of text to compare. Part of a dismissal is finished by the run loop, so the
 * tests call runUntilIdle before they look for didDismiss or tap what was covered.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

// Keeps one log for both kinds of dialog, so the order across callbacks can be compared. Alert
// lines begin with the alert's title, which tells stacked alerts apart; sheet lines have a fixed
// prefix. willDismiss is recorded for alerts alone.
class Recorder : public Object, public AlertViewDelegate, public ActionSheetDelegate {
public:
    std::vector<std::string> calls;
    void clickedButtonAtIndex(AlertView& a, int i) override {
        calls.push_back(a.title() + " clicked " + std::to_string(i));
    }
    void willDismissWithButtonIndex(AlertView& a, int i) override {
        calls.push_back(a.title() + " willDismiss " + std::to_string(i));
    }
    void didDismissWithButtonIndex(AlertView& a, int i) override {
        calls.push_back(a.title() + " didDismiss " + std::to_string(i));
    }
    void clickedButtonAtIndex(ActionSheet&, int i) override { calls.push_back("sheet clicked " + std::to_string(i)); }
    void didDismissWithButtonIndex(ActionSheet&, int i) override {
        calls.push_back("sheet didDismiss " + std::to_string(i));
    }
};

class AlertViewTest : public testsupport::PlatformTest {
protected:
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(AlertViewTest, OkReportsIndexOneThroughClickedThenDismissed) {
    auto alert = AlertView::create("Question", "Proceed?", recorder, "CANCEL", {"OK"});
    // The cancel button takes index 0 and the others follow, so OK is 1.
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    alert->show();
    alert.reset();  // the application holds it while it is up

    TestDriver driver;
    ASSERT_TRUE(driver.alertWithTitle("Question"));
    EXPECT_TRUE(driver.tapAlertButton("OK"));
    // The tap itself delivers clicked and willDismiss and takes the alert off the list; didDismiss
    // comes once the loop has run.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Question clicked 1", "Question willDismiss 1"}));
    EXPECT_TRUE(driver.alerts().empty());
    runUntilIdle();
    EXPECT_EQ(recorder->calls.back(), "Question didDismiss 1");
    // Two calls before the loop ran and three after it: didDismiss arrived exactly once.
    EXPECT_EQ(recorder->calls.size(), 3u);
}

TEST_F(AlertViewTest, SeveralAlertsStackAndOnlyTheNewestTakesTaps) {
    AlertView::create("First", "", recorder, "OK")->show();
    AlertView::create("Second", "", recorder, std::nullopt, {"Yes", "No"})->show();
    TestDriver driver;
    ASSERT_EQ(driver.alerts().size(), 2u);
    EXPECT_EQ(driver.topAlert()->title(), "Second");
    // Without a cancel button its index is -1 and the other buttons count from 0: Yes is 0 and No
    // is 1.
    EXPECT_EQ(driver.topAlert()->cancelButtonIndex(), -1);
    EXPECT_FALSE(driver.tapAlertButton("OK")) << "the older alert lies under the newer one";
    EXPECT_TRUE(driver.tapAlertButton("No"));
    runUntilIdle();
    EXPECT_TRUE(driver.tapAlertButton("OK"));
    runUntilIdle();
    // Second reports 1 for No, while First reports 0 because its OK was passed as the cancel
    // button.
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"Second clicked 1", "Second willDismiss 1", "Second didDismiss 1",
                                        "First clicked 0", "First willDismiss 0", "First didDismiss 0"}));
}

// An alert and an action sheet each take the window's touches until answered: what lies behind them (here a
// button above the sheet) cannot be pressed meanwhile.
TEST_F(AlertViewTest, ADialogBlocksTouchesOnTheWindow) {
    struct Case {
        const char* dialog;
        std::function<void(const std::shared_ptr<View>&)> show;
        std::function<bool(TestDriver&)> answer;
    };
    // Each case brings its own way to show and to answer the dialog, so the loop below runs the
    // same checks on both. The alert needs no view and ignores the one it is given.
    const Case cases[] = {
        {"alert", [](const std::shared_ptr<View>&) { AlertView::create("Blocking", "", {}, "OK")->show(); },
         [](TestDriver& driver) { return driver.tapAlertButton("OK"); }},
        {"action sheet",
         [](const std::shared_ptr<View>& view) {
             ActionSheet::create("Pick", {}, "Cancel", std::nullopt, {"Keep"})->showInView(view);
         },
         [](TestDriver& driver) { return driver.tapText("Keep"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        auto controller = ViewController::create();
        auto button = Button::create(Rect::make(10, 10, 100, 44));
        button->setTitle("Press");
        int presses = 0;
        button->addAction([&](Control&) { ++presses; }, ControlEventTouchUpInside);
        controller->view()->addSubview(button);
        auto window = showInKeyWindow(controller);
        c.show(controller->view());
        TestDriver driver;
        // Both the driver's answer and the counter are checked: the tap must be reported as
        // failed, and the action must not have run.
        EXPECT_FALSE(driver.tapText("Press"));
        EXPECT_EQ(presses, 0);
        EXPECT_TRUE(c.answer(driver));
        runUntilIdle();
        // The same tap now succeeds, which shows that the dialog had stopped it before and not a
        // wrong title or a button out of reach.
        EXPECT_TRUE(driver.tapText("Press"));
        EXPECT_EQ(presses, 1);
        EXPECT_NE(driver.dump().find("Button (10 10 100 44) \"Press\""), std::string::npos) << driver.dump();
    }
}

TEST_F(AlertViewTest, ActionSheetButtonsAreTappableViewsInIndexOrder) {
    auto controller = ViewController::create();
    auto window = showInKeyWindow(controller);
    auto sheet = ActionSheet::create("Pick", recorder, "Cancel", "Remove", {"Keep"});
    // A sheet counts from the destructive button through the others to cancel: Remove 0, Keep 1,
    // Cancel 2. An alert puts cancel first.
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    sheet->showInView(controller->view());
    TestDriver driver;
    EXPECT_TRUE(driver.tapText("Keep"));
    runUntilIdle();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"sheet clicked 1", "sheet didDismiss 1"}));
    // Once dismissed, the sheet has left the view tree, though the test still holds it.
    EXPECT_FALSE(sheet->superview());
}

}  // namespace
