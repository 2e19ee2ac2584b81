#include "framework/support/QXPhoneSupportViewController.h"

#include <gtest/gtest.h>

#include "framework/store/QXConfiguration.h"
#include "framework/support/QXPhoneDetailsViewController.h"
#include "framework/ui/QXListViewCell.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "tests/framework/navigation/MenuTestSupport.h"

namespace {

using platform::Value;

class QXPhoneSupportViewControllerTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The returned core is not used; the call makes sure that it exists before a screen is
        // built.
        QuarvoCore::instance();
        application = platform::Application::shared();
        application->setURLOpener([](const std::string&) { return true; });
    }

    // A stored configuration with the given values.
    static std::shared_ptr<QXConfiguration> configure(const Value& values) {
        // Each call adds a further configuration and leaves the earlier ones stored, which lets a
        // test check that the last one wins.
        auto configuration = QXConfiguration::insertObject();
        for (auto& [key, value] : values.items()) configuration->setValue(key, value);
        return configuration;
    }

    // `screen` at the root of a navigation controller in a window, its view shown.
    void show(const std::shared_ptr<platform::ViewController>& screen) {
        // Replaces the navigation controller and window on each call, so one test can show several
        // screens in turn.
        navigation = platform::NavigationController::create(screen);
        window = platform::Window::create(platform::Rect::make(0, 0, 320, 568));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        runUntilIdle();
    }
    static std::vector<std::string> rowTitles(const QXListView& list) {
        std::vector<std::string> titles;
        for (auto& item : list.items()) {
            // A cell of another type, or one without a title label, gives "?" and so keeps its
            // place in the compared list.
            auto cell = std::dynamic_pointer_cast<QXListViewCell>(item.cell);
            titles.push_back(cell && cell->titleText() ? cell->titleText()->text() : "?");
        }
        return titles;
    }

    std::shared_ptr<platform::Application> application;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(QXPhoneSupportViewControllerTest, WithoutConfigurationShowsTextsAndAnEmptyList) {
    // The store holds no configuration here, so the screen must cope without one: its fixed texts
    // appear and the list has no rows.
    auto screen = QXPhoneSupportViewController::create();
    show(screen);
    EXPECT_EQ(screen->title(), "Phone support");
    EXPECT_EQ(screen->phoneSupportLabel()->text(), "Choose the line you would like to call.");
    EXPECT_TRUE(screen->listView()->items().empty());
}

TEST_F(QXPhoneSupportViewControllerTest, ListsTitledLinesAndOpensTheTappedLineAsConfiguredAtTheTap) {
    configure({{"supportTitle1", "Ignored: an older configuration"}});
    configure({{"supportTitle1", "Private"},
               {"supportNumberHome1", "0771 100 100"},
               {"supportTitle2", ""},
               {"supportNumberHome2", "222"},
               {"supportTitle3", "Business"},
               {"supportNumberHome3", "0771-300"},
               {"supportNumberRoaming3", "+46 771 300"},
               {"supportDescriptionShort3", "Short"},
               {"supportDescriptionLong3", "Weekdays 8-17"}});
    auto screen = QXPhoneSupportViewController::create();
    show(screen);
    ASSERT_EQ(rowTitles(*screen->listView()), (std::vector<std::string>{"Private", "Business"}));
    // The cell's tag carries the line number 3, not the row index 1. The two differ as soon as an
    // untitled line is skipped, and the tap has to use the line number to find the right keys.
    EXPECT_EQ(screen->listView()->items()[1].cell->tag(), 3);
    // Each line shows the phone picture of the look's image set (its name carries its extension).
    for (auto& item : screen->listView()->items()) {
        auto cell = std::dynamic_pointer_cast<QXListViewCell>(item.cell);
        ASSERT_TRUE(cell && cell->iconImage());
        ASSERT_TRUE(cell->iconImage()->image()) << "no phone picture";
        EXPECT_GT(cell->iconImage()->image()->size().width, 0);
    }

    // The tap reads the configuration in force at that moment.
    QXConfiguration::allObjects().back()->setValue("supportNumberHome3", "0771-301");
    platform::TestDriver driver(window);
    ASSERT_TRUE(driver.selectRow(screen->listView()->tableView(), platform::IndexPath::make(1, 0)));
    advance(0.5);
    auto details = std::dynamic_pointer_cast<QXPhoneDetailsViewController>(navigation->topViewController());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->title(), "Business");
    EXPECT_EQ(details->phoneNumber1(), "0771-301");
    EXPECT_EQ(details->phoneNumber2(), "+46 771 300");
    EXPECT_EQ(details->descriptionText(), "Weekdays 8-17");
    EXPECT_EQ(details->descriptionTextView()->text(), "Weekdays 8-17");
    EXPECT_EQ(details->phoneCall1Button()->titleForState(platform::ControlStateNormal), "0771-301");
    EXPECT_EQ(details->callFromSwedenLabel()->text(), "Call from home");
    EXPECT_EQ(details->callFromAbroadLabel()->text(), "Call from abroad");

    ASSERT_TRUE(driver.tap(details->phoneCall2Button()));
    EXPECT_EQ(application->openedURLs(), (std::vector<std::string>{"tel://+46771300"}));
}

TEST_F(QXPhoneSupportViewControllerTest, ALineWithoutLongDescriptionShowsTheShortOne) {
    auto configuration = configure({{"supportDescriptionShort1", "Short"}});
    EXPECT_EQ(QXPhoneSupportViewController::descriptionOfLine(*configuration, 1), "Short");
    EXPECT_EQ(QXPhoneSupportViewController::descriptionOfLine(*configuration, 2), "");
    EXPECT_EQ(QXPhoneSupportViewController::descriptionOfLine(*configuration, 9), "");
}

TEST_F(QXPhoneSupportViewControllerTest, CallsPlaceOnlyWellFormedNumbers) {
    struct Case {
        const char* number;
        const char* address;  // none: no call
    };
    // Blanks, brackets, hyphens and dots are removed, so "+46 (8) 123-45.67" gives "+4681234567".
    // A plus is accepted in front of digits, but not alone or between them. Other characters,
    // including a line break at the end, reject the whole number instead of being stripped.
    std::vector<Case> cases = {
        {"0771 100 100", "tel://0771100100"},
        {"+46 (8) 123-45.67", "tel://+4681234567"},
        {"*100#", nullptr},
        {"", nullptr},
        {"+", nullptr},
        {"12+34", nullptr},
        {"123;reboot", nullptr},
        {"tel://123", nullptr},
        {"112\n", nullptr},
    };
    for (auto& c : cases) {
        auto details = QXPhoneDetailsViewController::create("Line", c.number, "", "");
        show(details);
        // Opened addresses add up over the cases, so each case is measured against the count just
        // before it.
        auto before = application->openedURLs().size();
        // The handler is called directly, not through a tap, so the check on the number is
        // exercised whatever state the button is in.
        details->phoneCall(*details->phoneCall1Button());
        details->phoneCall(*details->phoneCall2Button());  // untitled: nothing
        if (c.address) {
            // Exactly one more, although both buttons were used: the second has no number and must
            // not place a call.
            ASSERT_EQ(application->openedURLs().size(), before + 1) << c.number;
            EXPECT_EQ(application->openedURLs().back(), c.address);
        } else {
            EXPECT_EQ(application->openedURLs().size(), before) << c.number;
        }
    }
}

}  // namespace
