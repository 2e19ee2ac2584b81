/*
 * Takes the support screen, its contacts screen and the mail form through a navigation stack,
 * checking which rows appear and where a tap leads. The fixture stores three contacts under the
 * SUPPORT user default and imports page content. Tests then make the support screen by class name
 * and reach the contacts screen through its row. Which contacts that screen lists depends on the
 * stored value and on whether a user is logged in, so tests put both in place before the list is
 * built or have it built again.
 */
#include <gtest/gtest.h>

#include "app/account/SupportViewController.h"
#include "framework/support/QXPhoneSupportViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "tests/app/account/AccountTestSupport.h"

using platform::IndexPath;
using platform::localizedString;
using platform::Value;

namespace {

// Only an Email contact gets a recipient and topics; for other types both arguments are ignored.
// The topic ID is spliced into raw JSON, so it must not contain quotes or backslashes.
Value contact(const std::string& type, const std::string& recipient = "", const std::string& topicId = "1") {
    Value c{{"Type", type}};
    if (type == "Email") {
        c["Recipient"] = recipient;
        c["Topics"] =
            Value::parse(R"([{"ID": ")" + topicId + R"(", "Title": "T", "SubTopics": [{"ID": "11", "Title": "S"}]}])");
    }
    return c;
}

std::string recipients(const Value& contacts) {
    std::string out;
    for (auto& c : contacts)
        out +=
            platform::values::string(c, "Recipient").value_or(platform::values::string(c, "Type").value_or("?")) + " ";
    return out;
}

}  // namespace

// The support screen as the side menu makes it (by class name), with its contacts screen and the form.
class SupportViewControllerTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The order matters: tests tap rows 0, 1 and 2 expecting mail, phone, mail, and the
        // logged-out case expects just the first mail entry to go.
        contacts =
            Value::array({contact("Email", "a@x.example"), contact("Phone"), contact("Email", "b@x.example", "2")});
        platform::UserDefaults::standard()->setObject("SUPPORT", contacts);
        import(R"(<content><locations>
          <location page="support" position="main" title="Help"><link><type>inAppHtml</type><title>FAQ</title><pageUrl>https://x.example/faq</pageUrl></link></location>
          <location page="support contacts" position="main" title=""><link><type>inAppHtml</type><title>L1</title><pageUrl>https://x.example/1</pageUrl></link><link><type>inAppHtml</type><title>L2</title><pageUrl>https://x.example/2</pageUrl></link><link><type>inAppHtml</type><title>L3</title><pageUrl>https://x.example/3</pageUrl></link></location>
          </locations></content>)");
    }

    // The flag is configured before the screen is made and hosted. A failed cast is recorded but
    // does not stop the test, so callers check the result for null.
    std::shared_ptr<SupportViewController> open(bool showContacts) {
        configure(Value{{"showSupportContacts", showContacts}});
        auto screen = std::dynamic_pointer_cast<SupportViewController>(
            platform::ClassRegistry::shared().create(SupportViewController::kClassName));
        EXPECT_TRUE(screen);
        if (screen) host(screen);
        return screen;
    }
    // Opens the contacts screen through the support screen's row.
    std::shared_ptr<SupportContactsViewController> openContacts() {
        auto screen = open(true);
        if (!screen) return nullptr;
        // IndexPath::make takes the row first and the section second: this is row 0 of section 1.
        screen->didSelectRowAtIndexPath(*screen->tableView(), IndexPath::make(0, 1));
        advance(1);
        runUntilIdle();
        auto shown = std::dynamic_pointer_cast<SupportContactsViewController>(navigation->topViewController());
        EXPECT_EQ(shown, screen->supportContactsViewController());
        return shown;
    }
    void back() {
        navigation->popViewControllerAnimated(false);
        advance(1);
        runUntilIdle();
    }

    // Kept so that a test which overwrites the SUPPORT default can put the same list back.
    Value contacts;
};

TEST_F(SupportViewControllerTest, TheContactsRowFollowsTheConfiguration) {
    for (bool show : {false, true}) {
        SCOPED_TRACE(show);
        auto screen = open(show);
        ASSERT_TRUE(screen);
        auto table = screen->tableView();
        EXPECT_EQ(screen->title(), localizedString("SUPPORT_TITLE"));
        ASSERT_EQ(table->numberOfSections(), 5);
        EXPECT_EQ(table->numberOfRowsInSection(0), 1);
        // The flag removes the row and not its section, so there are five sections in both rounds
        // and later section numbers do not shift.
        EXPECT_EQ(table->numberOfRowsInSection(1), show ? 1 : 0);
        EXPECT_EQ(table->numberOfRowsInSection(3), 0);
        EXPECT_EQ(table->rectForHeaderInSection(1).height(), 10);
        EXPECT_EQ(table->rectForFooterInSection(4).height(), 10);
        if (show) {
            auto cell = table->cellForRowAtIndexPath(IndexPath::make(0, 1));
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->textLabel()->text(), localizedString("SUPPORT_CONTACTS"));
            EXPECT_EQ(cell->reuseIdentifier(), SupportViewController::kContactsReuseIdentifier);
        }
    }
}

TEST_F(SupportViewControllerTest, ALoggedOutUserDoesNotSeeTheFirstEmailContact) {
    auto screen = openContacts();
    ASSERT_TRUE(screen);
    EXPECT_EQ(recipients(screen->supArray()), "Phone b@x.example ");
    // Without any e-mail contact a logged-out user sees them all.
    platform::UserDefaults::standard()->setObject("SUPPORT", Value::array({contact("Phone"), contact("Other")}));
    // The stored list changed while the screen was already open, so the rebuild is asked for
    // directly.
    screen->buildContactList();
    EXPECT_EQ(recipients(screen->supArray()), "Phone Other ");
    platform::UserDefaults::standard()->setObject("SUPPORT", contacts);
    back();

    // After a log-in, by the support screen's row again: every contact.
    ASSERT_TRUE(logIn());
    configure(Value{{"showSupportContacts", true}});
    auto support = std::dynamic_pointer_cast<SupportViewController>(navigation->topViewController());
    ASSERT_TRUE(support);
    support->didSelectRowAtIndexPath(*support->tableView(), IndexPath::make(0, 1));
    advance(1);
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), screen);
    // This is the screen object that last built its list from Phone and Other while logged out.
    // The full list shows that opening it again rebuilds the contacts instead of keeping the old
    // ones.
    EXPECT_EQ(recipients(screen->supArray()), "a@x.example Phone b@x.example ");
}

TEST_F(SupportViewControllerTest, ContactRowsComeBeforeTheContentRowsOfTheirSection) {
    platform::UserDefaults::standard()->setObject("SUPPORT",
                                                  Value::array({contact("Phone"), contact("Email", "b@x.example")}));
    // Logged out, the only mail contact would be dropped and every row number below would move up
    // by one.
    ASSERT_TRUE(logIn());
    auto screen = openContacts();
    ASSERT_TRUE(screen);
    auto table = screen->tableView();
    // Two contacts and the three imported links make five rows. Content row i stands at 2 + i, so
    // row 3 is the second link, L2.
    ASSERT_EQ(table->numberOfRowsInSection(1), 5);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::make(0, 1))->textLabel()->text(),
              localizedString("PHONE_SUPPORT"));
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::make(1, 1))->detailTextLabel()->text(),
              localizedString("MAIL_SUPPORT_DETAILS"));
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::make(3, 1))->textLabel()->text(), "L2");
    // A content row is not a contact: the screen opens nothing for it.
    screen->didSelectRowAtIndexPath(*table, IndexPath::make(3, 1));
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(SupportViewControllerTest, EmailContactsShareOneFormAndHandItTheirRecipientAndTopics) {
    ASSERT_TRUE(logIn());
    auto screen = openContacts();
    ASSERT_TRUE(screen);
    auto table = screen->tableView();
    screen->didSelectRowAtIndexPath(*table, IndexPath::make(0, 1));
    advance(1);
    runUntilIdle();
    auto form = screen->supportMailViewController();
    ASSERT_TRUE(form);
    EXPECT_EQ(navigation->topViewController(), form);
    EXPECT_EQ(form->emailAddress(), "a@x.example");
    // The title is looked up from the topic's ID, here 1 giving ID_1, and not taken from the Title
    // "T" in the stored contact.
    EXPECT_EQ(form->supportAreasTitles(), std::vector<std::string>{localizedString("ID_1")});
    back();
    screen->didSelectRowAtIndexPath(*table, IndexPath::make(2, 1));
    advance(1);
    runUntilIdle();
    // The same form object is shown again, so the second tap must replace both the address and the
    // topics left by the first.
    EXPECT_EQ(navigation->topViewController(), form);
    EXPECT_EQ(form->emailAddress(), "b@x.example");
    EXPECT_EQ(form->supportAreasTitles(), std::vector<std::string>{localizedString("ID_2")});
}

TEST_F(SupportViewControllerTest, APhoneContactOpensPhoneSupportOnlyWhenTheProgramHasIt) {
    auto& registry = platform::ClassRegistry::shared();
    const std::string phoneSupport = SupportContactsViewController::kPhoneSupportClass;
    // Every program links the framework's phone support.
    ASSERT_TRUE(registry.isRegistered(phoneSupport));
    ASSERT_TRUE(logIn());
    auto screen = openContacts();
    ASSERT_TRUE(screen);
    // Phone is row 1 because the user is logged in; logged out, the first mail contact would be
    // missing and row 1 would be the second one.
    auto tapPhone = [&] {
        screen->didSelectRowAtIndexPath(*screen->tableView(), IndexPath::make(1, 1));
        advance(1);
        runUntilIdle();
    };

    tapPhone();
    ASSERT_EQ(navigation->topViewController()->className(), phoneSupport);
    back();
    ASSERT_EQ(navigation->topViewController(), screen);

    // A program without it: the row opens nothing.
    registry.unregisterClass(phoneSupport);
    tapPhone();
    // The registry is shared by the whole process, so the class goes back before the check;
    // otherwise later tests would run without phone support.
    registry.registerClass<QXPhoneSupportViewController>(phoneSupport);
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(SupportViewControllerTest, ScrollingTheTableRemovesTheSelection) {
    auto screen = open(true);
    ASSERT_TRUE(screen);
    auto table = screen->tableView();
    table->selectRowAtIndexPath(IndexPath::make(0, 0), false, platform::TableViewScrollPosition::None);
    // Makes sure there is a selection to lose, or the last check would pass without the scroll
    // doing anything.
    ASSERT_TRUE(table->indexPathForSelectedRow());
    table->setContentOffset({0, 5}, false);
    EXPECT_FALSE(table->indexPathForSelectedRow());
}
