/*
 * Builds Quota and DataPoint records in the shared store and checks how the quota detail rows
 * present them. The summary row takes a SimpleQuota made from a record, the source-quota row takes
 * the record itself, and the graph row takes a run of daily points. Row heights come from static
 * functions that need no cell, so the tests compare them both with fixed numbers and with the
 * frames a configured cell really has. Several tests configure one cell repeatedly, so that state
 * left over from the previous quota would show. Expiry dates are counted from the fixture's clock,
 * apart from the special no-expiry date.
 */
#include <gtest/gtest.h>

#include "app/overview/BillGraphView.h"
#include "app/overview/QuotaDetailsCell.h"
#include "app/overview/QuotaSummaryCell.h"
#include "app/overview/QuotaUsageGraphCell.h"
#include "data/DataPoint.h"
#include "data/DataStorage.h"
#include "data/Quota.h"
#include "data/SelfServiceFormatting.h"
#include "data/SimpleQuota.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Calendar.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/widgets/Plot.h"
#include "platform/widgets/TextLayer.h"
#include "platform/widgets/XYGraph.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

constexpr double kGibibyte = 1024.0 * 1024 * 1024;

// The summary, source-quota and usage graph rows of the quota details, over store records made in the test.
class QuotaDetailRowsTest : public testsupport::PlatformTest {
protected:
    std::shared_ptr<ManagedObjectContext> context() { return DataStorage::sharedInstance()->managedObjectContext(); }

    // The amounts are strings and are stored exactly as given; none is derived from the others. A
    // test can therefore state combinations such as a negative remaining amount or a zero limit.
    // Without an expiry argument the record gets an empty optional as its date.
    std::shared_ptr<Quota> quota(const char* category, const char* unit, const char* used, const char* remaining,
                                 const char* limit, const char* allowance = "QUOTA",
                                 std::optional<std::string> expiry = std::nullopt) {
        auto q = context()->insertNewObject<Quota>(Quota::kEntityName);
        q->setCategory(category);
        q->setUnit(unit);
        q->setUsed(used);
        q->setRemaining(remaining);
        q->setLimit(limit);
        q->setAllowanceType(allowance);
        q->setExpireDate(expiry);
        return q;
    }
    // Dereferences the record, so it must not be null. The summary row needs this form, while the
    // source-quota row is configured with the Quota itself.
    std::shared_ptr<SimpleQuota> simple(const std::shared_ptr<Quota>& q) { return SimpleQuota::initWithQuota(*q); }

    // A back-end date `days` from the clock's now.
    std::string inDays(int days) { return backEndDay(Calendar::gregorian().addingDays(clock().now(), days)); }
    // Writes year, month and day with leading zeros and drops the time of day: 7 March 2026
    // becomes 2026-03-07.
    static std::string backEndDay(double date) {
        auto c = Calendar::gregorian().components(date);
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
        return text;
    }

    // One point per day from the given day on (noon), usage i + 1 for point i.
    std::vector<std::shared_ptr<DataPoint>> days(int year, int month, int day, int count) {
        auto calendar = Calendar::gregorian();
        // Noon keeps a point well inside its day, so an hour's clock change cannot push it into a
        // neighbouring one. The result is dereferenced in the loop, so the caller must pass a date
        // that exists.
        auto start = calendar.date({year, month, day, 12, 0, 0});
        std::vector<std::shared_ptr<DataPoint>> points;
        for (int i = 0; i < count; ++i) {
            auto p = context()->insertNewObject<DataPoint>(DataPoint::kEntityName);
            // Counted from the first day rather than from the previous point, so index i is
            // exactly i calendar days after the start. The divider tests rely on this to turn an
            // index into a date.
            p->setDate(calendar.addingDays(*start, i));
            p->setUsage(i + 1);
            points.push_back(p);
        }
        return points;
    }

    // A null label counts as not visible, so a negative check also passes when the label does not
    // exist. Only the label's own hidden flag is read, not that of the views around it.
    static bool visible(const std::shared_ptr<Label>& label) { return label && !label->isHidden(); }
};

TEST_F(QuotaDetailRowsTest, SummaryHeightFollowsExpiryLeftAmountLimitAndAllowance) {
    const std::string date = inDays(12);
    struct Case {
        const char* name;
        const char* remaining;
        const char* limit;
        const char* allowance;
        bool dated;
        double height;
    };
    const Case cases[] = {
        {"quota with date", "10", "100", "QUOTA", true, 140},
        {"quota without date", "10", "100", "QUOTA", false, 100},
        {"nothing left", "0", "100", "QUOTA", true, 108},
        {"overspent", "-5", "100", "QUOTA", true, 108},
        {"no limit", "10", "0", "QUOTA", true, 119},
        {"nothing left, no limit, no date", "0", "0", "QUOTA", false, 47},
        // Another allowance: the used line, and below it the expiry when it shows.
        {"unlimited", "0", "0", "UNLIMITED", true, 110},
        {"unlimited without date", "0", "0", "UNLIMITED", false, 70},
        {"pay as you go", "10", "100", "PAY_GO", true, 110},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = quota("VOICE", "SECOND", "60", c.remaining, c.limit, c.allowance,
                       c.dated ? std::optional<std::string>(date) : std::nullopt);
        EXPECT_EQ(QuotaSummaryCell::summaryCellHeightForQuota(*simple(q)), c.height);
    }
}

// The back end dates a quota without expiry years ahead: its row hides that date, and is as high as a row
// without one, with no divider over an empty band.
TEST_F(QuotaDetailRowsTest, ADateYearsAheadIsNoExpiry) {
    // These are the heights without the 40 points of an expiry block: 140 - 40 for QUOTA and 110 -
    // 40 for the other two. A date that was hidden but still counted would give 140 and 110.
    const struct {
        const char* allowance;
        double height;
    } cases[] = {{"QUOTA", 100}, {"UNLIMITED", 70}, {"PAY_GO", 70}};
    auto cell = QuotaSummaryCell::cell();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allowance);
        auto q = simple(quota("DATA", "BYTE", "536870912", "536870912", "1073741824", c.allowance,
                              SelfServiceFormatting::kNoExpiryDate));
        cell->setQuota(*q);
        EXPECT_EQ(QuotaSummaryCell::summaryCellHeightForQuota(*q), c.height);
        EXPECT_FALSE(visible(cell->expirationDateLabel()));
        EXPECT_FALSE(visible(cell->expirationTitleLabel()));
        EXPECT_TRUE(cell->dividerView()->isHidden());
    }
}

TEST_F(QuotaDetailRowsTest, SummaryWritesByteAmountsInTheUnitOfTheLargestAndMovesTheTotalUp) {
    auto cell = QuotaSummaryCell::cell();
    ASSERT_TRUE(cell);
    // Read before any quota is set, so this caption must come from the cell's own setup and not
    // from configuring it.
    EXPECT_EQ(cell->expirationTitleLabel()->text(), localizedString("QUOTA_EXPIRE_DATE", ""));

    // 512 MB used and left of 1024 MB: all three in gigabytes.
    cell->setQuota(*simple(quota("DATA", "BYTE", "536870912", "536870912", "1073741824", "QUOTA", inDays(12))));
    // 1073741824 bytes is 1024 * 1024 * 1024, exactly 1 GB, and 536870912 is half of it. The limit
    // is the largest amount and sets the unit, so the smaller figures read 0.5 GB and not 512 MB.
    EXPECT_EQ(cell->quotaUsedLabel()->text(), "0.5 GB " + localizedString("QUOTA_USED", ""));
    EXPECT_EQ(cell->quotaRemainingLabel()->text(), "0.5 GB " + localizedString("QUOTA_LEFT", ""));
    EXPECT_EQ(cell->quotaTotalLabel()->text(), "1 GB");
    EXPECT_TRUE(visible(cell->quotaRemainingLabel()));
    EXPECT_EQ(cell->totalTopConstraint(), 58);
    // The frame is compared as well as the constraint, so the new position must already be applied
    // when setQuota returns; the test asks for no layout pass itself.
    EXPECT_EQ(cell->quotaTotalLabel()->frame().origin.y, 58);
    EXPECT_TRUE(visible(cell->expirationDateLabel()));
    EXPECT_FALSE(cell->dividerView()->isHidden());

    // The same row again: overspent (used shown as 0), nothing left, so the total line moves up.
    cell->setQuota(*simple(quota("DATA", "BYTE", "-100", "0", "2147483648", "QUOTA")));
    // A negative used amount is shown as 0, still in gigabytes because the limit of 2147483648
    // bytes (2 GB) sets the unit.
    EXPECT_EQ(cell->quotaUsedLabel()->text(), "0 GB " + localizedString("QUOTA_USED", ""));
    EXPECT_FALSE(visible(cell->quotaRemainingLabel()));
    EXPECT_TRUE(visible(cell->quotaTotalLabel()));
    // The total moves from 58 to 26, up by 32 points. That is the same 32 the row's height loses
    // when nothing remains (140 to 108), so the two have to change together.
    EXPECT_EQ(cell->quotaTotalLabel()->frame().origin.y, 26);
    EXPECT_TRUE(cell->dividerView()->isHidden());
    EXPECT_FALSE(visible(cell->expirationDateLabel()));
}

// The expiry block stays inside the row whatever lines are left out above it: a prepaid balance's, an unlimited
// quota's and a spent quota's expiry line each end within the row's height (none over the next row).
TEST_F(QuotaDetailRowsTest, TheExpiryLineLiesInsideTheRowOfEveryShape) {
    struct Case {
        const char* name;
        const char* remaining;
        const char* limit;
        const char* allowance;
    };
    const Case cases[] = {
        {"quota", "10", "100", "QUOTA"},
        {"nothing left", "0", "100", "QUOTA"},
        {"nothing left, no limit", "0", "0", "QUOTA"},
        {"unlimited", "0", "0", "UNLIMITED"},
        {"pay as you go", "10", "100", "PAY_GO"},
    };
    auto cell = QuotaSummaryCell::cell();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = simple(quota("VOICE", "SECOND", "60", c.remaining, c.limit, c.allowance, inDays(12)));
        cell->setQuota(*q);
        const double height = QuotaSummaryCell::summaryCellHeightForQuota(*q);
        // Stops here if the date is hidden, since the frame comparisons that follow only mean
        // something for an expiry block that shows.
        ASSERT_TRUE(visible(cell->expirationDateLabel()));
        // The height is computed without the cell and the frame comes from the configured cell.
        // This comparison catches a change made to one of them but not to the other.
        EXPECT_LE(cell->expirationDateLabel()->frame().maxY(), height);
        EXPECT_LE(cell->expirationTitleLabel()->frame().maxY(), height);
        EXPECT_LT(cell->dividerView()->frame().maxY(), cell->expirationTitleLabel()->frame().minY());
        // Below every amount line that shows.
        for (auto& line : {cell->quotaUsedLabel(), cell->quotaRemainingLabel(), cell->quotaTotalLabel()}) {
            // Hidden amount lines are skipped: they draw nothing, so their frames may overlap the
            // divider without harm.
            if (visible(line)) {
                EXPECT_LE(line->frame().maxY(), cell->dividerView()->frame().minY()) << line->text();
            }
        }
    }
}

TEST_F(QuotaDetailRowsTest, SummaryOfOtherAllowancesHidesRemainingAndTotal) {
    auto cell = QuotaSummaryCell::cell();
    for (const char* allowance : {"UNLIMITED", "PAY_GO"}) {
        SCOPED_TRACE(allowance);
        // Remaining and limit are both above zero here, so the two lines can only be hidden
        // because of the allowance type and not because their amounts are empty.
        cell->setQuota(*simple(quota("VOICE", "SECOND", "600", "600", "1200", allowance, inDays(3))));
        EXPECT_TRUE(visible(cell->quotaUsedLabel()));
        EXPECT_FALSE(visible(cell->quotaRemainingLabel()));
        EXPECT_FALSE(visible(cell->quotaTotalLabel()));
    }
}

TEST_F(QuotaDetailRowsTest, TheNoExpiryDateHidesTheExpiryLinesOfBothRows) {
    auto summary = QuotaSummaryCell::cell();
    auto q = quota("DATA", "BYTE", "100", "100", "200", "QUOTA", SelfServiceFormatting::kNoExpiryDate);
    summary->setQuota(*simple(q));
    EXPECT_FALSE(visible(summary->expirationTitleLabel()));
    EXPECT_FALSE(visible(summary->expirationDateLabel()));

    auto details = QuotaDetailsCell::cell();
    details->setQuota(q);
    EXPECT_FALSE(visible(details->dateTitleLabel()));
    EXPECT_FALSE(visible(details->dateValueLabel()));
    // Nor does the row keep room for the line it hides.
    q->setTopupLimit(std::string("0"));
    // The base of 55 points holds the title and limit, and a shown line adds 25. Used and
    // remaining are both 100 and the top-up is zero, so two lines give 55 + 2 * 25 = 105. The date
    // that shows further down adds the third line, for 130.
    EXPECT_EQ(QuotaDetailsCell::cellHeightForQuota(*q), 105);

    // A date within five years shows, in a line of its own.
    q->setExpireDate(inDays(30));
    details->setQuota(q);
    EXPECT_TRUE(visible(details->dateValueLabel()));
    EXPECT_EQ(QuotaDetailsCell::cellHeightForQuota(*q), 130);
}

TEST_F(QuotaDetailRowsTest, SourceRowShowsItsNonZeroLinesStackedAndIsFullyReconfiguredWhenReused) {
    auto cell = QuotaDetailsCell::cell();
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->titleLabels().size(), 4u);
    ASSERT_EQ(cell->valueLabels().size(), 4u);
    EXPECT_EQ(cell->usedLabel()->text(), localizedString("USED_THIS_MONTH", ""));
    EXPECT_EQ(cell->totalLabel()->text(), localizedString("TOPUP_AMOUNT", ""));

    auto full = quota("DATA", "BYTE", "1073741824", "2147483648", "3221225472", "QUOTA", inDays(10));
    full->setTopupLimit(std::string("1073741824"));
    full->setDescription(std::string("Data in Denmark"));
    EXPECT_EQ(QuotaDetailsCell::cellHeightForQuota(*full), 155);
    cell->setQuota(full);
    EXPECT_EQ(cell->subquotaTitleLabel()->text(), "Data in Denmark");
    EXPECT_EQ(cell->usedValueLabel()->text(), "1 GB");
    EXPECT_EQ(cell->limitQuotaLabel()->text(), "3 GB");
    // All four lines show, so their tops start at 35 and step by 25. The height of 155 is the
    // 55-point base plus four such steps.
    EXPECT_EQ(cell->topConstraints(), (std::vector<double>{35, 60, 85, 110}));

    // A title longer than its column wraps over two lines beside the limit, which keeps its whole text; the
    // lines below and the row move down by the second line, and the row handed out again is one line high.
    auto longTitle = quota("DATA", "BYTE", "1073741824", "2147483648", "107374182400", "QUOTA", inDays(10));
    longTitle->setTopupLimit(std::string("1073741824"));
    longTitle->setDescription(std::string("Data in Denmark and the rest of the European Union"));
    // The extra height depends on the font's metrics, so the test takes it from the cell class and
    // only demands that it is more than 10 points. The same value must then appear in the row's
    // height and in the top of all four lines.
    const double extra = QuotaDetailsCell::titleExtraHeight(*longTitle);
    EXPECT_GT(extra, 10);
    EXPECT_EQ(QuotaDetailsCell::cellHeightForQuota(*longTitle), 155 + extra);
    cell->setQuota(longTitle);
    auto title = cell->subquotaTitleLabel(), limit = cell->limitQuotaLabel();
    EXPECT_EQ(limit->text(), "100 GB");
    EXPECT_GE(limit->frame().width(), singleLineWidth(limit->text(), limit->font()));
    EXPECT_LE(title->frame().maxX(), limit->frame().minX());
    // Measures the title again at the width its frame really has. The wrapped text must fit the
    // frame's height, or the second line would be cut off.
    EXPECT_LE(measureText(title->text(), title->font(), title->frame().width(), 0, LineBreakMode::WordWrap).height,
              title->frame().height());
    EXPECT_EQ(cell->topConstraints(), (std::vector<double>{35 + extra, 60 + extra, 85 + extra, 110 + extra}));
    // Going back to the short title on the same cell shows that neither the taller title frame nor
    // the shifted lines survive from the previous quota.
    cell->setQuota(full);
    EXPECT_EQ(cell->subquotaTitleLabel()->frame().height(), QuotaDetailsCell::kTitleHeight);
    EXPECT_EQ(cell->topConstraints(), (std::vector<double>{35, 60, 85, 110}));

    // Only the remaining amount and the date: they stack at 35 and 60.
    auto some = quota("VOICE", "SECOND", "0", "600", "1200", "QUOTA", inDays(10));
    cell->setQuota(some);
    EXPECT_FALSE(visible(cell->usedLabel()));
    EXPECT_FALSE(visible(cell->totalValueLabel()));
    // The used line is zero and hidden, so remaining takes the first place at 35 instead of
    // keeping its own at 60. Tops follow the lines that show, not fixed slots.
    EXPECT_EQ(cell->remainingLabel()->frame().origin.y, 35);
    EXPECT_EQ(cell->remainingValueLabel()->frame().origin.y, 35);
    EXPECT_EQ(cell->dateTitleLabel()->frame().origin.y, 60);
    // Voice amounts in seconds are shown in minutes: 600 / 60 = 10.
    EXPECT_EQ(cell->remainingValueLabel()->text(), "10 " + localizedString("VOICE_UNIT", ""));

    // Nothing at all: title and limit only, 55 points; a pay-as-you-go category is titled by its last part.
    auto none = quota("PAYGO_VOICE", "SECOND", "0", "0", "0", "UNLIMITED", std::string());
    none->setTopupLimit(std::string("0"));
    EXPECT_EQ(QuotaDetailsCell::cellHeightForQuota(*none), 55);
    cell->setQuota(none);
    for (auto& l : {cell->usedLabel(), cell->remainingLabel(), cell->totalLabel(), cell->dateTitleLabel()})
        EXPECT_FALSE(visible(l));
    EXPECT_EQ(cell->subquotaTitleLabel()->text(), localizedString("VOICE", ""));
    EXPECT_TRUE(visible(cell->limitQuotaLabel()));
    EXPECT_EQ(cell->limitQuotaLabel()->text(), localizedString("UNLIMITED", ""));
}

// A point takes 25 points of width, the graph is at least as wide as the 320-point scroll view,
// and it starts scrolled to its newest end. So 90 points give 90 * 25 = 2250 and an offset of 2250
// - 320 = 1930. Ten points would need only 250, so the width stays 320 with offset 0. The longest
// series is cut to 400 points: 400 * 25 = 10000, offset 9680.
TEST_F(QuotaDetailRowsTest, GraphWidthAndOffsetFollowThePointCount) {
    struct Case {
        int points;
        double width;
        double offset;
    };
    // A group of an earlier version filled from a point of 1970 holds about 20,800 days: the row draws the latest
    // 400 of them.
    for (auto c : {Case{90, 2250, 1930}, Case{10, 320, 0}, Case{20800, 10000, 9680}}) {
        SCOPED_TRACE(c.points);
        auto cell = QuotaUsageGraphCell::cell();
        ASSERT_TRUE(cell);
        ASSERT_EQ(cell->scrollView()->frame().size.width, 320);
        auto points = days(1969, 12, 1, c.points);
        cell->setDataPoints(points);
        // Lets a second pass on the test clock and drains pending work, so that anything the cell
        // defers has been done before its frame and offset are read.
        advance(1);
        runUntilIdle();
        EXPECT_EQ(cell->hostingView()->frame(), Rect::make(0, 10, c.width, 250));
        EXPECT_EQ(cell->scrollView()->contentSize().width, c.width);
        EXPECT_EQ(cell->scrollView()->contentOffset().x, c.offset);
        ASSERT_FALSE(cell->dataPoints().empty());
        // Compares the record itself, not its values: whatever is cut from a long series must come
        // from the old end, with the newest point kept last.
        EXPECT_EQ(cell->dataPoints().back(), points.back());
        EXPECT_LE(cell->dataPoints().size(), QuotaUsageGraphCell::kMaximumPoints);
    }
}

TEST_F(QuotaDetailRowsTest, OneDividerPerMonthStartLabelledWithTheUpperCasedMonth) {
    auto cell = QuotaUsageGraphCell::cell();
    cell->setColor(Color::rgba255(255, 120, 0));
    // 17 March to 30 April: the first of April is point 15.
    cell->setDataPoints(days(2026, 3, 17, 45));
    // 17 to 31 March are 15 days, at indexes 0 to 14, so 1 April is index 15. March gets no
    // divider because its first day is not in the series.
    EXPECT_EQ(cell->dividerPositions(), std::vector<std::int64_t>{15});
    EXPECT_EQ(cell->months().at("15"), text::uppercased(localizedString("April", "")));
    EXPECT_EQ(cell->months().at("15"), "APRIL");
    // The same index is used in two forms: as a number in the plot's identifier and as text in the
    // key of months().
    auto divider = cell->graph()->plotWithIdentifier(Value(15));
    ASSERT_TRUE(divider);
    divider->reloadData();
    // A divider is a vertical line of two records with the same X, from Y 0 up to the graph's Y
    // length. Only the upper record carries the month label, so the name is drawn once.
    ASSERT_EQ(divider->numberOfRecords(), 2u);
    EXPECT_EQ(divider->cachedNumber(PlotField::X, 0), 15.0);
    EXPECT_EQ(divider->cachedNumber(PlotField::X, 1), 15.0);
    EXPECT_EQ(divider->cachedNumber(PlotField::Y, 0), 0.0);
    EXPECT_EQ(divider->cachedNumber(PlotField::Y, 1),
              static_cast<double>(BillGraphView::yLengthForPoints(cell->dataPoints())));
    EXPECT_FALSE(divider->cachedDataLabel(0));
    ASSERT_TRUE(divider->cachedDataLabel(1));
    EXPECT_EQ(divider->cachedDataLabel(1)->text(), "APRIL");

    // A series from the first of a month to the second month after it: dividers at 0, 31 and 59.
    cell->setDataPoints(days(2026, 1, 1, 70));
    // January has 31 days and February 2026 has 28, so the months start at 0, 31 and 31 + 28 = 59.
    // The earlier divider at 15 must be gone.
    EXPECT_EQ(cell->dividerPositions(), (std::vector<std::int64_t>{0, 31, 59}));
}

TEST_F(QuotaDetailRowsTest, ConfiguringTheGraphAgainRebuildsItsPlotsInsteadOfAddingThem) {
    auto cell = QuotaUsageGraphCell::cell();
    auto points = days(2026, 3, 17, 45);
    for (int round = 0; round < 2; ++round) {
        cell->setDataPoints(points);
        SCOPED_TRACE(round);
        int usagePlots = 0, dividers = 0;
        // Whatever is not the usage plot is counted as a divider, so a plot left over from the
        // first round would raise one of the two counts.
        for (auto& plot : cell->graph()->allPlots())
            (plot->identifier() == QuotaUsageGraphCell::kUsagePlotIdentifier ? usagePlots : dividers)++;
        EXPECT_EQ(usagePlots, 1);
        EXPECT_EQ(dividers, 1);
        EXPECT_EQ(cell->dividerPositions().size(), 1u);
    }
    auto usage = cell->graph()->plotWithIdentifier(Value(QuotaUsageGraphCell::kUsagePlotIdentifier));
    usage->reloadData();
    ASSERT_EQ(usage->numberOfRecords(), 45u);
    // X is the point's index and Y its usage. As days() gives point i a usage of i + 1, the last
    // of the 45 points is 44 across and 45 up, which would reveal a swap or a shift by one.
    EXPECT_EQ(usage->cachedNumber(PlotField::X, 44), 44.0);
    EXPECT_EQ(usage->cachedNumber(PlotField::Y, 44), 45.0);
}

TEST_F(QuotaDetailRowsTest, TheDetailScreensTextsAndPicturesShip) {
    for (const char* key : {"QUOTA_EXPIRE_DATE",
                            "USED_THIS_MONTH",
                            "REMAINING_THIS_MONTH",
                            "TOPUP_AMOUNT",
                            "EXTRA_COSTS",
                            "QUOTA_DETAILS",
                            "DAY",
                            "CURRENT_PRICE",
                            "INCLUDED",
                            "AVARAGE_USAGE",
                            "REMAINING_DAYS_IN_PERIOD",
                            "NEW_PERIOD",
                            "DATA_PACKAGE",
                            "DATA_EXTRA",
                            "DATA_PACKAGE_BUTTON",
                            "VOICE_NORDIC_UNIT_NUMBER",
                            "UPGRADE PACKAGES",
                            "BUY_DATA",
                            "BUY_MOBILE_DATA",
                            "BUY_ROAMING_DATA",
                            "BUY_MORE_SURF",
                            "UPGRADE PACKAGES DETAILS"})
        EXPECT_NE(localizedString(key, ""), key) << key;
    // Month names are the keys of the divider labels.
    auto calendar = Calendar::gregorian();
    // Walks all twelve months, because the divider labels look up their text by the name
    // onlyMonthFromDate returns. A translated month may equal its key, so a separate marker text
    // is used as the fallback to tell a missing entry from a present one.
    for (int month = 1; month <= 12; ++month) {
        const std::string key = SelfServiceFormatting::onlyMonthFromDate(*calendar.date({2026, month, 1, 12, 0, 0}));
        EXPECT_NE(localizedString(key, "<missing>"), "<missing>") << key;
    }
    for (const char* image : {"cart", "default_icon_my_pages"}) EXPECT_TRUE(Image::named(image)) << image;
}

}  // namespace
