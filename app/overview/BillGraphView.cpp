/*
 * Turns usage points or invoices into the ranges, ticks and labels of the hosted graph's two axes.
 * Hosting a graph keeps its default plot space and styles the axes; both updates work on that plot
 * space and do nothing while there is none, so a graph has to be hosted first. Each update derives
 * a whole-number top from its largest value and divides it into five ticks. The usage update reads
 * the quota and subscription during the call, so setting them afterwards does not relabel the
 * axis.
 */
#include "app/overview/BillGraphView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "data/DataPoint.h"
#include "data/Invoice.h"
#include "data/SelfServiceFormatting.h"
#include "data/SimpleQuota.h"
#include "data/Subscription.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Value.h"
#include "platform/widgets/AxisLabel.h"
#include "platform/widgets/XYAxis.h"
#include "platform/widgets/XYGraph.h"
#include "platform/widgets/XYPlotSpace.h"

using platform::AxisLabel;
using platform::PlotRange;
using platform::XYAxis;

namespace {

constexpr double kAxisGrey = 0.933;  // 238/255
constexpr double kMajorTickLength = 12;
constexpr double kUsageXLabelShift = 5;  // day labels sit a little lower than the axis's own offset
constexpr double kYLabelShift = -50;     // y labels go to the right of the axis, into the right padding
constexpr int kYTickCount = 5;
// Larger values are not meaningful amounts; keeps the whole-number arithmetic below from overflowing.
constexpr double kLargestWholeNumber = 1e15;

// Drops the fraction toward zero: 12.9 gives 12. NaN is answered first because clamp would let it
// through and casting it to an integer is undefined; infinities end at the limits.
std::int64_t wholeNumber(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -kLargestWholeNumber, kLargestWholeNumber)));
}

std::int64_t wholeNumber(long long value) {
    const auto limit = static_cast<long long>(kLargestWholeNumber);
    return std::clamp(value, -limit, limit);
}

// The ticks 0, S, 2S, 3S, 4S with S = top / 5 (whole numbers): the top itself is never ticked.
std::vector<std::int64_t> yTickValues(std::int64_t top) {
    // Integer division drops the remainder, so a top of 301 gives a step of 60 and the ticks 0,
    // 60, 120, 180 and 240.
    const std::int64_t step = top / kYTickCount;
    std::vector<std::int64_t> values;
    for (int i = 0; i < kYTickCount; ++i) values.push_back(step * i);
    return values;
}

std::set<double> asLocations(const std::vector<std::int64_t>& values) {
    std::set<double> locations;
    for (auto v : values) locations.insert(static_cast<double>(v));
    return locations;
}

}  // namespace

std::shared_ptr<BillGraphView> BillGraphView::create(platform::Rect frame) {
    return std::make_shared<BillGraphView>(frame);
}

void BillGraphView::setHostedGraph(std::shared_ptr<platform::XYGraph> graph) {
    // Hosting the same graph again keeps its axes as the last update left them. A null graph
    // clears the plot space, which turns the updates into no-ops.
    if (graph == hostedGraph()) return;
    GraphHostingView::setHostedGraph(std::move(graph));
    setupPlotSpace();
    setupAxis();
}

void BillGraphView::setupPlotSpace() { plotSpace_ = hostedGraph() ? hostedGraph()->defaultPlotSpace() : nullptr; }

void BillGraphView::setupAxis() {
    if (!hostedGraph()) return;
    setupAxis(*hostedGraph()->axisSet().xAxis, false);
    setupAxis(*hostedGraph()->axisSet().yAxis, true);
}

void BillGraphView::setupAxis(XYAxis& axis, bool withGridLine) {
    platform::LineStyle line;
    line.lineWidth = 1;
    line.lineColor = platform::Color::white(kAxisGrey);
    axis.setPlotSpace(plotSpace_);
    axis.setLabelingPolicy(platform::AxisLabelingPolicy::None);
    axis.setOrthogonalCoordinate(0);
    axis.setTickDirection(platform::TickDirection::None);
    axis.setMajorTickLength(kMajorTickLength);
    axis.setAxisLineStyle(line);
    axis.setMajorTickLineStyle(line);
    if (withGridLine) {
        // Grid lines are dashed through a copy, so the axis line and ticks set above stay solid.
        platform::LineStyle grid = line;
        grid.dashPattern = {5, 5};
        axis.setMajorGridLineStyle(grid);
        // Ties the y axis to the upper end of the x direction, the right edge, whatever x range an
        // update sets.
        axis.setAxisConstraint(platform::AxisConstraint{platform::AxisConstraint::Edge::Upper, 0});
    }
}

void BillGraphView::updatePlotSpaceWithPoints(const std::vector<std::shared_ptr<DataPoint>>& points,
                                              const platform::Color& color) {
    if (!plotSpace_ || !hostedGraph()) return;
    XYAxis& xAxis = *hostedGraph()->axisSet().xAxis;
    XYAxis& yAxis = *hostedGraph()->axisSet().yAxis;
    const auto n = static_cast<double>(points.size());
    // The minimum of 10 keeps the tick step at 2 or more; with a top below 5 the step would be 0
    // and all five ticks would fall on 0.
    const std::int64_t top = std::max<std::int64_t>(yLengthForPoints(points), 10);

    // Points sit at 0 to n - 1, so a range of n leaves one free position after the last; 30 points
    // give a length of 30.6 after the factor.
    plotSpace_->setXRange(PlotRange::make(0, n).expandedByFactor(kUsageXRangeFactor));
    plotSpace_->setYRange(PlotRange::make(0, static_cast<double>(top)).expandedByFactor(kUsageYRangeFactor));

    platform::TextStyle dayStyle;
    dayStyle.color = color;
    dayStyle.fontName = "HelveticaNeue-Medium";
    dayStyle.fontSize = 12;
    std::vector<AxisLabel> xLabels;
    for (size_t i = 0; i < points.size(); ++i) {
        // A missing point or date still gets an empty label, which keeps every later label at its
        // own point's index.
        auto date = points[i] ? points[i]->date() : std::nullopt;
        std::string day = date ? SelfServiceFormatting::onlyDayFromDate(*date) : "";
        xLabels.push_back({day, dayStyle, static_cast<double>(i), xAxis.labelOffset() + kUsageXLabelShift});
    }

    const std::string type = quota_ ? quota_->Unit.value_or("") : "";
    const std::string category = quota_ ? quota_->Category.value_or("") : "";
    const auto topValue = static_cast<float>(top);
    // The unit is chosen once, from the top, and passed for each tick, so that small and large
    // ticks are not written in different units.
    const std::string unit = SelfServiceFormatting::unitForSubscription(subscription_, type, category, topValue);
    const auto ticks = yTickValues(top);
    std::vector<AxisLabel> yLabels;
    for (auto v : ticks) {
        yLabels.push_back({SelfServiceFormatting::valueForType(type, static_cast<float>(v), topValue, unit),
                           xAxis.labelTextStyle(), static_cast<double>(v), yAxis.labelOffset() + kYLabelShift});
    }

    yAxis.setMajorTickLocations(asLocations(ticks));
    yAxis.setAxisLabels(std::move(yLabels));
    xAxis.setMajorTickLocations({});
    xAxis.setAxisLabels(std::move(xLabels));
    setNeedsDisplay();
}

void BillGraphView::updatePlotSpaceWithInvoices(const std::vector<std::shared_ptr<Invoice>>& invoices) {
    if (!plotSpace_ || !hostedGraph()) return;
    XYAxis& xAxis = *hostedGraph()->axisSet().xAxis;
    XYAxis& yAxis = *hostedGraph()->axisSet().yAxis;

    // The length is fixed, so bars keep their width and place however few invoices there are.
    plotSpace_->setXRange(PlotRange::make(0, kInvoiceXRangeLength));
    const std::int64_t largest = maxInvoiceValueFromInvoices(invoices);
    // The top lies above the largest total even when that is a multiple of 100: 250 gives 300, and
    // 300 gives 400. The added 100 also covers the cents lost in reading the total, as 299.90
    // counts as 299.
    const std::int64_t top = (largest / 100) * 100 + 100;  // truncates toward zero
    plotSpace_->setYRange(PlotRange::make(0, static_cast<double>(top)));

    const auto ticks = yTickValues(top);
    std::vector<AxisLabel> yLabels;
    for (auto v : ticks) {
        yLabels.push_back({SelfServiceFormatting::stringWithoutDecimalToCurrencyString(std::to_string(v)),
                           yAxis.labelTextStyle(), static_cast<double>(v), yAxis.labelOffset() + kYLabelShift});
    }

    std::set<double> xTicks;
    std::vector<AxisLabel> xLabels;
    // Position 0 gets a tick with an empty label, and the invoice at index i - 1 belongs to
    // position i, hence the inclusive end.
    for (size_t i = 0; i <= invoices.size(); ++i) {
        std::string text = i == 0 || !invoices[i - 1] ? "" : dateFromInvoice(*invoices[i - 1]);
        xTicks.insert(static_cast<double>(i));
        xLabels.push_back({text, xAxis.labelTextStyle(), static_cast<double>(i), xAxis.labelOffset()});
    }

    yAxis.setMajorTickLocations(asLocations(ticks));
    yAxis.setAxisLabels(std::move(yLabels));
    xAxis.setMajorTickLocations(std::move(xTicks));
    xAxis.setAxisLabels(std::move(xLabels));
    setNeedsDisplay();
}

std::int64_t BillGraphView::yLengthForPoints(const std::vector<std::shared_ptr<DataPoint>>& points) {
    const std::int64_t largest = maxPointValueFromPoints(points);
    if (largest <= 1) return 1;
    // Finds the power of ten strictly below the largest value, then rounds up to a multiple of it.
    // For 250 the step is 100 and the multiple (249 + 99) / 100 = 3, giving 301; for 100 the step
    // is 10 and the multiple 10, giving 101.
    std::int64_t step = 1;
    while (step * 10 < largest) step *= 10;
    const std::int64_t multiple = std::max<std::int64_t>(1, (largest - 1 + step - 1) / step);
    return 1 + step * multiple;
}

std::int64_t BillGraphView::maxPointValueFromPoints(const std::vector<std::shared_ptr<DataPoint>>& points) {
    // Starts unset rather than at 0, so that a list of only negative values yields its own
    // largest. A null point counts as 0.
    std::optional<std::int64_t> largest;
    for (const auto& point : points) {
        std::int64_t value = point ? wholeNumber(point->usage().value_or(0)) : 0;
        if (!largest || value > *largest) largest = value;
    }
    return largest.value_or(0);
}

std::int64_t BillGraphView::maxInvoiceValueFromInvoices(const std::vector<std::shared_ptr<Invoice>>& invoices) {
    std::optional<std::int64_t> largest;
    for (const auto& invoice : invoices) {
        // A null invoice or a missing total takes part as 0; the clamp in wholeNumber leaves room
        // for the 100 added to the top.
        std::int64_t value = invoice ? wholeNumber(platform::text::integerValue(invoice->Total().value_or(""))) : 0;
        if (!largest || value > *largest) largest = value;
    }
    return largest.value_or(0);
}

std::string BillGraphView::dateFromInvoice(const Invoice& invoice) {
    const std::string text = invoice.InvoiceDate().value_or("");
    auto reader = platform::DateFormatter::create();
    reader->setDateFormat("yyyy-MM-dd");
    auto date = reader->dateFromString(text);
    // Back-end dates carry a zone or time after the day ("2015-03-01+02:00"): the day is what counts here.
    if (!date && text.size() > 10) date = reader->dateFromString(std::string_view(text).substr(0, 10));
    // An unreadable or missing date leaves the bar's label empty; "2015-03-01" becomes "01.03".
    if (!date) return "";
    auto writer = platform::DateFormatter::create();
    writer->setDateFormat("dd.MM");
    return writer->stringFromDate(*date);
}
