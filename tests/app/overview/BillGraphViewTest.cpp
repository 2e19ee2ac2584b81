/*
 * Checks how a graph view turns usage points or invoices into axis ranges, tick positions and
 * labels, and draws both kinds of chart to PNG files. A graph has to be hosted first, because
 * hosting styles the axes and supplies the plot space that the later updates change. Usage charts
 * also take a quota, whose unit decides how the amounts on the y axis read. Records are created in
 * the shared data storage, and locale, time zone and currency are fixed before each test because
 * the label texts depend on them.
 */
#include "app/overview/BillGraphView.h"

#include <filesystem>
#include <set>

#include "data/DataPoint.h"
#include "data/DataStorage.h"
#include "data/Invoice.h"
#include "data/Quota.h"
#include "data/SimpleQuota.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/Renderer.h"
#include "platform/widgets/BarPlot.h"
#include "platform/widgets/ScatterPlot.h"
#include "platform/widgets/XYAxis.h"
#include "platform/widgets/XYGraph.h"
#include "platform/widgets/XYPlotSpace.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

constexpr double kDay = 86400;
// Midnight UTC, so each further kDay lands exactly on the start of the next day.
constexpr double kMarch17th2015 = 1426550400;  // 2015-03-17 00:00 UTC

std::filesystem::path artifactPath(const std::string& name) {
    auto dir = testsupport::artifactsFolder() / "BillGraphView";
    // Does nothing when the folder is already there, so repeated runs simply write to the same
    // place.
    std::filesystem::create_directories(dir);
    return dir / (name + ".png");
}

// Copies the ticks into a vector so that a test can compare them, order included, with a plain
// list.
std::vector<double> locations(const XYAxis& axis) {
    return {axis.majorTickLocations().begin(), axis.majorTickLocations().end()};
}

std::vector<std::string> texts(const XYAxis& axis) {
    std::vector<std::string> result;
    for (const auto& label : axis.axisLabels()) result.push_back(label.text);
    return result;
}

class BillGraphViewTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // These settings are shared by the whole process. In a time zone west of UTC the first
        // point would fall on the 16th, and the amounts on the invoice axis end in the currency
        // set here.
        Locale::setCurrent(Locale("en_US"));
        TimeZone::setCurrent(TimeZone("UTC"));
        UserDefaults::standard()->setString("CURRENCY", "kr");
        graph = XYGraph::create(Rect::make(0, 0, 320, 270));
        view = BillGraphView::create(Rect::make(0, 30, 320, 220));
        view->setHostedGraph(graph);
    }
    template <class T>
    std::shared_ptr<T> insert() {
        // The object is created inside the shared storage's context, under the entity name that
        // its class declares.
        return DataStorage::sharedInstance()->managedObjectContext()->insertNewObject<T>(T::kEntityName);
    }
    // Days from 17 March 2015 with the given usages.
    std::vector<std::shared_ptr<DataPoint>> points(const std::vector<std::optional<double>>& usages) {
        std::vector<std::shared_ptr<DataPoint>> result;
        for (size_t i = 0; i < usages.size(); ++i) {
            auto point = insert<DataPoint>();
            point->setDate(kMarch17th2015 + kDay * static_cast<double>(i));
            // A missing value is passed on as missing, not as 0, so tests can include days without
            // a reading.
            point->setUsage(usages[i]);
            result.push_back(point);
        }
        return result;
    }
    std::shared_ptr<Invoice> invoice(const std::string& date, const std::string& total) {
        auto invoice = insert<Invoice>();
        invoice->setInvoiceDate(date);
        invoice->setTotal(total);
        return invoice;
    }
    XYAxis& xAxis() { return *graph->axisSet().xAxis; }
    XYAxis& yAxis() { return *graph->axisSet().yAxis; }

    std::shared_ptr<XYGraph> graph;
    std::shared_ptr<BillGraphView> view;
};

// Hosting is what styles the axes, so the values are checked before any update has run.
TEST_F(BillGraphViewTest, HostingStylesBothAxesOnceForEachNewGraph) {
    EXPECT_EQ(view->plotSpace(), graph->defaultPlotSpace());
    // Both axes share this solid line. The y axis has the same width and colour for its grid, but
    // with a 5, 5 dash, which must not leak into its tick lines.
    const LineStyle grey{1, Color::white(0.933), {}};
    for (XYAxis* axis : {&xAxis(), &yAxis()}) {
        EXPECT_EQ(axis->axisLineStyle(), grey);
        EXPECT_EQ(axis->majorTickLineStyle(), grey);  // solid, even on the axis with dashed grid lines
        EXPECT_EQ(axis->majorTickLength(), 12);
        EXPECT_EQ(axis->tickDirection(), TickDirection::None);
        EXPECT_EQ(axis->orthogonalCoordinate(), 0);
        EXPECT_EQ(axis->plotSpace(), view->plotSpace());
    }
    EXPECT_EQ(xAxis().majorGridLineStyle(), std::nullopt);
    EXPECT_EQ(xAxis().axisConstraint(), std::nullopt);
    EXPECT_EQ(yAxis().majorGridLineStyle(), (LineStyle{1, Color::white(0.933), {5, 5}}));
    EXPECT_EQ(yAxis().axisConstraint(), (AxisConstraint{AxisConstraint::Edge::Upper, 0}));

    // The same graph again leaves the axes as they are; a new one is styled and its plot space taken.
    yAxis().setMajorTickLength(3);
    view->setHostedGraph(graph);
    EXPECT_EQ(yAxis().majorTickLength(), 3);
    auto other = XYGraph::create(Rect::make(0, 0, 100, 100));
    view->setHostedGraph(other);
    EXPECT_EQ(view->plotSpace(), other->defaultPlotSpace());
    EXPECT_EQ(other->axisSet().yAxis->majorTickLength(), 12);
}

// The top is the smallest k * P + 1 that is not below the whole-number maximum, where P is the
// largest power of ten below that maximum. For 37, P is 10 and 31 is too small, so the top is 41.
// For 11 it is 11, since 1 * 10 + 1 already reaches it, and for 100, P is 10 and the top 101.
TEST_F(BillGraphViewTest, TopOfTheUsageAxisRoundsUpInStepsOfTheNextLowerPowerOfTen) {
    struct Case {
        std::vector<std::optional<double>> usages;
        std::int64_t top;
    };
    // No points, or a maximum below 1, still gives a top of 1, so the axis never has zero length.
    // Fractions are cut off first, which is why 4.99 gives 4. The value 1e30 does not fit in 64
    // bits, and the expected top shows it held at 10^15 instead of overflowing.
    const std::vector<Case> cases = {
        {{}, 1},
        {{0.9}, 1},
        {{1}, 1},
        {{5}, 5},
        {{10}, 10},
        {{11}, 11},
        {{37, 2}, 41},
        {{100}, 101},
        {{250}, 301},
        {{1500}, 2001},
        {{std::nullopt, 4.99}, 4},
        {{1e30}, 1 + 100000000000000LL * 10},
    };
    for (const auto& c : cases) EXPECT_EQ(BillGraphView::yLengthForPoints(points(c.usages)), c.top) << c.top;
    // The maximum skips missing values and cuts 12.9 down to 12. Without points it is 0.
    EXPECT_EQ(BillGraphView::maxPointValueFromPoints({}), 0);
    EXPECT_EQ(BillGraphView::maxPointValueFromPoints(points({3.7, std::nullopt, 12.9})), 12);
}

TEST_F(BillGraphViewTest, UsageGraphGetsRangesDayLabelsAndFiveUnitTicks) {
    auto quota = SimpleQuota::initWithQuota(*insert<Quota>());
    quota->Unit = "SECOND";
    quota->Category = "voice";
    view->setQuota(quota);
    std::vector<std::optional<double>> usages(20, 60.0);
    // The top is 3001 because 2 * 1000 + 1 lies below 2220. A fifth of it, cut to a whole number,
    // is the step of 600 seconds, which reads as 10 minutes.
    usages[4] = 2220;  // 37 minutes, the largest: P = 1000, top 3001, step 600
    const Color purple = Color::rgba255(102, 0, 153);
    view->updatePlotSpaceWithPoints(points(usages), purple);

    const auto& space = *view->plotSpace();
    // The x range adds one hundredth of the 20 days at each end, 0.2, so it runs from -0.2 to
    // 20.2. The y range adds 2.5 percent of the top at each end, about 75.
    EXPECT_NEAR(space.xRange().location, -0.2, 1e-9);
    EXPECT_NEAR(space.xRange().length, 20.4, 1e-9);
    EXPECT_NEAR(space.yRange().location, -0.025 * 3001, 1e-9);
    EXPECT_NEAR(space.yRange().end(), 1.025 * 3001, 1e-9);

    EXPECT_EQ(locations(yAxis()), (std::vector<double>{0, 600, 1200, 1800, 2400}));
    EXPECT_EQ(texts(yAxis()), (std::vector<std::string>{"0 min", "10 min", "20 min", "30 min", "40 min"}));
    for (const auto& label : yAxis().axisLabels()) {
        // The y labels are moved by -50 and the day labels by +5, each relative to the offset of
        // its own axis, so the checks don't depend on what that offset is.
        EXPECT_EQ(label.offset, yAxis().labelOffset() - 50);
        EXPECT_EQ(label.textStyle, xAxis().labelTextStyle());
    }

    // The day labels carry their own positions, so the x axis has labels without any major ticks.
    EXPECT_TRUE(xAxis().majorTickLocations().empty());
    ASSERT_EQ(xAxis().axisLabels().size(), 20u);
    const auto& first = xAxis().axisLabels().front();
    EXPECT_EQ(first.text, "17");
    EXPECT_EQ(first.tickLocation, 0);
    EXPECT_EQ(first.offset, xAxis().labelOffset() + 5);
    EXPECT_EQ(first.textStyle, (TextStyle{"HelveticaNeue-Medium", 12, purple}));
    // Point 0 is 17 March, so point 14 is the 31st and point 15 starts the next month.
    EXPECT_EQ(xAxis().axisLabels()[15].text, "01");  // 1 April
    EXPECT_EQ(xAxis().axisLabels()[19].tickLocation, 19);
}

// The step here is 400,000,000 bytes, less than one GB. If each label picked its own unit, the
// lower ones would read in a smaller unit than the upper ones, so the top decides for all five.
TEST_F(BillGraphViewTest, ByteLabelsAllUseTheUnitThatSuitsTheTop) {
    auto quota = SimpleQuota::initWithQuota(*insert<Quota>());
    quota->Unit = "BYTE";
    view->setQuota(quota);
    view->updatePlotSpaceWithPoints(points({1.5e9, 2e6}), Color::black());  // top 2,000,000,001 bytes
    const auto labels = texts(yAxis());
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[0], "0 GB");
    for (const auto& text : labels) EXPECT_TRUE(text.ends_with(" GB")) << text;
}

// The axis does not shrink below a top of 10 even though yLengthForPoints() gives 1 for no points.
// The margin of 2.5 percent is then 0.25 at each end, and the step is 10 / 5 = 2.
TEST_F(BillGraphViewTest, EmptyUsageGraphHasTheSmallestAxisAndNoDayLabels) {
    view->updatePlotSpaceWithPoints({}, Color::black());
    EXPECT_EQ(view->plotSpace()->xRange().length, 0);
    EXPECT_NEAR(view->plotSpace()->yRange().location, -0.25, 1e-9);
    EXPECT_NEAR(view->plotSpace()->yRange().length, 10.5, 1e-9);
    EXPECT_EQ(locations(yAxis()), (std::vector<double>{0, 2, 4, 6, 8}));
    EXPECT_TRUE(xAxis().axisLabels().empty());
    // Drawn without a quota and with an empty x range, it does not fail.
    EXPECT_TRUE(Renderer::imageOfView(*view, 1));
}

// Covers an ordinary list together with a date that carries an offset, a date that can't be read
// and a total that is not a number. None of them may shift the other bars.
TEST_F(BillGraphViewTest, InvoiceGraphLabelsBarPositionsWithDatesAndTicksAmounts) {
    std::vector<std::shared_ptr<Invoice>> invoices = {
        invoice("2014-10-01", "99.00"), invoice("2014-11-01", "1234.50"), invoice("2014-12-01+02:00", "300"),
        invoice("2015-01-01", "0"),     invoice("someday", "12"),         invoice("2015-03-01", "abc"),
    };
    // The largest total, 1234.50, is cut to 1234, and "abc" does not disturb the search.
    EXPECT_EQ(BillGraphView::maxInvoiceValueFromInvoices(invoices), 1234);
    view->updatePlotSpaceWithInvoices(invoices);

    // Bars stand at 1 to 6, so a length of 7 leaves one free position at each end. The top is
    // 1300, the next hundred above 1234, and the five ticks are 1300 / 5 = 260 apart.
    EXPECT_EQ(view->plotSpace()->xRange(), PlotRange::make(0, 7));
    EXPECT_EQ(view->plotSpace()->yRange(), PlotRange::make(0, 1300));
    EXPECT_EQ(locations(yAxis()), (std::vector<double>{0, 260, 520, 780, 1040}));
    EXPECT_EQ(texts(yAxis()), (std::vector<std::string>{"0 kr", "260 kr", "520 kr", "780 kr", "1040 kr"}));
    EXPECT_EQ(yAxis().axisLabels()[2].offset, yAxis().labelOffset() - 50);
    EXPECT_EQ(locations(xAxis()), (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
    // Position 0 has no bar and gets an empty label. "someday" keeps its place with an empty
    // label, so the dates after it stay under their own bars. The offset in "2014-12-01+02:00" is
    // ignored; converted to UTC, that midnight would read 30.11.
    EXPECT_EQ(texts(xAxis()), (std::vector<std::string>{"", "01.10", "01.11", "01.12", "01.01", "", "01.03"}));
    EXPECT_EQ(xAxis().axisLabels()[1].offset, xAxis().labelOffset());
    EXPECT_EQ(xAxis().axisLabels()[1].textStyle, xAxis().labelTextStyle());

    // A later update replaces everything.
    view->updatePlotSpaceWithInvoices({});
    EXPECT_EQ(view->plotSpace()->yRange(), PlotRange::make(0, 100));
    EXPECT_EQ(locations(yAxis()), (std::vector<double>{0, 20, 40, 60, 80}));
    EXPECT_EQ(locations(xAxis()), (std::vector<double>{0}));
    EXPECT_EQ(texts(xAxis()), (std::vector<std::string>{""}));
}

// The total is divided by 100, cut toward zero, raised by one and multiplied by 100 again. An
// exact 300 therefore moves up to 400. For -50 the division gives 0 and the top is 100, while -250
// gives (-2 + 1) * 100 = -100, a negative length that drawing has to cope with.
TEST_F(BillGraphViewTest, InvoiceTopsRoundToTheNextHundred) {
    struct Case {
        std::string total;
        double top;
    };
    for (const auto& c : std::vector<Case>{{"250", 300}, {"300", 400}, {"0", 100}, {"-50", 100}, {"-250", -100}}) {
        view->updatePlotSpaceWithInvoices({invoice("2015-01-01", c.total)});
        EXPECT_EQ(view->plotSpace()->yRange().length, c.top) << c.total;
    }
    // A top of zero or below still draws.
    EXPECT_TRUE(Renderer::imageOfView(*view, 1));
}

// The two charts as their rows build them, drawn for a person to look at.
class SampleSource : public BarPlotDataSource {
public:
    std::vector<double> values;
    size_t numberOfRecordsForPlot(Plot&) override { return values.size(); }
    std::optional<double> numberForPlot(Plot& plot, PlotField field, size_t i) override {
        // Bars start at 1 because position 0 is left blank on the invoice axis. Scatter points
        // start at 0, where the first day label stands.
        if (field == PlotField::X || field == PlotField::BarLocation) return isKindOf<BarPlot>(&plot) ? i + 1 : i;
        return values[i];
    }
    std::optional<Color> barFillForBarPlot(BarPlot&, size_t i) override {
        static const double steps[6][3] = {{0.55, 0.80, 0.73}, {0.46, 0.76, 0.67}, {0.38, 0.73, 0.62},
                                           {0.29, 0.69, 0.57}, {0.21, 0.65, 0.51}, {0.15, 0.61, 0.46}};
        // The colours repeat after six bars. Index 1 gives (0.46, 0.76, 0.67), the colour looked
        // for in the rendered picture.
        return Color::rgba(steps[i % 6][0], steps[i % 6][1], steps[i % 6][2]);
    }
};

TEST_F(BillGraphViewTest, SampleGraphsRenderToPng) {
    graph->setPaddings({0, 0, 0, 10});
    graph->setPlotAreaFramePaddings({0, 10, 25, 50});
    graph->setPlotAreaFill(Color::whiteColor());
    auto source = std::make_shared<SampleSource>();
    // The heights drawn come from this source, while the ranges come from the invoices passed to
    // the view. The two lists must match, or the bars would not fit the axis.
    source->values = {99, 1234, 300, 80, 450, 720};
    auto bars = BarPlot::create("bars");
    bars->setLineStyle(LineStyle{1, Color::clear(), {}});
    bars->setBarWidth(0.8);
    bars->setDataSource(source);
    graph->addPlot(bars);
    view->updatePlotSpaceWithInvoices({invoice("2014-10-01", "99"), invoice("2014-11-01", "1234.50"),
                                       invoice("2014-12-01", "300"), invoice("2015-01-01", "80"),
                                       invoice("2015-02-01", "450"), invoice("2015-03-01", "720")});
    view->setBackgroundColor(Color::whiteColor());
    ASSERT_TRUE(Renderer::writePng(*view, artifactPath("bill-graph"), 2));
    auto billImage = Image::fromFile(artifactPath("bill-graph"));
    ASSERT_TRUE(billImage);
    // The second bar (1234 of 1300) reaches near the top of the plot area; its colour is step 2.
    const Rect area = graph->plotAreaRect();
    // Bar 2 is 0.8 wide and so covers 1.6 to 2.4, and 1000 lies below its height of 1234, so the
    // point is well inside the fill. The picture is written at scale 2, hence the doubled
    // coordinates.
    Point inBar = view->plotSpace()->viewPointForPlotPoint(2, 1000, area);
    EXPECT_TRUE(billImage->pixelAt(static_cast<int>(inBar.x * 2), static_cast<int>(inBar.y * 2))
                    .nearlyEquals(Color::rgba(0.46, 0.76, 0.67), 3));

    auto usageGraph = XYGraph::create(Rect::make(0, 0, 320, 250));
    usageGraph->setPaddings({0, 0, 0, 10});
    usageGraph->setPlotAreaFramePaddings({0, 15, 25, 50});
    usageGraph->setPlotAreaFill(Color::whiteColor());
    auto usageView = BillGraphView::create();
    // This view is created without a frame and gets one only after the graph is hosted, so hosting
    // must not depend on the size.
    usageView->setHostedGraph(usageGraph);
    usageView->setFrame(Rect::make(0, 10, 500, 250));
    const Color purple = Color::rgba255(102, 0, 153);
    auto line = ScatterPlot::create("graphPlot");
    line->setDataLineStyle(LineStyle{1, purple, {}});
    line->setPlotSymbol(PlotSymbol::ellipse({5, 5}, purple));
    auto usage = std::make_shared<SampleSource>();
    usage->values = {3, 12, 25, 8, 0, 30, 37, 14, 9, 22, 18, 5, 16, 28, 33, 12, 7, 19, 24, 11};
    line->setDataSource(usage);
    usageGraph->addPlot(line);
    auto quota = SimpleQuota::initWithQuota(*insert<Quota>());
    quota->Unit = "NUMBER";
    quota->Category = "sms";
    usageView->setQuota(quota);
    // The line and the axis are fed from the same numbers. Their maximum of 37 gives a top of 41.
    std::vector<std::optional<double>> values(usage->values.begin(), usage->values.end());
    usageView->updatePlotSpaceWithPoints(points(values), purple);
    usageView->setBackgroundColor(Color::whiteColor());
    ASSERT_TRUE(Renderer::writePng(*usageView, artifactPath("usage-graph"), 2));
    auto usageImage = Image::fromFile(artifactPath("usage-graph"));
    ASSERT_TRUE(usageImage);
    // Index 6 holds the largest value, 37, so this checks the centre of the highest symbol on the
    // line.
    Point dot = usageView->plotSpace()->viewPointForPlotPoint(6, 37, usageGraph->plotAreaRect());
    EXPECT_TRUE(usageImage->pixelAt(static_cast<int>(dot.x * 2), static_cast<int>(dot.y * 2)).nearlyEquals(purple, 10));
}

}  // namespace
