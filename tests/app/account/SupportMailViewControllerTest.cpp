/*
 * Exercises a support form from its selectors to the ticket that arrives at the sandbox back end.
 * The fixture gives the form a brand, a recipient and two categories of two topics each, and its
 * helpers choose, fill in and submit. The outcome is read from three places: the tickets the
 * server kept, the notices in the window and the application's alert queue. Some tests let other
 * requests end while a ticket is open, since only the ticket's own answer may report it sent. The
 * last ones render the window and measure the drawn pixels, or follow the keyboard.
 */
#include <gtest/gtest.h>

#include "app/account/SupportMailViewController.h"
#include "framework/ui/QXNotificationView.h"
#include "app/shell/WaitView.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/DrawnScreenCheck.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Renderer.h"
#include "tests/support/Contrast.h"
#include "tests/app/account/AccountTestSupport.h"
#include "tests/support/DrawnInk.h"

using platform::localizedString;
using platform::Value;

namespace {

// The id of "Payment" is the number 12 while the others are strings, so both forms go through the
// selectors and the ticket. A new value is built on each call, equal in content to the earlier
// ones.
Value topics() {
    return Value::parse(R"([
      {"ID": "1", "Title": "Invoice", "SubTopics": [{"ID": "11", "Title": "Amount"}, {"ID": 12, "Title": "Payment"}]},
      {"ID": "2", "Title": "Network", "SubTopics": [{"ID": "21", "Title": "Coverage"}, {"ID": "22", "Title": "Data speed"}]}
    ])");
}

}  // namespace

// The form alone in a navigation controller, against the sandbox's ticket service.
class SupportMailViewControllerTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The brand is stored before the form is made, because the heading is filled with it. It
        // also ends up in the ticket and decides how the choice is written there.
        platform::UserDefaults::standard()->setString("BRAND_NAME", "Varko DK");
        form = SupportMailViewController::create();
        form->setEmailAddress("support@varko.example");
        form->setSupportAreas(topics());
        host(form);
    }

    platform::TestDriver driver() { return platform::TestDriver(window); }
    std::string category() { return form->supportAreaComboButton()->currentTitle(); }
    std::string topic() { return form->supportSubAreaComboButton()->currentTitle(); }

    // Opens a selector and picks row `row` of the picker, then Done.
    void choose(const std::shared_ptr<platform::Button>& combo, int row) {
        ASSERT_TRUE(driver().tap(combo));
        form->pickerView()->pickerView()->userSelectRow(row, 0);
        ASSERT_TRUE(driver().tap(form->pickerView()->doneButton()));
        advance(1);
        runUntilIdle();
    }
    // The texts are set directly without focusing a field, so no keyboard comes up between filling
    // in and submitting.
    void fill(const std::string& name, const std::string& email, const std::string& phone, const std::string& message) {
        form->nameTextField()->setText(name);
        form->emailTextField()->setText(email);
        form->phoneTextField()->setText(phone);
        form->messageTextView()->setText(message);
    }
    void submit() {
        ASSERT_TRUE(driver().tap(form->submitButton()));
        // If the form refuses the entries, no transfer starts and the wait is over at once. Tests
        // that need the ticket to stay open tap the button themselves, because this wait would sit
        // out the reply.
        settle([this] { return platform::NetworkSession::shared()->activeTransferCount() == 0; });
    }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        // The whole window is searched, so older notices still on show are included; the tests
        // take back() as the latest one.
        for (auto& v : driver().findAll([](platform::View& v) { return dynamic_cast<QXNotificationView*>(&v); }, true))
            texts.push_back(std::dynamic_pointer_cast<QXNotificationView>(v)->messageLabel()->text());
        return texts;
    }
    std::vector<std::string> tickets() { return backEnd->supportTickets(); }

    std::shared_ptr<SupportMailViewController> form;
};

TEST_F(SupportMailViewControllerTest, SetUpShowsPromptsCaptionsAndTitlesFromTheTopicKeys) {
    EXPECT_EQ(form->title(), localizedString("MAIL_SUPPORT"));
    EXPECT_EQ(form->titleLabel()->text(),
              platform::text::fillPlaceholder(localizedString("CONTACT_BRANDNAME_VIA_EPOST"), "Varko DK"));
    EXPECT_EQ(category(), localizedString("PLEASE_SELECT_CATEGORY"));
    EXPECT_EQ(topic(), localizedString("PLEASE_SELECT_TOPIC"));
    // The shown titles come from the key "ID_" plus the id and not from the Title field. The
    // number 12 gives "ID_12" just as a string would.
    EXPECT_EQ(form->supportAreasTitles(), (std::vector<std::string>{localizedString("ID_1"), localizedString("ID_2")}));
    ASSERT_EQ(form->supportSubAreas().size(), 2u);
    EXPECT_EQ(form->supportSubAreas()[0],
              (std::vector<std::string>{localizedString("ID_11"), localizedString("ID_12")}));
}

TEST_F(SupportMailViewControllerTest, SelectorsStartAtTheFirstChoiceAndAnotherCategoryResetsTheTopic) {
    // Topic first: a notice at the category selector, no picker.
    ASSERT_TRUE(driver().tap(form->supportSubAreaComboButton()));
    runUntilIdle();
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{localizedString("PLEASE_SELECT_CATEGORY")}));
    EXPECT_FALSE(form->pickerActionSheet()->isVisible());
    advance(SupportMailViewController::kToastSeconds + 1);  // the notice lies over the category selector
    runUntilIdle();

    // The first tap shows the first category even when Done follows at once.
    ASSERT_TRUE(driver().tap(form->supportAreaComboButton()));
    EXPECT_TRUE(form->pickerActionSheet()->isVisible());
    EXPECT_EQ(form->pickerView()->items(), form->supportAreasTitles());
    // Done is tapped without moving the wheel, so the first row has to count as chosen from the
    // moment the picker opens.
    ASSERT_TRUE(driver().tap(form->pickerView()->doneButton()));
    advance(1);
    runUntilIdle();
    EXPECT_FALSE(form->pickerActionSheet()->isVisible());
    EXPECT_EQ(category(), localizedString("ID_1"));

    choose(form->supportSubAreaComboButton(), 1);
    EXPECT_EQ(topic(), localizedString("ID_12"));
    // Picking the same category keeps the topic; another one resets it.
    choose(form->supportAreaComboButton(), 0);
    EXPECT_EQ(topic(), localizedString("ID_12"));
    choose(form->supportAreaComboButton(), 1);
    EXPECT_EQ(category(), localizedString("ID_2"));
    EXPECT_EQ(topic(), localizedString("PLEASE_SELECT_TOPIC"));
    // The picker must now offer the topics of the second category, as the two selectors share one
    // picker.
    ASSERT_TRUE(driver().tap(form->supportSubAreaComboButton()));
    EXPECT_EQ(form->pickerView()->items(), form->supportSubAreas()[1]);
}

// Each row lacks exactly one required entry. The name is empty in all of them and in tickets that
// do go out, so it is not required.
TEST_F(SupportMailViewControllerTest, IncompleteEntriesSendNothing) {
    struct Case {
        const char* what;
        bool chooseTopic;
        const char* email;
        const char* phone;
        const char* message;
    };
    const Case cases[] = {
        {"topic at its prompt", false, "a@b.example", "123", "Hi"},
        {"no e-mail", true, "", "123", "Hi"},
        {"no phone", true, "a@b.example", "", "Hi"},
        {"no message", true, "a@b.example", "123", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting equal topics again would keep the earlier choice. The empty list in between puts
        // both selectors back to their prompts, without which the first row would depend on what
        // ran before it.
        form->setSupportAreas(Value::array());
        form->setSupportAreas(topics());
        choose(form->supportAreaComboButton(), 0);
        if (c.chooseTopic) choose(form->supportSubAreaComboButton(), 0);
        fill("", c.email, c.phone, c.message);
        submit();
        EXPECT_TRUE(tickets().empty());
        // back() on an empty vector is undefined, so this must stop the test before the next line.
        ASSERT_FALSE(toastTexts().empty());
        EXPECT_EQ(toastTexts().back(), localizedString("PLEASE_COMPLETE_FIELDS"));
    }
}

// The same rows are chosen for both brands, yet the ticket differs: "Varko DK" sends the ids 2 and
// 22, "Dalmor" sends the titles Network and Data speed.
TEST_F(SupportMailViewControllerTest, TheTicketCarriesTheValuesInOrderEscapedForXml) {
    struct Case {
        const char* brand;
        const char* category;
        const char* topic;
    };
    const Case cases[] = {{"Varko DK", "2", "22"}, {"Dalmor", "Network", "Data speed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brand);
        platform::UserDefaults::standard()->setString("BRAND_NAME", c.brand);
        // The server keeps the tickets of earlier rounds, so the check counts from here.
        const size_t before = tickets().size();
        choose(form->supportAreaComboButton(), 1);
        choose(form->supportSubAreaComboButton(), 1);
        // The phone holds two spaces: that counts as filled in, and they are sent untrimmed. The
        // message holds angle brackets, an ampersand and quotes, the characters that have to be
        // escaped in XML.
        fill("", "me@x.example", "  ", "Bills <b> & \"more\"");
        submit();
        ASSERT_EQ(tickets().size(), before + 1);
        const std::string ticket = tickets().back();
        EXPECT_NE(ticket.find("<Recipient>support@varko.example</Recipient>"), std::string::npos) << ticket;
        EXPECT_NE(ticket.find(std::string("<Category>") + c.category + "</Category>"), std::string::npos) << ticket;
        EXPECT_NE(ticket.find(std::string("<Topic>") + c.topic + "</Topic>"), std::string::npos) << ticket;
        EXPECT_NE(ticket.find("<Name></Name>"), std::string::npos) << ticket;
        EXPECT_NE(ticket.find("<Phone>  </Phone>"), std::string::npos) << ticket;
        EXPECT_NE(ticket.find("<Message>Bills &lt;b&gt; &amp; &quot;more&quot;</Message>"), std::string::npos)
            << ticket;
        EXPECT_NE(ticket.find(std::string("<Brand>") + c.brand + "</Brand>"), std::string::npos) << ticket;
        EXPECT_EQ(toastTexts().back(), localizedString("EMAILSUPPORT_MESSAGE_SENT"));
        // The wait view may never have been made or may have been taken off its parent; both mean
        // that nothing covers the form any more.
        EXPECT_TRUE(!delegate->waitView() || !delegate->waitView()->superview());
        // The form keeps what was sent.
        EXPECT_EQ(form->emailTextField()->text(), "me@x.example");
    }
    // One request per round also shows that no ticket was sent twice.
    EXPECT_EQ(requestsTo("POST", "/b2css/dk/services/ticket"), 2u);
}

TEST_F(SupportMailViewControllerTest, ANumericIdIsSentAsItsDecimalText) {
    choose(form->supportAreaComboButton(), 0);
    // Row 1 of the first category is the topic whose id is a number in the topics.
    choose(form->supportSubAreaComboButton(), 1);
    fill("Ann", "me@x.example", "123", "Hello");
    submit();
    ASSERT_EQ(tickets().size(), 1u);
    EXPECT_NE(tickets()[0].find("<Topic>12</Topic>"), std::string::npos) << tickets()[0];
    EXPECT_NE(tickets()[0].find("<Name>Ann</Name>"), std::string::npos);
}

TEST_F(SupportMailViewControllerTest, ARefusedTicketGoesToTheAlertQueueAndTheFormKeepsItsEntries) {
    sandbox::OperatorFault fault;
    fault.status = 500;
    // This fault is not limited to one request, so a repeated attempt would be refused as well.
    backEnd->injectFault("/b2css/dk/services/ticket", fault);
    choose(form->supportAreaComboButton(), 0);
    choose(form->supportSubAreaComboButton(), 0);
    fill("", "me@x.example", "123", "Hello");
    submit();
    EXPECT_TRUE(tickets().empty());
    auto alert = driver().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), localizedString("ERROR"));
    EXPECT_EQ(alert->message(), localizedString("SERVER_ERROR"));
    // A refusal is told once, by the alert; a notice besides it would be a second message for the
    // same event.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{});
    EXPECT_EQ(form->messageTextView()->text(), "Hello");
    EXPECT_EQ(topic(), localizedString("ID_11"));
}

TEST_F(SupportMailViewControllerTest, OnlyTheTicketsOwnAnswerShowsItSent) {
    ASSERT_TRUE(logIn());
    sandbox::OperatorFault slow;
    slow.delaySeconds = 1.5;
    slow.once = true;
    backEnd->injectFault("/b2css/dk/services/ticket", slow);
    choose(form->supportAreaComboButton(), 0);
    choose(form->supportSubAreaComboButton(), 0);
    fill("", "me@x.example", "123", "Hello");
    // The button is tapped directly because submit() waits for all transfers to end, and by then
    // the ticket would have been answered.
    ASSERT_TRUE(driver().tap(form->submitButton()));
    // A number's load ends in the foreground while the ticket is on its way.
    auto subscription = EntitiesAggregator::shared()->subscriptionWithMSISDN(kOwner);
    storage()->loadAllProductsWithMSISDN(kOwner, false);
    ASSERT_TRUE(runUntil([&] { return subscription->productsLoaded() == std::optional<bool>(true); }));
    runUntilIdle();
    // The other load is complete and the ticket is not, so a notice at this point could only come
    // from mistaking one for the other.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{});

    // Both conditions are needed: the server can have kept the ticket while its reply is still
    // under way to the form.
    settle([this] { return !tickets().empty() && platform::NetworkSession::shared()->activeTransferCount() == 0; });
    EXPECT_EQ(toastTexts(), std::vector<std::string>{localizedString("EMAILSUPPORT_MESSAGE_SENT")});
}

TEST_F(SupportMailViewControllerTest, AnotherChainsFailureWhileTheTicketGoesIsNotItsAnswer) {
    ASSERT_TRUE(logIn());
    sandbox::OperatorFault slow;
    slow.delaySeconds = 1.5;
    slow.once = true;
    backEnd->injectFault("/b2css/dk/services/ticket", slow);
    sandbox::OperatorFault broken;
    broken.status = 500;
    broken.once = true;
    // The two faults sit on different paths, so the invoices fail at once while the ticket is only
    // late.
    backEnd->injectFault("/b2css/dk/invoices", broken);
    choose(form->supportAreaComboButton(), 0);
    choose(form->supportSubAreaComboButton(), 0);
    fill("", "me@x.example", "123", "Hello");
    ASSERT_TRUE(driver().tap(form->submitButton()));
    // A number's invoices fail in the foreground while the ticket is on its way: told as itself.
    storage()->loadInvoicesForMSISDN(kOwner, false);
    ASSERT_TRUE(runUntil([&] { return !driver().alerts().empty(); }));
    EXPECT_EQ(driver().topAlert()->message(), localizedString("SERVER_ERROR"));

    // The ticket's own answer still shows it sent.
    settle([this] { return !tickets().empty() && platform::NetworkSession::shared()->activeTransferCount() == 0; });
    EXPECT_EQ(toastTexts(), std::vector<std::string>{localizedString("EMAILSUPPORT_MESSAGE_SENT")});
}

TEST_F(SupportMailViewControllerTest, AnotherChainsFailedSaveWhileTheTicketGoesIsNotItsAnswer) {
    ASSERT_TRUE(logIn());
    server.holdReplies("/b2css/dk/services/ticket");
    choose(form->supportAreaComboButton(), 0);
    choose(form->supportSubAreaComboButton(), 0);
    fill("", "me@x.example", "123", "Hello");
    ASSERT_TRUE(driver().tap(form->submitButton()));
    // The ticket must have reached the server before the other save fails, or the two would not
    // overlap.
    ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(failAnotherChainsSave("4520000002"), localizedString("SAVE_FAILED"));

    // Until this call the reply is held back, so the notice checked below can only follow from the
    // ticket's own answer.
    server.releaseReplies("/b2css/dk/services/ticket");
    settle([this] { return !tickets().empty() && platform::NetworkSession::shared()->activeTransferCount() == 0; });
    EXPECT_EQ(toastTexts(), std::vector<std::string>{localizedString("EMAILSUPPORT_MESSAGE_SENT")});
}

TEST_F(SupportMailViewControllerTest, OtherTopicsResetTheSelectorsAndTheSameTopicsKeepThem) {
    choose(form->supportAreaComboButton(), 1);
    form->nameTextField()->setText("Ann");
    // These topics are a new value with the same content, so the form has to compare content to
    // know that nothing changed.
    form->setSupportAreas(topics());
    EXPECT_EQ(category(), localizedString("ID_2"));

    // The second category was chosen, and the new list has only one. Keeping the old choice would
    // point past its end.
    Value other = Value::parse(R"([{"ID": "1", "Title": "Invoice", "SubTopics": [{"ID": "11", "Title": "Amount"}]}])");
    form->setSupportAreas(other);
    EXPECT_EQ(form->supportAreasTitles(), std::vector<std::string>{localizedString("ID_1")});
    EXPECT_EQ(category(), localizedString("PLEASE_SELECT_CATEGORY"));
    EXPECT_EQ(topic(), localizedString("PLEASE_SELECT_TOPIC"));
    // The reset concerns the two selectors only; what was typed stays.
    EXPECT_EQ(form->nameTextField()->text(), "Ann");
}

TEST_F(SupportMailViewControllerTest, SelectorsAndSubmitButtonShowTheirTitlesOnADrawnGround) {
    // At scale 1 a point of the window is a pixel of the picture, so window coordinates can be
    // used to read it.
    auto picture = platform::Renderer::imageOfView(*window, 1);
    ASSERT_TRUE(picture);
    const std::pair<const char*, std::shared_ptr<platform::Button>> buttons[] = {
        {"category", form->supportAreaComboButton()},
        {"topic", form->supportSubAreaComboButton()},
        {"submit", form->submitButton()},
    };
    for (auto& [name, button] : buttons) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(button);
        // The ground drawn at the button's left end, away from its title and its rounded corners.
        auto frame = button->convertRectToView(button->bounds(), nullptr);
        // The strip is 4 points wide and starts 3 points in from the left, with 6 points left out
        // at the top and at the bottom. For a button 40 points high it is 28 points high.
        auto ground = platform::Rect::make(frame.minX() + 3, frame.minY() + 6, 4, frame.height() - 12);
        // The least contrast within the strip counts, so a ground that is good only in places does
        // not pass.
        EXPECT_GE(testsupport::lowestContrastIn(*picture, ground, button->currentTitleColor()), 3.0);
        // and stands apart from the form's white, so the control is seen as one.
        EXPECT_FALSE(
            picture->pixelAt(int(ground.midX()), int(ground.midY())).nearlyEquals(platform::Color::whiteColor(), 2));
    }
}

// The notice at the category selector and the two at the submit button, each once it has slid into place: its
// whole message stands on its bar, and at the submit button the bar hides the button's title.
TEST_F(SupportMailViewControllerTest, EachToastShowsItsWholeMessageOnItsBar) {
    auto expectWholeToast = [this](const std::string& message) {
        // The wait runs a little past the sliding, since a notice still on its way would be drawn
        // in the wrong place.
        advance(QXNotificationView::kAnimationDuration + 0.1);
        runUntilIdle();
        ASSERT_EQ(toastTexts().back(), message);
        auto picture = platform::Renderer::imageOfView(*window, 1);
        ASSERT_TRUE(picture);
        // The check goes over the whole window and not just the notice. Each finding is added as a
        // failure of its own, so one run names them all.
        for (const auto& finding : platform::DrawnScreenCheck::check(*window, *picture))
            ADD_FAILURE() << finding.description();
        advance(SupportMailViewController::kToastSeconds + 1);  // gone again
        runUntilIdle();
    };
    ASSERT_TRUE(driver().tap(form->supportSubAreaComboButton()));
    expectWholeToast(localizedString("PLEASE_SELECT_CATEGORY"));
    choose(form->supportAreaComboButton(), 0);
    // The category is chosen but the topic is still at its prompt and the fields are empty, so
    // this brings the notice about incomplete fields.
    submit();
    expectWholeToast(localizedString("PLEASE_COMPLETE_FIELDS"));
    choose(form->supportSubAreaComboButton(), 0);
    fill("Ann", "me@x.example", "123", "Hello");
    submit();
    expectWholeToast(localizedString("EMAILSUPPORT_MESSAGE_SENT"));
}

TEST_F(SupportMailViewControllerTest, ReturnInTheMessageEndsEditingWithoutALineBreak) {
    // The line break stands for the return key and has to end editing instead of entering the
    // text.
    driver().type(form->messageTextView(), "Hi\nthere");
    EXPECT_FALSE(form->messageTextView()->isFirstResponder());
    EXPECT_EQ(form->messageTextView()->text().find('\n'), std::string::npos);
    // Only the beginning is compared, which leaves open what becomes of the letters typed after
    // return.
    EXPECT_EQ(form->messageTextView()->text().substr(0, 2), "Hi");
}

TEST_F(SupportMailViewControllerTest, TheKeyboardGrowsTheScrollAreaAndItShrinksBackWhenItGoes) {
    auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(form->view());
    ASSERT_TRUE(scroll);
    // At rest the content ends 20 points below the submit button.
    const double resting = form->submitButton()->frame().maxY() + 20;
    EXPECT_EQ(scroll->contentSize().height, resting);
    driver().type(form->phoneTextField(), "5");
    EXPECT_TRUE(form->keyboardShown());
    // With the keyboard up, its height takes the place of those 20 points, so the button can be
    // scrolled clear of it.
    EXPECT_EQ(scroll->contentSize().height, platform::Keyboard::height + form->submitButton()->frame().maxY());
    form->phoneTextField()->resignFirstResponder();
    // The keyboard needs time to go away, and the size is expected to return only then.
    advance(1);
    runUntilIdle();
    EXPECT_FALSE(form->keyboardShown());
    EXPECT_EQ(scroll->contentSize().height, resting);
}

// The empty message box is framed, so the form shows where the message goes before anything is typed.
TEST_F(SupportMailViewControllerTest, TheEmptyMessageBoxIsFramed) {
    // Any text in the box would count as drawn ink below and could hide a missing frame.
    ASSERT_TRUE(form->messageTextView()->text().empty());
    auto box = form->messageTextView();
    const auto area = box->convertRectToView(box->bounds(), nullptr);
    auto picture = platform::Renderer::imageOfView(*window, 1);
    // A pixel belongs to the frame if it is more than half opaque and each colour channel is below
    // 0.9. A grey of 0.8 counts, the white of the form does not.
    auto frame = [](const platform::Color& c) { return c.alpha > 0.5 && c.red < 0.9 && c.green < 0.9 && c.blue < 0.9; };
    const auto drawn = testsupport::inkBounds(*picture, area, frame);
    ASSERT_FALSE(drawn.isNull()) << "nothing drawn where the message goes";
    // All four sides.
    EXPECT_LE(drawn.minX(), area.minX() + 1);
    EXPECT_GE(drawn.maxX(), area.maxX() - 1);
    EXPECT_LE(drawn.minY(), area.minY() + 1);
    EXPECT_GE(drawn.maxY(), area.maxY() - 1);
}
