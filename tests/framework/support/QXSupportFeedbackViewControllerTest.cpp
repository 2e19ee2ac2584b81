/*
 * Exercises the feedback form from configured topics to the event it sends. Tests show the form in
 * a window, act on it through taps and typing, and then read its labels, its stars, the toast on
 * top of its view and the recorded analytics events. Two of them also render the window and
 * inspect the picture, to find stars or messages that are cut off or invisible even though the
 * view's state is right. The last one follows the scroll view while the keyboard comes and goes.
 */
#include "framework/support/QXSupportFeedbackViewController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/store/QXConfiguration.h"
#include "framework/ui/QXNotificationView.h"
#include "platform/ui/Device.h"
#include "platform/ui/DrawnScreenCheck.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TestDriver.h"
#include "tests/framework/navigation/MenuTestSupport.h"
#include "tests/support/DrawnInk.h"

namespace {

using platform::Value;

class QXSupportFeedbackViewControllerTest : public menutest::MenuTest {
protected:
    // The core must exist because feedbackEvents() reads the analytics client that it owns.
    void SetUp() override {
        MenuTest::SetUp();
        QuarvoCore::instance();
    }
    // Adds one more configuration. The form reads its topics from the last one, so this must be
    // called before showForm() for the options to be seen.
    static void configure(const std::string& options) {
        QXConfiguration::insertObject()->setValue("feedbackOptions", options);
    }
    // Builds a new form, navigation controller and window each time, so a test can call it
    // repeatedly and start from an untouched form.
    void showForm() {
        form = QXSupportFeedbackViewController::create();
        navigation = platform::NavigationController::create(form);
        window = platform::Window::create(platform::Rect::make(0, 0, 320, 568));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        runUntilIdle();
    }
    // Stars count from 1 and buttons from 0, so star 3 is button 2. The checked at() turns a wrong
    // number into an exception.
    void tapStar(int star) {
        platform::TestDriver driver(window);
        ASSERT_TRUE(driver.tap(form->ratingButtons().at(static_cast<size_t>(star - 1))));
    }
    std::vector<bool> selectedStars() const {
        std::vector<bool> selected;
        for (auto& star : form->ratingButtons()) selected.push_back(star->isSelected());
        return selected;
    }
    void submit() {
        platform::TestDriver driver(window);
        ASSERT_TRUE(driver.tap(form->submitButton()));
        runUntilIdle();
    }
    // The newest toast in the form's view.
    std::shared_ptr<QXNotificationView> newestToast() const {
        std::shared_ptr<QXNotificationView> newest;
        // Later subviews lie on top, so the last toast met is the newest. The result is null when
        // the view holds none.
        for (auto& view : form->view()->subviews())
            if (auto toast = std::dynamic_pointer_cast<QXNotificationView>(view)) newest = toast;
        return newest;
    }
    // Gives an empty text when there is no toast or it has no label, so a missing toast fails the
    // comparison instead of crashing the test.
    std::string lastToast() const {
        auto toast = newestToast();
        return toast && toast->messageLabel() ? toast->messageLabel()->text() : "";
    }
    std::vector<platform::AnalyticsClient::Event> feedbackEvents() const {
        std::vector<platform::AnalyticsClient::Event> events;
        // Other events may be recorded on the same client, so only those with the feedback name
        // are counted.
        for (auto& event : QuarvoCore::instance()->mixpanel()->events())
            if (event.name == "App Feedback") events.push_back(event);
        return events;
    }

    std::shared_ptr<QXSupportFeedbackViewController> form;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(QXSupportFeedbackViewControllerTest, TopicsComeFromTheLastConfigurationsNonEmptyParts) {
    struct Case {
        std::optional<std::string> options;
        std::vector<std::string> topics;
    };
    // Options are split at ";" and empty parts dropped: "a;;b;" gives "a", "", "b", "" and so the
    // topics a and b. Blanks are not trimmed, so a part of one blank is a topic. When no part is
    // left, or there are no options, the single topic " - " keeps the list from being empty.
    std::vector<Case> cases = {
        {"a;;b;", {"a", "b"}},   {" ;App; Network ", {" ", "App", " Network "}}, {";;", {" - "}}, {"", {" - "}},
        {std::nullopt, {" - "}},
    };
    for (auto& c : cases)
        EXPECT_EQ(QXSupportFeedbackViewController::topicsFromOptions(c.options), c.topics)
            << c.options.value_or("none");

    // Two configurations are stored; "Old" must not appear among the topics.
    configure("Old");
    configure("App;Network");
    showForm();
    EXPECT_EQ(form->title(), "App feedback");
    EXPECT_EQ(form->topics(), (std::vector<std::string>{"App", "Network"}));
    // The first topic is chosen from the start, while the rating starts at 0 with no star chosen.
    EXPECT_EQ(form->topicCellLabel()->text(), "App");
    EXPECT_EQ(form->ratingButtons().size(), 5u);
    EXPECT_EQ(form->rating(), 0);
}

TEST_F(QXSupportFeedbackViewControllerTest, TheTopicSheetSetsTheChosenTopicAndCancelChangesNothing) {
    configure("App;Network");
    showForm();
    platform::TestDriver driver(window);
    ASSERT_TRUE(driver.tap(form->topicCell()));
    auto sheet = driver.find<platform::ActionSheet>();
    ASSERT_TRUE(sheet);
    // Two topics plus cancel make three buttons. The cancel button comes after the topics, so a
    // topic's button index is also its index in the list: 1 is "Network".
    EXPECT_EQ(sheet->numberOfButtons(), 3);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    sheet->tapButtonAtIndex(1);
    runUntilIdle();
    EXPECT_EQ(form->topicCellLabel()->text(), "Network");

    ASSERT_TRUE(driver.tap(form->topicCell()));
    // Asks for a visible sheet, so that the one already dismissed cannot be picked by mistake.
    driver.find<platform::ActionSheet>([](platform::ActionSheet& s) { return s.isVisible(); })->tapButtonAtIndex(2);
    runUntilIdle();
    EXPECT_EQ(form->topicCellLabel()->text(), "Network");
}

TEST_F(QXSupportFeedbackViewControllerTest, StarsSetTheRatingUpAndDown) {
    showForm();
    tapStar(3);
    EXPECT_EQ(form->rating(), 3);
    EXPECT_EQ(selectedStars(), (std::vector<bool>{true, true, true, false, false}));
    // Going from 5 down to 2 must also clear stars 3 to 5; a tap sets the rating to that star and
    // does not merely add stars.
    tapStar(5);
    tapStar(2);
    EXPECT_EQ(form->rating(), 2);
    EXPECT_EQ(selectedStars(), (std::vector<bool>{true, true, false, false, false}));
}

// In either look the stars are drawn whole and seen on the white form: grey until chosen, orange once chosen.
TEST_F(QXSupportFeedbackViewControllerTest, StarsAreDrawnGreyUntilChosenAndOrangeOnceChosen) {
    // Both colour tests ask for an alpha above 0.5, so faint edge pixels do not count.
    auto orange = [](const platform::Color& c) {
        return c.alpha > 0.5 && c.red > 0.8 && c.green < 0.5 && c.blue < 0.3;
    };
    // Grey means three nearly equal channels. White passes that test too, so red must also stay
    // under 0.9 to keep the form's background out of the count.
    auto grey = [](const platform::Color& c) {
        return c.alpha > 0.5 && c.red < 0.9 && std::abs(c.red - c.green) < 0.05 && std::abs(c.green - c.blue) < 0.05;
    };
    for (double version : {993.5, 1047.0}) {
        SCOPED_TRACE(version);
        // Set before the form is built, so that each round's form is created under its own
        // version.
        platform::Device::currentDevice()->setPlatformVersionNumber(version);
        showForm();
        tapStar(3);
        runUntilIdle();
        auto picture = platform::Renderer::imageOfView(*window, 1);
        // The check covers the whole window, but only findings that touch a star matter here;
        // others are left to other tests.
        for (const auto& finding : platform::DrawnScreenCheck::check(*window, *picture))
            for (auto& star : form->ratingButtons())
                EXPECT_FALSE(finding.frame.intersects(star->convertRectToView(star->bounds(), nullptr)))
                    << finding.description();
        for (size_t i = 0; i < form->ratingButtons().size(); ++i) {
            auto star = form->ratingButtons()[i];
            const auto area = star->convertRectToView(star->bounds(), nullptr);
            // After tapStar(3) the buttons 0, 1 and 2 are chosen. Each star must pass in one
            // colour and fail in the other, so a star drawn in both colours is caught as well.
            const bool chosen = i < 3;
            EXPECT_EQ(testsupport::countInk(*picture, area, orange).pixels > 50, chosen) << "star " << i + 1;
            EXPECT_EQ(testsupport::countInk(*picture, area, grey).pixels > 50, !chosen) << "star " << i + 1;
        }
    }
}

TEST_F(QXSupportFeedbackViewControllerTest, SendingChecksTheFieldsSendsTheEventAndResetsTheForm) {
    showForm();  // no configuration: the one topic " - "
    // Topic and rating are untouched but the message is empty, which is enough to refuse sending:
    // a toast appears and no event is recorded.
    submit();
    EXPECT_EQ(lastToast(), "Please fill in the required fields.");
    EXPECT_TRUE(feedbackEvents().empty());
    // Inset 24 points from both sides, sliding up to the send button, for 6 seconds.
    auto toast = newestToast();
    EXPECT_DOUBLE_EQ(toast->frame().origin.x, 24);
    // The 48 is twice the inset of 24, so a form 320 points wide gets a bar of 272.
    EXPECT_DOUBLE_EQ(toast->frame().size.width, form->view()->frame().size.width - 48);
    EXPECT_FLOAT_EQ(toast->targetY(), static_cast<float>(form->submitButton()->frame().origin.y));
    EXPECT_FLOAT_EQ(toast->displaySeconds(), 6.0f);

    tapStar(4);
    platform::TestDriver driver(window);
    driver.type(form->messageText(), "   ");  // blanks are a message
    submit();
    ASSERT_EQ(feedbackEvents().size(), 1u);
    auto sent = feedbackEvents()[0].properties;
    EXPECT_EQ(sent["Topic"], " - ");
    // The rating is sent as text, "4", not as a number.
    EXPECT_EQ(sent["Rating"], "4");
    EXPECT_EQ(sent["Message"], "   ");
    EXPECT_EQ(lastToast(), "Thank you for your feedback!");
    // A successful send clears the message and the stars and puts the topic back to the first one.
    EXPECT_EQ(form->messageText()->text(), "");
    EXPECT_EQ(form->rating(), 0);
    EXPECT_EQ(selectedStars(), std::vector<bool>(5, false));
    EXPECT_EQ(form->topicCellLabel()->text(), " - ");

    // No star is tapped after the reset, so this goes out with rating "0": a rating is not
    // required.
    driver.type(form->messageText(), "Again");
    submit();
    ASSERT_EQ(feedbackEvents().size(), 2u);
    EXPECT_EQ(feedbackEvents()[1].properties["Rating"], "0");

    // The label's text is what counts as the chosen topic. Emptying it brings a different message
    // from the one for a missing text, and the number of events stays at 2.
    form->topicCellLabel()->setText("");
    driver.type(form->messageText(), "No topic");
    submit();
    EXPECT_EQ(lastToast(), "Select a feedback category");
    EXPECT_EQ(feedbackEvents().size(), 2u);
}

// The toasts' bar is narrower than the form: each message is shown whole, once the bar has slid into place.
TEST_F(QXSupportFeedbackViewControllerTest, EachToastShowsItsWholeMessage) {
    showForm();
    auto expectWholeToast = [this](const std::string& message) {
        // The bar is still moving until its animation ends; a picture taken sooner would show the
        // message out of place.
        advance(QXNotificationView::kAnimationDuration + 0.1);
        runUntilIdle();
        ASSERT_EQ(lastToast(), message);
        auto picture = platform::Renderer::imageOfView(*window, 1);
        auto label = newestToast()->messageLabel();
        const auto area = label->convertRectToView(label->bounds(), nullptr);
        // Findings that overlap the label's area mean that the message is not drawn properly, for
        // example cut off by the narrower bar.
        for (const auto& finding : platform::DrawnScreenCheck::check(*window, *picture))
            EXPECT_FALSE(finding.frame.intersects(area)) << finding.description();
        // Waits beyond the display time so that one toast is gone before the next message is
        // checked.
        advance(QXSupportFeedbackViewController::kToastSeconds + 1);  // gone again
        runUntilIdle();
    };
    submit();
    expectWholeToast("Please fill in the required fields.");
    platform::TestDriver(window).type(form->messageText(), "Fine");
    submit();
    expectWholeToast("Thank you for your feedback!");
    // The topic has to be cleared after the second send, because that send resets the form and
    // fills the topic in again.
    form->topicCellLabel()->setText("");
    platform::TestDriver(window).type(form->messageText(), "No topic");
    submit();
    expectWholeToast("Select a feedback category");
}

TEST_F(QXSupportFeedbackViewControllerTest, TheKeyboardShiftsTheFormAndDoneEndsEditing) {
    showForm();
    auto scroll = form->scrollView();
    platform::TestDriver driver(window);
    // Tapping the text field starts editing, which brings up the keyboard and with it the "Done"
    // button in the navigation bar.
    ASSERT_TRUE(driver.tap(form->messageText()));
    ASSERT_TRUE(form->keyboardShown());
    auto done = form->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title(), "Done");
    auto submitFrame = form->submitButton()->frame();
    // The shift is the part of the send button that the keyboard would cover: its bottom edge
    // minus the keyboard's top edge. If the button ended at 400 and the keyboard began at 300, the
    // form would move by 100.
    double shift = submitFrame.origin.y + submitFrame.size.height -
                   (form->view()->frame().size.height - platform::Keyboard::height);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, shift);
    // The content grows by the same amount as the offset; without that the scroll view would have
    // no room to stay at the shifted position.
    EXPECT_DOUBLE_EQ(scroll->contentSize().height, scroll->frame().size.height + shift);

    done->press();
    // Gives the closing animation time to run before the form is expected back at offset 0, at its
    // normal height and without the "Done" button.
    advance(0.3);
    EXPECT_FALSE(form->keyboardShown());
    EXPECT_FALSE(form->navigationItem()->rightBarButtonItem());
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    EXPECT_DOUBLE_EQ(scroll->contentSize().height, form->view()->frame().size.height);
}

}  // namespace
