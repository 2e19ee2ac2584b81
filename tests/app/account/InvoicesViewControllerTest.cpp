/*
 * Puts invoices for one subscription into the object store, opens the invoice screen on them, and
 * compares its lists, table sizes, bar graph, row texts, drawn pixels and analytics events with
 * fixed expectations. The fixture pins locale, time zone, formats and clock first, since the
 * expected texts and payment states depend on them. The subscription must exist before an invoice
 * is inserted, and invoices meant for the first display are inserted before the screen opens. Two
 * tests leave the screen out and bind invoices straight to a row cell, so that payment states,
 * dates and amounts can be tried case by case.
 */
#include "app/account/BillPayedCell.h"
#include "app/account/GraphBillTableViewCell.h"
#include "app/account/BillCell.h"
#include "app/account/InvoiceDetailsViewController.h"
#include "app/account/InvoicesViewController.h"
#include "app/look/SelfServiceColors.h"
#include "app/overview/BillGraphView.h"
#include "app/overview/ScreenInputs.h"
#include "app/screenbase/RowHeights.h"
#include "data/Invoice.h"
#include "data/SelfServiceFormatting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/Renderer.h"
#include "platform/widgets/BarPlot.h"
#include "platform/widgets/XYAxis.h"
#include "platform/widgets/XYGraph.h"
#include "tests/app/account/AccountTestSupport.h"

#include <cmath>
#include <filesystem>

using namespace platform;

namespace {

// Midnight of that day is 1426377600, and 7200 seconds more give this value. The payment cases
// step one second to either side of it.
constexpr double kMarch15th2015At2 = 1426384800;  // 2015-03-15 02:00 UTC

// The index paths in the helpers rely on the table's section order: content above at 0, the graph
// at 1, the invoices at 2 and content below at 3. Both content sections exist because SetUp
// imports one link for each position.
class InvoicesViewControllerTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        Locale::setCurrent(Locale("en_US"));
        TimeZone::setCurrent(TimeZone("UTC"));
        UserDefaults::standard()->setString("CURRENCY", "kr");
        UserDefaults::standard()->setString("DATE_FORMAT", "dd.MM.yyyy");
        // The list test expects invoice rows 60 points high, and the divider test expects its line
        // at 59.
        billCellHeight = 60;
        // Thirty days after the constant is 2015-04-14 02:00 UTC. The payment test replaces this
        // with its own moment for each case.
        clock().set(kMarch15th2015At2 + 86400 * 30);
        mine = subscription("4520000009");
        mine->setNickname("Anna");
        import(R"(<content><locations>
          <location page="partialnvoicelist" position="top" title="About bills"><link><type>inAppHtml</type><title>Above</title><pageUrl>https://x.example/a</pageUrl></link></location>
          <location page="partialnvoicelist" position="bottom" title=""><link><type>inAppHtml</type><title>Below</title><pageUrl>https://x.example/b</pageUrl></link></location>
          </locations></content>)");
    }

    // Stores one invoice for the fixture's subscription. Dates, totals and the paid flag stay
    // text, so a test can pass odd spellings and see how the row reads them. An empty due leaves
    // the due date unset rather than storing an empty text.
    std::shared_ptr<Invoice> invoice(const std::string& date, const std::string& total,
                                     const std::string& payed = "true", const std::string& due = "") {
        auto i = context()->insertNewObject<Invoice>(Invoice::kEntityName);
        i->setInvoiceDate(date);
        i->setTotal(total);
        i->setPayed(payed);
        if (!due.empty()) i->setDueDate(due);
        i->setSubscription(mine);
        return i;
    }
    // Invoices of the first `n` months of 2015, inserted in a mixed order; totals 100 * month.
    void months(int n) {
        // The mixed order means that a sorted list on the screen cannot come from insertion order.
        // The date text puts a zero before the month, which works because the months here have one
        // digit; with n = 2 the loop stores January (100.50) and February (200.50).
        for (int m : {5, 1, 9, 3, 7, 2, 8, 4, 6})
            if (m <= n) invoice("2015-0" + std::to_string(m) + "-01+00:00", std::to_string(100 * m) + ".50");
    }

    // The screen is made by its registered name, as the application's own navigation inputs allow,
    // and gets its subscription before it is hosted, so the data is in place when the view
    // appears. EXPECT is used because ASSERT cannot be used in a function that returns a value.
    std::shared_ptr<InvoicesViewController> open() {
        auto screen =
            std::dynamic_pointer_cast<InvoicesViewController>(ScreenInputs::screenNamed("InvoicesViewController"));
        EXPECT_TRUE(screen);
        ScreenInputs::giveSubscription(screen, mine);
        host(screen);
        return screen;
    }
    // Asks the controller for the cell instead of looking among the visible rows, so the result
    // does not depend on scrolling. A cell of another type comes back as null, which the callers'
    // checks on the row would catch.
    std::shared_ptr<GraphBillTableViewCell> graphRow(InvoicesViewController& screen) {
        return std::dynamic_pointer_cast<GraphBillTableViewCell>(
            screen.cellForRowAtIndexPath(*screen.tableView(), {1, 0}));
    }
    std::shared_ptr<BillPayedCell> billRow(InvoicesViewController& screen, int row) {
        return std::dynamic_pointer_cast<BillPayedCell>(screen.cellForRowAtIndexPath(*screen.tableView(), {2, row}));
    }
    // Keeps the year and month, so "2015-09-01+00:00" becomes "2015-09". An invoice without a date
    // gives an empty entry instead of failing.
    static std::vector<std::string> dates(const std::vector<std::shared_ptr<Invoice>>& invoices) {
        std::vector<std::string> out;
        for (auto& i : invoices) out.push_back(i->InvoiceDate().value_or("").substr(0, 7));
        return out;
    }
    // Creates the folder on the way, because writing the picture needs it to be there; an existing
    // folder is left as it is.
    static std::filesystem::path artifactPath(const std::string& name) {
        auto dir = testsupport::artifactsFolder() / "InvoicesViewController";
        std::filesystem::create_directories(dir);
        return dir / (name + ".png");
    }

    // The analytics events sent, without the properties the application adds to each.
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        // An event's name ends at the first blank. Without a blank, find returns npos and substr
        // keeps the whole text.
        for (auto& e : events) names.push_back(e.substr(0, e.find(' ')));
        return names;
    }

    std::shared_ptr<Subscription> mine;
};

TEST_F(InvoicesViewControllerTest, NineInvoicesListNewestFirstAndGraphTheSixNewestOldestFirst) {
    months(9);
    auto screen = open();
    EXPECT_EQ(screen->title(), localizedString("MY_BILL", ""));
    EXPECT_EQ(dates(screen->invoicesArray()),
              (std::vector<std::string>{"2015-09", "2015-08", "2015-07", "2015-06", "2015-05", "2015-04", "2015-03",
                                        "2015-02", "2015-01"}));
    // The graph list holds the same invoices as the first six of the full list, in reverse,
    // because time runs from left to right under the bars.
    EXPECT_EQ(dates(screen->lastInvicesArray()),
              (std::vector<std::string>{"2015-04", "2015-05", "2015-06", "2015-07", "2015-08", "2015-09"}));
    EXPECT_EQ(screen->numOldBills(), 9);

    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
    EXPECT_EQ(table->numberOfRowsInSection(2), 9);
    EXPECT_EQ(table->numberOfRowsInSection(3), 1);
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 32);
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 0);
    EXPECT_EQ(table->rectForHeaderInSection(2).height(), 0);
    EXPECT_EQ(table->rectForHeaderInSection(3).height(), 10);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 60);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), 270);
    EXPECT_EQ(table->rectForRowAtIndexPath({2, 4}).height(), 60);
    EXPECT_EQ(table->rectForFooterInSection(1).height(), 10);
    EXPECT_EQ(table->rectForFooterInSection(2).height(), 0);
    // With invoices present the page for an empty list must stay out of sight; the test without
    // invoices checks the opposite.
    EXPECT_TRUE(screen->noInvoicesWebView()->isHidden());

    auto row = graphRow(*screen);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->reuseIdentifier(), "GraphBillCell");
    EXPECT_EQ(row->titleLabel()->text(), "Anna / " + SelfServiceFormatting::formatPhoneNumber("4520000009"));
    auto bars = row->barPlot();
    ASSERT_TRUE(bars);
    EXPECT_EQ(row->graph()->allPlots().size(), 1u);
    // Six invoices give seven records, because record 0 is a placeholder with height zero and no
    // fill. It makes a record's index equal to its bar's location, so the first invoice stands at
    // 1.
    ASSERT_EQ(bars->numberOfRecords(), 7u);
    EXPECT_EQ(bars->cachedNumber(PlotField::BarTip, 0), 0.0);
    EXPECT_EQ(bars->cachedBarFill(0), std::nullopt);
    for (size_t i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bars->cachedNumber(PlotField::BarLocation, i), double(i));
        // Record 1 is April, the oldest of the six, so its tip is 100 * (1 + 3) = 400; record 6 is
        // September with 900.
        EXPECT_EQ(bars->cachedNumber(PlotField::BarTip, i), double(100 * (i + 3)));  // integer part of "400.50" ...
        EXPECT_EQ(bars->cachedBarFill(i), GraphBillTableViewCell::colorForStep(i));
    }
    // Fixes both ends of the colour scale, light for the oldest bar and dark for the sixth, since
    // the loop above compares the cell with its own function and would not notice changed colours.
    EXPECT_EQ(GraphBillTableViewCell::colorForStep(1), Color::rgba(0.55, 0.80, 0.73));
    EXPECT_EQ(GraphBillTableViewCell::colorForStep(6), Color::rgba(0.15, 0.61, 0.46));
    EXPECT_EQ(bars->barWidth(), 0.8);
    // Labels are indexed like the records, so label 0 belongs to the placeholder and the dates
    // start at 1. They show day and month without the year.
    const auto& labels = row->graph()->axisSet().xAxis->axisLabels();
    ASSERT_EQ(labels.size(), 7u);
    EXPECT_EQ(labels[1].text, "01.04");
    EXPECT_EQ(labels[6].text, "01.09");

    // The six dates under the bars are drawn apart: the three columns at the middle between two bars are blank
    // in the band of the labels.
    {
        auto hosting = row->hostingView();
        // A scale of 1 makes one point one pixel, so positions from the axis can be used as pixel
        // columns and rows below.
        auto picture = Renderer::imageOfView(*hosting, 1);
        ASSERT_TRUE(picture);
        const auto& axis = *row->graph()->axisSet().xAxis;
        const Rect area = row->graph()->plotAreaRect();
        // Starts one pixel below the truncated top of the labels: a sum of 206.4 gives row 207.
        // The scan then covers twelve rows.
        const int top = int(axis.axisPosition(area) + axis.labelOffset()) + 1;
        // A column counts as inked when one pixel in the band is both visible enough and dark
        // enough in red. The thresholds let faint edge smoothing and a light background pass as
        // blank.
        auto inked = [&](int column) {
            for (int y = top; y < top + 12; ++y) {
                Color c = picture->pixelAt(column, y);
                if (c.alpha > 0.2 && c.red < 0.75) return true;
            }
            return false;
        };
        for (int i = 1; i < 6; ++i) {
            SCOPED_TRACE(i);
            // Bar positions can be fractional, so the middle is rounded to a whole column: bars at
            // 60 and 101 give 80.5, then 81, and columns 80 to 82 are examined. Six bars have five
            // gaps, which is why the loop ends at 5.
            const int middle =
                int(std::lround((axis.viewPositionForValue(i, area) + axis.viewPositionForValue(i + 1, area)) / 2));
            for (int column = middle - 1; column <= middle + 1; ++column) EXPECT_FALSE(inked(column)) << column;
            // Without this check the blank columns would also be found in a picture where no dates
            // were drawn at all.
            EXPECT_TRUE(inked(int(axis.viewPositionForValue(i, area)))) << "a date is drawn under bar " << i;
        }
    }

    // Handing the row out again keeps one bar plot.
    row->setGraphValues(screen->lastInvicesArray());
    EXPECT_EQ(row->graph()->allPlots().size(), 1u);

    // Row 0 is the newest invoice and row 8 the oldest, the reverse of the order under the bars.
    auto newest = billRow(*screen, 0);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->billDateValueLabel()->text(), "01.09.2015");
    EXPECT_EQ(newest->totalValueLabel()->text(), SelfServiceFormatting::stringToCurrencyString("900.50", true));
    EXPECT_EQ(billRow(*screen, 8)->billDateValueLabel()->text(), "01.01.2015");
    // One visit sends one event, even though the test has asked for rows several times by now.
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"Invoices"}));

    ASSERT_TRUE(Renderer::writePng(*window, artifactPath("nine-invoices")));
}

// Colours are counted from the oldest bar, so three invoices use steps 1 to 3 and the newest does
// not jump to the darkest step.
TEST_F(InvoicesViewControllerTest, FewInvoicesTakeTheLightestStepsAndAZeroTotalDrawsNoBar) {
    invoice("2015-01-01", "123.99");
    invoice("2015-02-01", "0");
    invoice("2015-03-01", "50");
    auto screen = open();
    auto bars = graphRow(*screen)->barPlot();
    ASSERT_EQ(bars->numberOfRecords(), 4u);
    // The fraction is cut off, not rounded: 123.99 gives 123, not 124.
    EXPECT_EQ(bars->cachedNumber(PlotField::BarTip, 1), 123.0);
    EXPECT_EQ(bars->cachedNumber(PlotField::BarTip, 2), 0.0);
    EXPECT_EQ(bars->cachedNumber(PlotField::BarTip, 3), 50.0);
    EXPECT_EQ(bars->cachedBarFill(3), GraphBillTableViewCell::colorForStep(3));
    // The newest-first rows are March, February, January, so row 1 is the zero invoice. It has no
    // visible bar but still gets its row and its amount.
    EXPECT_EQ(billRow(*screen, 1)->totalValueLabel()->text(), SelfServiceFormatting::stringToCurrencyString("0", true));
    ASSERT_TRUE(Renderer::writePng(*window, artifactPath("three-invoices")));
}

TEST_F(InvoicesViewControllerTest, NoInvoicesShowThePageAndAnEmptyGraph) {
    auto screen = open();
    EXPECT_FALSE(screen->noInvoicesWebView()->isHidden());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(2), 0);
    // The page stands in the empty invoice section, below the graph and above the content rows after it (laid
    // over the screen instead, it ran into those rows when content above the graph moved the graph down).
    auto table = screen->tableView();
    // As a footer the page is placed by the table itself and moves with the sections around it.
    EXPECT_EQ(table->footerViewForSection(InvoicesViewController::Bills), screen->noInvoicesWebView());
    const Rect page = table->rectForFooterInSection(InvoicesViewController::Bills);
    EXPECT_GE(page.minY(), table->rectForSection(InvoicesViewController::Graph).maxY());
    EXPECT_LE(page.maxY(), table->rectForSection(InvoicesViewController::BottomContent).minY());
    EXPECT_EQ(page.height(), InvoicesViewController::kNoInvoicesPageHeight);
    auto row = graphRow(*screen);
    ASSERT_TRUE(row);
    // The placeholder record remains with zero invoices, but unlike the filled graph it has no
    // number here.
    EXPECT_EQ(row->barPlot()->numberOfRecords(), 1u);
    EXPECT_EQ(row->barPlot()->cachedNumber(PlotField::BarTip, 0), std::nullopt);  // no value while there are none
}

TEST_F(InvoicesViewControllerTest, PaymentStateFollowsPaidFlagAndDueMoment) {
    struct Case {
        const char* payed;
        const char* due;
        double now;
        const char* state;
        std::optional<Color> color;
    };
    // A paid flag wins over the due date: the first case is long past due and still shows as paid.
    // For unpaid invoices the moment itself counts as late. "2015-03-15+02:00" is expected to fall
    // due at 02:00 UTC that day, so one second earlier is not paid and the exact second is late.
    // An unreadable due date never becomes late in these cases.
    const Case cases[] = {
        {"Yes", "2015-01-01+00:00", kMarch15th2015At2 + 1, "PAYED", SelfServiceColors::selfServiceTurquoiseColor()},
        {" +01", "", kMarch15th2015At2, "PAYED", SelfServiceColors::selfServiceTurquoiseColor()},
        {"false", "2015-03-15+02:00", kMarch15th2015At2 - 1, "NOT_PAYED", Color::redColor()},
        {"false", "2015-03-15+02:00", kMarch15th2015At2, "LATE", Color::redColor()},
        {"0", "2015-03-15+02:00", kMarch15th2015At2 + 3600, "LATE", Color::redColor()},
        {"No", "not a date", kMarch15th2015At2 + 3600, "NOT_PAYED", Color::redColor()},
        {"", "", kMarch15th2015At2, "NOT_PAYED", Color::redColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.payed) + " / " + c.due);
        // The clock is set before the invoice is bound, because binding the row settles its
        // payment text.
        clock().set(c.now);
        auto row = BillPayedCell::cell();
        row->setInvoice(invoice("2015-02-01+00:00", "10", c.payed, c.due));
        EXPECT_EQ(row->payedValueLabel()->text(), localizedString(c.state, ""));
        if (c.color) {
            EXPECT_EQ(row->payedValueLabel()->textColor(), *c.color);
        }
        EXPECT_FALSE(row->payedValueLabel()->isHidden());
    }
}

TEST_F(InvoicesViewControllerTest, InvoiceRowDatesAmountsAndBrandWithoutPaymentState) {
    struct Case {
        const char* date;
        const char* total;
        const char* shownDate;
    };
    // The part after the plus sign must not move the shown day, so 15 March stays 15 March, and a
    // date without it is read as well.
    const Case cases[] = {{"2015-03-15+02:00", "99.5", "15.03.2015"},
                          {"2015-03-16", "1", "16.03.2015"},
                          {"March 2015", "2", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        auto row = BillPayedCell::cell();
        row->setInvoice(invoice(c.date, c.total));
        EXPECT_EQ(row->billDateValueLabel()->text(), c.shownDate);
        EXPECT_EQ(row->totalValueLabel()->text(), SelfServiceFormatting::stringToCurrencyString(c.total, true));
    }
    auto row = BillPayedCell::cell();
    EXPECT_TRUE(row->rightArrowView()->image());
    // The line is half a point high and starts at 59, inside the last point of a row 60 high.
    EXPECT_EQ(row->dividerView()->frame(), Rect::make(0, 59, 320, 0.5));

    // The cell was made before this setting changed, so the expectations below hold only if
    // binding an invoice looks the brand up afresh. The date and the amount must survive the
    // hidden payment state.
    UserDefaults::standard()->setString("BRAND_NAME", "Ruvesa");
    row->setInvoice(invoice("2015-03-16", "7", "false"));
    EXPECT_TRUE(row->payedValueLabel()->isHidden());
    EXPECT_EQ(row->billDateValueLabel()->text(), "16.03.2015");
    EXPECT_FALSE(row->totalValueLabel()->text().empty());
}

TEST_F(InvoicesViewControllerTest, TappingAReplacedInvoiceReloadsAndTheNextTapOpensDetails) {
    months(2);
    auto screen = open();
    // The screen already holds its details controller before a tap, which lets the test see that
    // the first tap leaves it without an invoice.
    auto details = screen->detailsViewController();
    ASSERT_TRUE(details);
    // A refresh replaces the invoices behind the list's back.
    auto stale = screen->invoicesArray()[0];
    ASSERT_TRUE(context()->deleteObject(stale));
    // It has the same month as the deleted one, so after the reload it takes row 0 and the second
    // tap lands on it.
    auto fresh = invoice("2015-02-01+00:00", "999");
    TestDriver(window).selectRow(screen->tableView(), {2, 0});
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(details->invoice(), nullptr);
    EXPECT_EQ(screen->invoicesArray()[0], fresh);

    TestDriver(window).selectRow(screen->tableView(), {2, 0});
    advance(1);
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), details);
    EXPECT_EQ(details->invoice(), fresh);
    EXPECT_EQ(details->billCell()->totalValueLabel()->text(),
              SelfServiceFormatting::stringToCurrencyString("999", true));

    // Coming back rebuilds the lists from the store and counts another visit.
    invoice("2015-03-01+00:00", "5");
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    // January, the replaced February and the new March make three.
    EXPECT_EQ(screen->numOldBills(), 3);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"Invoices", "Invoices"}));
    // Taps elsewhere open nothing.
    screen->didSelectRowAtIndexPath(*screen->tableView(), {1, 0});
    EXPECT_EQ(navigation->topViewController(), screen);
}

}  // namespace
