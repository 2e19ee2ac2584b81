/*
 * Opens the steps that change a report one at a time on a bare navigation controller, without the
 * core or a server, and checks what they write. The fixture prepares one record with type,
 * context, group and time, and push hands that same record to whichever step a test opens. The
 * steps write straight into it, so the tests read their results from the record and look at the
 * controls for what may be edited. The main bundle has to be set before the record is filled,
 * because the texts in it come from the framework bundle inside.
 */
#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXConfirmContextViewController.h"
#include "framework/feedback/QXConfirmCustomerGroupViewController.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "platform/widgets/DateSelectionSheet.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/support/PlatformTest.h"

namespace {

// One report under way and a navigation controller in a window to push the steps on.
class QXIssueStepsTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // An empty object, not null: makeMainBundle skips the settings file for null, and a
        // missing file makes a settings lookup raise, while an empty table just has no values.
        frameworktest::makeMainBundle(sourceDir() / "resources", home(), platform::Value::object());
        issue = NSManagedObjectContext_QXUtils::createTransientObject("QXIssue");
        issue->setValue("issue_type", text("quarvo_dropped_call"));
        issue->setValue("context", text("quarvo_context_outdoor"));
        issue->setValue("group", text("quarvo_group_consumer"));
        issue->setDate("time", platform::Clock::current()->now());
        navigation = platform::NavigationController::create(platform::ViewController::create());
        window = platform::Window::create(platform::Rect::make(0, 0, 320, 568));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        runUntilIdle();
    }

    // The record is set before the push, because the step reads it when it opens: the date button,
    // for one, is on or off by the issue type. Without animation the step is on top at once.
    template <class Step>
    std::shared_ptr<Step> push() {
        auto step = QXBaseViewController::createWithDefaultNib<Step>();
        step->setIssue(issue);
        navigation->pushViewController(step, false);
        runUntilIdle();
        return step;
    }
    static std::string text(const char* key) { return QuarvoBundle::localizedString(key); }

    std::shared_ptr<platform::ManagedObject> issue;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<platform::Window> window;
};

TEST_F(QXIssueStepsTest, ModifyDataOpensTheContextStepOnTheSameRecord) {
    auto overview = push<QXFeedbackSubmitViewController>();
    platform::TestDriver(window).tap(overview->modifyDataButton());
    advance(0.5);
    runUntilIdle();
    auto step = std::dynamic_pointer_cast<QXConfirmContextViewController>(navigation->topViewController());
    ASSERT_TRUE(step);
    EXPECT_EQ(step->issue(), issue);
    EXPECT_EQ(step->title(), text("quarvo_context_title"));
}

TEST_F(QXIssueStepsTest, ContextRowsWriteTheChosenTextIntoTheRecord) {
    auto step = push<QXConfirmContextViewController>();
    auto table = step->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->textLabel()->text(), text("quarvo_context_home"));
    EXPECT_TRUE(platform::TestDriver(window).selectRow(table, {0, 4}));
    runUntilIdle();
    EXPECT_EQ(issue->stringValue("context"), text("quarvo_context_travelling"));
    // The row is deselected again; the choice lives in the record and not in the table's
    // selection.
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(QXIssueStepsTest, TimeOfAReportCanBeChosenWithinTheLastThirtyDaysButNotForASpeedTest) {
    auto step = push<QXConfirmContextViewController>();
    ASSERT_TRUE(step->dateButton()->isEnabled());
    EXPECT_FALSE(step->dateNoticeLabel()->isHidden());
    EXPECT_EQ(platform::DateSelectionSheet::selectButtonTitle(), text("quarvo_select"));

    // Read before the sheet opens. The clock does not move in between, so the picker's limits can
    // be compared exactly: the latest is now, the earliest 30 * 86400 = 2592000 seconds before it.
    auto now = platform::Clock::current()->now();
    ASSERT_TRUE(platform::TestDriver(window).tap(step->dateButton()));
    auto sheet = platform::DateSelectionSheet::visibleSheet();
    ASSERT_TRUE(sheet);
    auto picker = sheet->datePicker();
    EXPECT_EQ(picker->minuteInterval(), 5);
    EXPECT_EQ(picker->maximumDate(), now);
    EXPECT_EQ(picker->minimumDate(), now - 30 * 86400);
    picker->userSetDate(now - 40 * 86400);  // before the earliest: held at the limit
    sheet->tapSelect();
    EXPECT_FALSE(platform::DateSelectionSheet::visibleSheet());
    ASSERT_TRUE(issue->dateValue("time"));
    // The date asked for was 40 days back and is held at 30. A window of one day is accepted,
    // which leaves room for the picker's five-minute steps.
    EXPECT_GE(*issue->dateValue("time"), now - 30 * 86400);
    EXPECT_LT(*issue->dateValue("time"), now - 29 * 86400);

    // The type is changed between two steps, not under an open one, so the second step meets the
    // speed test's type when it opens.
    navigation->popViewControllerAnimated(false);
    issue->setValue("issue_type", text("quarvo_report_data_speed"));
    auto speed = push<QXConfirmContextViewController>();
    EXPECT_FALSE(speed->dateButton()->isEnabled());
    EXPECT_TRUE(speed->dateNoticeLabel()->isHidden());
}

// The report writes its dates in the brand's pattern, as every other screen does; without one, the short styles.
TEST_F(QXIssueStepsTest, TheReportsDatesFollowTheBrandsPattern) {
    const double time = *issue->dateValue("time");
    auto expected = platform::DateFormatter::create();
    expected->setDateFormat("dd.MM.yyyy HH:mm");
    platform::UserDefaults::standard()->registerDefaults(platform::Value{{"DATE_FORMAT", "dd.MM.yyyy"}});
    auto step = push<QXConfirmContextViewController>();
    EXPECT_EQ(step->dateButton()->currentTitle(), expected->stringFromDate(time));
    expected->setDateFormat("dd.MM.yyyy");
    // The argument says whether the time of day is written: false gives the brand's date pattern
    // alone, while the date button above shows it with HH:mm added.
    EXPECT_EQ(QXFeedbackSubmitViewController::reportDateFormatter(false)->stringFromDate(time),
              expected->stringFromDate(time));

    platform::UserDefaults::standard()->registerDefaults(platform::Value{{"DATE_FORMAT", ""}});
    auto shortStyles = platform::DateFormatter::create();
    shortStyles->setDateStyle(platform::DateFormatter::Style::Short);
    shortStyles->setTimeStyle(platform::DateFormatter::Style::Short);
    EXPECT_EQ(QXFeedbackSubmitViewController::reportDateFormatter(true)->stringFromDate(time),
              shortStyles->stringFromDate(time));
}

// Seven digits are too few and eight are enough; 21 are too many. A leading plus is accepted,
// while spaces, hyphens and letters are not. An empty text passes, so the number may be left out.
TEST_F(QXIssueStepsTest, PhoneNumberCheck) {
    struct Case {
        const char* input;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"+4512345678", true},
        {"12345678", true},
        {"/12345678", true},
        {"1234567", false},
        {"123456789012345678901", false},
        {"12 34 56 78", false},
        {"+45-12345678", false},
        {"12345678x", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(QXConfirmCustomerGroupViewController::validateInputWithString(c.input), c.valid) << c.input;
}

TEST_F(QXIssueStepsTest, ChoosingACompanyClearsTheNumberAndKeepsTheCompanyName) {
    auto step = push<QXConfirmCustomerGroupViewController>();
    auto table = step->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 7);
    // One of the two fields is open at a time, by the group: the number for a private customer,
    // the company name for a company.
    EXPECT_TRUE(step->numberField()->isEnabled());
    EXPECT_FALSE(step->companyField()->isEnabled());
    platform::TestDriver driver(window);

    driver.type(step->numberField(), "+4512345678");
    driver.pressReturn();
    runUntilIdle();
    EXPECT_EQ(issue->stringValue("phone"), "+4512345678");

    // Changing the group drops what belonged to the old one, in the record as well as in the
    // field, so a report cannot carry a private number beside a company. The way back to row 0
    // below does the same to the company name.
    EXPECT_TRUE(driver.selectRow(table, {0, 3}));
    runUntilIdle();
    EXPECT_EQ(issue->stringValue("group"), text("quarvo_group_company2"));
    EXPECT_FALSE(issue->stringValue("phone"));
    EXPECT_EQ(step->numberField()->text(), "");
    EXPECT_FALSE(step->numberField()->isEnabled());
    ASSERT_TRUE(step->companyField()->isEnabled());

    driver.type(step->companyField(), "Nordby Fisk");
    driver.pressReturn();
    runUntilIdle();
    EXPECT_EQ(issue->stringValue("company"), "Nordby Fisk");
    EXPECT_FALSE(issue->stringValue("phone"));

    EXPECT_TRUE(driver.selectRow(table, {0, 0}));
    runUntilIdle();
    EXPECT_EQ(issue->stringValue("group"), text("quarvo_group_consumer"));
    EXPECT_FALSE(issue->stringValue("company"));
    EXPECT_EQ(step->companyField()->text(), "");
}

TEST_F(QXIssueStepsTest, AnInvalidNumberKeepsEditingWithAnAlert) {
    auto step = push<QXConfirmCustomerGroupViewController>();
    platform::TestDriver driver(window);
    // One digit short of the eight needed. The return is refused, the field stays in editing and
    // the record gets no number.
    driver.type(step->numberField(), "1234567");
    driver.pressReturn();
    runUntilIdle();
    EXPECT_TRUE(step->numberField()->isEditing());
    EXPECT_TRUE(driver.alertWithTitle(text("quarvo_phone_number_valdiation_title")));
    EXPECT_FALSE(issue->stringValue("phone"));
    driver.tapAlertButton(text("quarvo_ok"));
    // Goes on in the field that is still being edited, after the seven digits already there:
    // "1234567" and "8" make "12345678", which passes.
    driver.typeText("8");
    driver.pressReturn();
    runUntilIdle();
    EXPECT_FALSE(step->numberField()->isEditing());
    EXPECT_EQ(issue->stringValue("phone"), "12345678");
}

}  // namespace
