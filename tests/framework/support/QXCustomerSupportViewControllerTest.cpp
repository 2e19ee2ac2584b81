/*
 * Drives the support hub screen inside a navigation controller and window, with stored menu
 * content behind it. The fixture writes locations and links to the store and gives the links
 * explicit order numbers; the tests then compare the rows shown, change the content under the
 * screen, and tap rows to see where each kind of link leads. Results are read from the list's
 * cells, the navigation stack, the tracked events and the opened addresses.
 */
#include "framework/support/QXCustomerSupportViewController.h"

#include <gtest/gtest.h>

#include "framework/support/QXPhoneSupportViewController.h"
#include "framework/ui/QXListViewCell.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "tests/framework/navigation/MenuTestSupport.h"

namespace {

using menutest::link;
using menutest::location;
using platform::Value;

// showHub() has to run before rowTitles() or tapRow(), which use the hub and window it sets up.
class QXCustomerSupportViewControllerTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Only the first location is on the "Support" page. The "Start" link is there to show that
        // links of other pages stay out of the list.
        setContent(Value::array({
            location("Support", "Menu", "",
                     {link("_speedTest", "Speed", {{"shortDescription_", "quarvo_app_feedback_description"}}),
                      link("externalPage", "Help", {{"pageUrl", "https://help.example.net/"}}),
                      link("phone", "quarvo_customer_support_action_phone")}),
            location("Start", "Menu", "", {link("_appSupport", "Elsewhere")}),
        }));
        // Stored order differs from the wanted one: the list follows orderID.
        setOrder({{"Speed", 30}, {"Help", 10}, {"quarvo_customer_support_action_phone", 20}});
    }
    // Links are looked up by their stored title, so the phone link is named by its text key and
    // not by the "Phone support" shown on screen.
    static void setOrder(const std::vector<std::pair<std::string, std::int64_t>>& orders) {
        for (auto& [title, order] : orders) linkTitled(title)->setOrderID(order);
    }

    // The hub at the root of a navigation controller in a window, its view shown.
    std::shared_ptr<QXCustomerSupportViewController> showHub() {
        hub = QXCustomerSupportViewController::create();
        navigation = platform::NavigationController::create(hub);
        window = platform::Window::create(platform::Rect::make(0, 0, 320, 568));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        runUntilIdle();
        return hub;
    }
    std::vector<std::string> rowTitles() const {
        std::vector<std::string> titles;
        for (auto& item : hub->listView()->items()) {
            // An item whose cell is of another type or has no title label is listed as "?", so it
            // shows up as a wrong row instead of being silently left out.
            auto cell = std::dynamic_pointer_cast<QXListViewCell>(item.cell);
            titles.push_back(cell && cell->titleText() ? cell->titleText()->text() : "?");
        }
        return titles;
    }
    void tapRow(int row) {
        platform::TestDriver driver(window);
        // A failed assertion here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(driver.selectRow(hub->listView()->tableView(), platform::IndexPath::make(row, 0)));
        advance(0.5);
    }

    std::shared_ptr<QXCustomerSupportViewController> hub;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(QXCustomerSupportViewControllerTest, ListsTheSupportPageLinksInOrderWithLocalisedTexts) {
    showHub();
    EXPECT_EQ(hub->title(), "Customer support");
    EXPECT_EQ(hub->headerLabel()->text(), "How would you like to get help?");
    // Order numbers 10, 20 and 30 give Help, phone, Speed, although the content was stored as
    // Speed, Help, phone. This also fixes the row numbers used by the tapping test.
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Help", "Phone support", "Speed"}));
    auto speed = std::dynamic_pointer_cast<QXListViewCell>(hub->listView()->items()[2].cell);
    EXPECT_EQ(speed->subtitleText()->text(), "Tell us what you think of the app");
    EXPECT_EQ(hub->listView()->tableView()->numberOfRowsInSection(0), 3);
}

TEST_F(QXCustomerSupportViewControllerTest, RebuildsItsRowsOnEveryAppearance) {
    showHub();
    // Covering the hub and uncovering it again makes it appear a second time without being
    // rebuilt. The content is exchanged while it is covered, so the new row can come only from
    // that reappearance.
    navigation->pushViewController(platform::ViewController::create(), false);
    runUntilIdle();
    setContent(Value::array({location("Support", "Menu", "", {link("chat", "Chat")})}));
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Chat"}));

    setContent(Value::array());
    // Called directly, with no new appearance. Empty content has to remove the old rows while the
    // header text stays.
    hub->reloadScreen();
    EXPECT_TRUE(rowTitles().empty());
    EXPECT_EQ(hub->headerLabel()->text(), "How would you like to get help?");
}

TEST_F(QXCustomerSupportViewControllerTest, RoutedLinksGoThroughTheirAgentsAndOthersOpenPhoneSupport) {
    auto application = platform::Application::shared();
    // Stands in for the system's opener and reports success, so addresses are recorded without
    // leaving the test.
    application->setURLOpener([](const std::string&) { return true; });
    showHub();

    tapRow(0);  // an external page opens its address
    ASSERT_EQ(application->openedURLs().size(), 1u);
    EXPECT_EQ(application->openedURLs().back(), "https://help.example.net/");

    tapRow(2);  // a module link outside the open menu: its event, no screen
    EXPECT_EQ(trackedEvents().back(), "Speed Test");
    // A stack of one means the hub is still on top, so row 1 can be tapped next. That row comes
    // last because it pushes a screen over the hub.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    tapRow(1);  // a type without an agent leads to phone support
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXPhoneSupportViewController>(navigation->topViewController()));
    // Still the one address from row 0: neither the module link nor the phone row opened another.
    EXPECT_EQ(application->openedURLs().size(), 1u);
}

}  // namespace
