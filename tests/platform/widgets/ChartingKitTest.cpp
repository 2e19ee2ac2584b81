#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "platform/graphics/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/widgets/BarPlot.h"
#include "platform/widgets/GraphHostingView.h"
#include "platform/widgets/ScatterPlot.h"
#include "platform/widgets/TextLayer.h"
#include "platform/widgets/XYAxis.h"
#include "platform/widgets/XYGraph.h"
#include "platform/widgets/XYPlotSpace.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

// Drawn graphs are kept under the build folder so that a person can look at them.
std::filesystem::path artifactPath(const std::string& name) {
    auto dir = testsupport::artifactsFolder() / "ChartingKit";
    std::filesystem::create_directories(dir);
    return dir / (name + ".png");
}

bool near(const Color& a, const Color& b, double tolerance = 0.06) {
    return std::fabs(a.red - b.red) < tolerance && std::fabs(a.green - b.green) < tolerance &&
           std::fabs(a.blue - b.blue) < tolerance && std::fabs(a.alpha - b.alpha) < tolerance;
}

// A data source with a table of (x, y) per plot identifier, optional labels and bar fills; counts its calls.
class TableSource : public BarPlotDataSource {
public:
    std::map<std::string, std::vector<std::pair<std::optional<double>, std::optional<double>>>> rows;
    std::map<size_t, std::string> labels;
    std::map<size_t, Color> fills;
    int countCalls = 0;

    size_t numberOfRecordsForPlot(Plot& plot) override {
        ++countCalls;
        return rows[plot.identifier().get<std::string>()].size();
    }
    std::optional<double> numberForPlot(Plot& plot, PlotField field, size_t i) override {
        const auto& row = rows[plot.identifier().get<std::string>()].at(i);
        return field == PlotField::X || field == PlotField::BarLocation ? row.first : row.second;
    }
    std::shared_ptr<TextLayer> dataLabelForPlot(Plot&, size_t i) override {
        auto found = labels.find(i);
        return found == labels.end() ? nullptr : TextLayer::create(found->second);
    }
    std::optional<Color> barFillForBarPlot(BarPlot&, size_t i) override {
        auto found = fills.find(i);
        return found == fills.end() ? std::nullopt : std::optional<Color>(found->second);
    }
};

class ChartingKitTest : public testsupport::PlatformTest {
protected:
    // A 300 x 200 graph without graph paddings; plot area 20 from the left, 50 from the right, 30 from the bottom.
    std::shared_ptr<XYGraph> makeGraph() {
        auto graph = XYGraph::create(Rect::make(0, 0, 300, 200));
        graph->setPaddings({});
        graph->setPlotAreaFramePaddings({0, 20, 30, 50});
        graph->setPlotAreaFill(Color::whiteColor());
        return graph;
    }
    std::shared_ptr<TableSource> source = std::make_shared<TableSource>();
};

TEST_F(ChartingKitTest, RangesMapOntoThePlotAreaInsideBothPaddings) {
    auto graph = XYGraph::create(Rect::make(0, 0, 300, 200));
    graph->setPaddings({5, 0, 0, 10});
    graph->setPlotAreaFramePaddings({0, 15, 25, 50});
    EXPECT_EQ(graph->plotAreaFrameRect(), Rect::make(0, 5, 290, 195));
    EXPECT_EQ(graph->plotAreaRect(), Rect::make(15, 5, 225, 170));

    auto space = graph->defaultPlotSpace();
    space->setXRange(PlotRange::make(0, 10));
    space->setYRange(PlotRange::make(0, 100).expandedByFactor(1.05));
    EXPECT_DOUBLE_EQ(space->yRange().location, -2.5);
    EXPECT_DOUBLE_EQ(space->yRange().length, 105);
    const Rect area = graph->plotAreaRect();
    EXPECT_DOUBLE_EQ(space->viewXForPlotX(5, area), 15 + 112.5);
    EXPECT_DOUBLE_EQ(space->viewYForPlotY(-2.5, area), area.maxY());  // y grows upwards
    EXPECT_DOUBLE_EQ(space->viewYForPlotY(102.5, area), area.minY());

    // An empty range does not divide by zero: everything sits on its start edge.
    space->setXRange(PlotRange::make(0, 0).expandedByFactor(1.02));
    EXPECT_DOUBLE_EQ(space->viewXForPlotX(3, area), area.minX());
}

TEST_F(ChartingKitTest, PlotsReadTheirSourceOnReloadAndKeepWhatTheyRead) {
    auto graph = makeGraph();
    auto line = ScatterPlot::create("line");
    auto other = ScatterPlot::create(Value(7));
    source->rows["line"] = {{0, 1}, {1, std::nullopt}, {2, 3}};
    source->labels[2] = "last";
    line->setDataSource(source);
    graph->addPlot(line);
    graph->addPlot(line);  // not twice
    graph->addPlot(other);
    EXPECT_EQ(graph->allPlots().size(), 2u);
    EXPECT_EQ(graph->plotWithIdentifier(Value(7)), other);
    EXPECT_EQ(graph->plotWithIdentifier(Value("line")), line);
    EXPECT_EQ(graph->plotWithIdentifier(Value("7")), nullptr);

    EXPECT_EQ(source->countCalls, 0);  // nothing is asked before a reload or a drawing
    graph->reloadData();
    EXPECT_EQ(line->numberOfRecords(), 3u);
    EXPECT_EQ(line->cachedNumber(PlotField::Y, 0), 1);
    EXPECT_EQ(line->cachedNumber(PlotField::Y, 1), std::nullopt);
    EXPECT_EQ(line->cachedNumber(PlotField::X, 2), 2);
    EXPECT_EQ(line->cachedNumber(PlotField::BarTip, 2), std::nullopt);  // not a field of a scatter plot
    EXPECT_EQ(line->cachedDataLabel(0), nullptr);
    ASSERT_TRUE(line->cachedDataLabel(2));
    EXPECT_EQ(line->cachedDataLabel(2)->text(), "last");
    EXPECT_EQ(other->numberOfRecords(), 0u);  // no source: no records

    // The source going away leaves an empty plot, not a dangling one.
    source.reset();
    line->reloadData();
    EXPECT_EQ(line->numberOfRecords(), 0u);
}

TEST_F(ChartingKitTest, AxisLabelsStandAtTheirOffsetFromTheAxisLine) {
    auto graph = makeGraph();  // plot area {20, 0, 230, 170}
    auto space = graph->defaultPlotSpace();
    space->setXRange(PlotRange::make(0, 10));
    space->setYRange(PlotRange::make(0, 100));
    const Rect area = graph->plotAreaRect();
    auto& x = *graph->axisSet().xAxis;
    auto& y = *graph->axisSet().yAxis;

    AxisLabel day{"15", TextStyle{}, 5, 7};
    Rect dayFrame = x.frameForLabel(day, area);
    EXPECT_NEAR(dayFrame.midX(), 20 + 115, 1e-9);  // centred on x = 5
    EXPECT_NEAR(dayFrame.minY(), 170 + 7, 1e-9);   // below the axis at y = 0
    EXPECT_GT(dayFrame.width(), 0);

    // The y axis crosses at x = 0 until it is held at the right-hand edge of the plot area.
    EXPECT_DOUBLE_EQ(y.axisPosition(area), 20);
    y.setAxisConstraint(AxisConstraint{AxisConstraint::Edge::Upper, 0});
    EXPECT_DOUBLE_EQ(y.axisPosition(area), 250);
    space->setXRange(PlotRange::make(-5, 100));
    EXPECT_DOUBLE_EQ(y.axisPosition(area), 250);

    AxisLabel amount{"80 kr", TextStyle{}, 50, -48};  // a negative offset: right of the axis
    Rect amountFrame = y.frameForLabel(amount, area);
    EXPECT_NEAR(amountFrame.maxX(), 250 + 48, 1e-9);
    EXPECT_NEAR(amountFrame.midY(), 85, 1e-9);
}

// Labels along an axis keep at least the gap between neighbours: drawn whole where there is room, smaller where the
// room is short, and thinned out (first label kept) when even three quarters of their size does not fit.
TEST_F(ChartingKitTest, AxisLabelsAreDrawnSmallerOrFewerRatherThanRunTogether) {
    auto graph = makeGraph();  // plot area {20, 0, 230, 170}
    auto space = graph->defaultPlotSpace();
    space->setYRange(PlotRange::make(0, 100));
    const Rect area = graph->plotAreaRect();
    auto& x = *graph->axisSet().xAxis;
    struct Case {
        const char* name;
        double rangeLength;
        int count;
        const char* text;
        bool thinned;                 // fewer labels drawn than given
        std::optional<bool> smaller;  // drawn below their own size
    } cases[] = {
        {"room to spare", 4, 3, "01.03", false, false},
        {"dates of six bars", 7, 6, "02.10", false, true},
        {"a month of dates", 31, 30, "02.10", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        space->setXRange(PlotRange::make(0, c.rangeLength));
        std::vector<AxisLabel> labels = {{"", {}, 0, 2}};
        for (int i = 1; i <= c.count; ++i) labels.push_back({c.text, {}, double(i), 2});
        x.setAxisLabels(labels);
        const auto drawn = x.drawnLabels(area);
        if (c.thinned) EXPECT_LT(drawn.size(), size_t(c.count) / 2);
        else
            EXPECT_EQ(drawn.size(), size_t(c.count));
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_NEAR(drawn.front().frame.midX(), x.viewPositionForValue(1, area), 1e-9) << "the first label stays";
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_GE(drawn[i].textStyle.fontSize, TextStyle{}.fontSize * XYAxis::kMinimumLabelScale);
            if (c.smaller) {
                EXPECT_EQ(drawn[i].textStyle.fontSize < TextStyle{}.fontSize, *c.smaller);
            }
            if (i > 0) {
                EXPECT_GE(drawn[i].frame.minX() - drawn[i - 1].frame.maxX(), XYAxis::kMinimumLabelGap - 1e-9);
            }
        }
    }
    EXPECT_EQ(x.axisLabels().size(), 31u) << "the labels given stay as they were";
}

TEST_F(ChartingKitTest, HostingViewSizesItsGraphAndDrawsIt) {
    auto graph = makeGraph();
    auto view = GraphHostingView::create(Rect::make(0, 0, 120, 80));
    view->setHostedGraph(graph);
    EXPECT_EQ(graph->bounds(), Rect::make(0, 0, 120, 80));
    view->setFrame(Rect::make(0, 10, 400, 250));
    EXPECT_EQ(graph->bounds(), Rect::make(0, 0, 400, 250));
    EXPECT_TRUE(view->drawsContent());
}

// A bill-like bar graph: light green bars at 1 .. 3 in their own fills over a white plot area, the y axis on the
// right with dashed grid lines, the x axis at the bottom.
TEST_F(ChartingKitTest, BarGraphDrawsBarsGridAndLabels) {
    auto graph = makeGraph();
    auto space = graph->defaultPlotSpace();
    space->setXRange(PlotRange::make(0, 7));
    space->setYRange(PlotRange::make(0, 300));
    const Color grey = Color::white(0.933);
    auto& x = *graph->axisSet().xAxis;
    auto& y = *graph->axisSet().yAxis;
    x.setAxisLineStyle(LineStyle{1, grey, {}});
    x.setMajorTickLineStyle(LineStyle{1, grey, {}});
    x.setMajorTickLength(12);
    x.setMajorTickLocations({0, 1, 2, 3});
    x.setAxisLabels({{"", {}, 0, 2}, {"01.01", {}, 1, 2}, {"01.02", {}, 2, 2}, {"01.03", {}, 3, 2}});
    y.setAxisConstraint(AxisConstraint{AxisConstraint::Edge::Upper, 0});
    y.setAxisLineStyle(LineStyle{1, grey, {}});
    y.setMajorGridLineStyle(LineStyle{1, Color::black(), {5, 5}});
    y.setMajorTickLocations({0, 60, 120, 180, 240});
    y.setAxisLabels({{"0 kr", {}, 0, -48}, {"120 kr", {}, 120, -48}, {"240 kr", {}, 240, -48}});

    auto bars = BarPlot::create("bars");
    bars->setBarWidth(0.8);
    bars->setLineStyle(LineStyle{1, Color::clear(), {}});
    source->rows["bars"] = {{0, 0}, {1, 100}, {2, 250}, {3, 150}, {4, std::nullopt}};
    source->fills = {{1, Color::rgba(0.55, 0.80, 0.73)},
                     {2, Color::rgba(0.46, 0.76, 0.67)},
                     {3, Color::rgba(0.38, 0.73, 0.62)}};
    bars->setDataSource(source);
    graph->addPlot(bars);

    auto view = GraphHostingView::create(Rect::make(0, 0, 300, 200));
    view->setBackgroundColor(Color::whiteColor());
    view->setHostedGraph(graph);
    ASSERT_TRUE(Renderer::writePng(*view, artifactPath("bar-graph"), 1));
    auto image = Image::fromFile(artifactPath("bar-graph"));
    ASSERT_TRUE(image);

    // Plot area {20, 0, 230, 170}: 230/7 points per unit, 170/300 per amount.
    auto px = [&](double v) { return static_cast<int>(20 + v * 230.0 / 7); };
    auto py = [&](double v) { return static_cast<int>(170 - v * 170.0 / 300); };
    EXPECT_TRUE(near(image->pixelAt(px(1), py(50)), Color::rgba(0.55, 0.80, 0.73)));
    EXPECT_TRUE(near(image->pixelAt(px(2), py(200)), Color::rgba(0.46, 0.76, 0.67)));
    EXPECT_TRUE(near(image->pixelAt(px(3), py(100)), Color::rgba(0.38, 0.73, 0.62)));
    EXPECT_TRUE(near(image->pixelAt(px(1), py(200)), Color::whiteColor()));    // above the first bar's tip
    EXPECT_TRUE(near(image->pixelAt(px(4), py(50)), Color::whiteColor()));     // a record without a tip: no bar
    EXPECT_TRUE(near(image->pixelAt(px(1.45), py(50)), Color::whiteColor()));  // between bars (width 0.8)

    // The grid line at 240 is dashed: dark on its first five points, white on the next five.
    const int gridY = static_cast<int>(std::floor(170 - 240 * 170.0 / 300));
    auto darkest = [&](int column) {
        double level = 1;
        for (int row = gridY - 1; row <= gridY + 1; ++row) level = std::min(level, image->pixelAt(column, row).red);
        return level;
    };
    EXPECT_LT(darkest(22), 0.7);
    EXPECT_GT(darkest(27), 0.9);
    // Some label text is drawn right of the plot area (the y labels) and below it (the dates).
    auto hasInk = [&](Rect box) {
        for (int yy = static_cast<int>(box.minY()); yy < box.maxY(); ++yy)
            for (int xx = static_cast<int>(box.minX()); xx < box.maxX(); ++xx)
                if (image->pixelAt(xx, yy).red < 0.5) return true;
        return false;
    };
    EXPECT_TRUE(hasInk(Rect::make(254, 95, 44, 20)));
    EXPECT_TRUE(hasInk(Rect::make(px(2) - 15, 172, 30, 20)));
    EXPECT_FALSE(hasInk(Rect::make(px(5) - 15, 172, 30, 20)));
}

// A usage-like scatter graph: a line through dots, a data label hung on one record.
TEST_F(ChartingKitTest, ScatterGraphDrawsLineSymbolsAndDataLabels) {
    auto graph = makeGraph();
    auto space = graph->defaultPlotSpace();
    space->setXRange(PlotRange::make(0, 4));
    space->setYRange(PlotRange::make(0, 10));
    const Color purple = Color::rgba255(102, 0, 153);
    auto line = ScatterPlot::create("usage");
    line->setDataLineStyle(LineStyle{1, purple, {}});
    line->setPlotSymbol(PlotSymbol::ellipse({5, 5}, purple));
    source->rows["usage"] = {{0, 2}, {1, 8}, {2, 5}, {3, 5}};
    source->labels[1] = "PEAK";
    line->setDataSource(source);
    line->setLabelOffset(4);
    graph->addPlot(line);

    auto view = GraphHostingView::create(Rect::make(0, 0, 300, 200));
    view->setBackgroundColor(Color::whiteColor());
    view->setHostedGraph(graph);
    ASSERT_TRUE(Renderer::writePng(*view, artifactPath("scatter-graph"), 1));
    auto image = Image::fromFile(artifactPath("scatter-graph"));
    ASSERT_TRUE(image);

    const Rect area = graph->plotAreaRect();
    auto at = [&](double x, double y) {
        Point p = space->viewPointForPlotPoint(x, y, area);
        return image->pixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    EXPECT_TRUE(near(at(1, 8), purple, 0.1));  // a dot
    // On the flat part of the line (y = 5 lies on a pixel edge: two half-covered rows).
    Point flat = space->viewPointForPlotPoint(2.5, 5, area);
    EXPECT_LT(std::min(image->pixelAt(static_cast<int>(flat.x), static_cast<int>(flat.y) - 1).green,
                       image->pixelAt(static_cast<int>(flat.x), static_cast<int>(flat.y)).green),
              0.6);
    EXPECT_TRUE(near(at(2.5, 7), Color::whiteColor()));
    // The label stands over its point.
    Point peak = space->viewPointForPlotPoint(1, 8, area);
    bool ink = false;
    for (int yy = static_cast<int>(peak.y) - 20; yy < peak.y - 4; ++yy)
        for (int xx = static_cast<int>(peak.x) - 15; xx < peak.x + 15; ++xx)
            if (image->pixelAt(xx, yy).red < 0.3) ink = true;
    EXPECT_TRUE(ink);
}

}  // namespace
