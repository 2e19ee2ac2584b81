/*
 * Turns a list of daily data points into a horizontally scrolling graph and answers the plots'
 * questions about it. The builder registered here makes the row and its scroller, awakeFromNib
 * puts an empty graph inside, and setDataPoints then fills it and sets its width and scroll
 * position. The plots later call back for record counts, coordinates and labels, and those answers
 * come from dataPoints_, dividerPositions_, dividerValues_ and months_. A plot's identifier
 * decides which of these apply: a string for the usage line, an integer point index for a month
 * divider.
 */
#include "app/overview/QuotaUsageGraphCell.h"

#include <algorithm>

#include "app/overview/BillGraphView.h"
#include "data/DataPoint.h"
#include "data/SelfServiceFormatting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Value.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/widgets/ScatterPlot.h"
#include "platform/widgets/TextLayer.h"
#include "platform/widgets/XYGraph.h"

using platform::Rect;

namespace {

constexpr double kDividerGrey = 238.0 / 255.0;
constexpr double kMonthLabelGrey = 152.0 / 255.0;
constexpr double kMonthLabelOffset = -10;
constexpr double kMonthLabelGap = 5;
constexpr std::int64_t kMinimumAxisTop = 10;

void buildQuotaUsageGraphCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<QuotaUsageGraphCell>();
    cell->setFrame(Rect::make(0, 0, 320, QuotaUsageGraphCell::kGraphCellHeight));
    auto scroller = file.make<platform::ScrollView>(Rect::make(0, 0, 320, 270));
    scroller->setBackgroundColor(platform::Color::whiteColor());
    scroller->setAccessibilityIdentifier("quotaUsageGraphScroll");
    cell->contentView()->addSubview(scroller);
    file.connect(cell, "scrollView", scroller);
    file.addTopLevel(cell);
}

}  // namespace

// Registered during static initialisation under the same name that cell() loads, so the two must
// stay equal.
const platform::InterfaceFileRegistration quotaUsageGraphCellInterfaceFile("", QuotaUsageGraphCell::kNibName,
                                                                           buildQuotaUsageGraphCell);

std::shared_ptr<QuotaUsageGraphCell> QuotaUsageGraphCell::cell() {
    return platform::InterfaceFile::loadFirst<QuotaUsageGraphCell>(kNibName);
}

QuotaUsageGraphCell::QuotaUsageGraphCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    // Only a weak reference is kept, so scrollView() can return null and its callers check for
    // that; an object of another type also leaves it empty.
    outlet("scrollView", [this](const std::shared_ptr<platform::Object>& o) {
        scrollView_ = std::dynamic_pointer_cast<platform::ScrollView>(o);
    });
}

void QuotaUsageGraphCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    dividerPositions_.clear();
    graph_ = platform::XYGraph::create(contentView()->bounds());
    graph_->setPlotAreaFramePaddings(platform::EdgeInsets{0, 15, 25, 50});
    graph_->setPaddings(platform::EdgeInsets{0, 0, 0, 10});
    graph_->setPlotAreaFill(platform::Color::whiteColor());
    hostingView_ = BillGraphView::create();
    hostingView_->setHostedGraph(graph_);
    if (auto scroller = scrollView()) scroller->addSubview(hostingView_);
}

// Call this once the row is awake: before that there is no hosting view, and the subscription is
// only stored.
void QuotaUsageGraphCell::setSubscription(std::shared_ptr<Subscription> subscription) {
    subscription_ = std::move(subscription);
    if (hostingView_) hostingView_->setSubscription(subscription_);
}

void QuotaUsageGraphCell::removeAllPlots() {
    if (!graph_) return;
    // Removal changes the graph's own list, so the loop walks a copy.
    const auto plots = graph_->allPlots();
    for (auto& plot : plots) graph_->removePlot(plot);
    dividerPositions_.clear();
}

void QuotaUsageGraphCell::setDataPoints(std::vector<std::shared_ptr<DataPoint>> points) {
    // Points are expected oldest first, since the surplus is cut from the front: of 450 points the
    // first 50 go, and the former index 50 becomes index 0.
    if (points.size() > kMaximumPoints) points.erase(points.begin(), points.end() - kMaximumPoints);
    dataPoints_ = std::move(points);
    if (!graph_ || !hostingView_) return;
    removeAllPlots();
    // Runs after removeAllPlots, which empties dividerPositions_; this call only appends to it. It
    // gets the trimmed list, because a divider's position must be the index its point has in the
    // usage plot.
    setupDividerPositionsWithDatapoints(dataPoints_);

    auto scroller = scrollView();
    const double visibleWidth = scroller ? scroller->frame().size.width : 0;
    // With a scroller 320 wide, 30 points give max(320, 750) = 750, and the offset set below
    // becomes 750 - 320 = 430. Ten points need only 250, so the width stays 320 and the offset 0.
    const double width = std::max(visibleWidth, static_cast<double>(dataPoints_.size()) * kPointWidth);
    hostingView_->setFrame(Rect::make(0, kGraphTop, width, kGraphHeight));
    fillGraph();
    hostingView_->setQuota(quota_);
    hostingView_->updatePlotSpaceWithPoints(dataPoints_, color_);
    // Bottom and top of every divider line. The top is at least 10, so a y length of 6 still gives
    // {0, 10}. The plots were added before these values were known, hence the reload that follows.
    dividerValues_ = {0, static_cast<double>(std::max(BillGraphView::yLengthForPoints(dataPoints_), kMinimumAxisTop))};
    for (auto& plot : graph_->allPlots()) plot->setNeedsReload();

    if (!scroller) return;
    scroller->setContentSize(platform::Size{width, scroller->frame().size.height});
    scroller->setContentOffset(platform::Point{width - visibleWidth, 0}, true);
}

void QuotaUsageGraphCell::fillGraph() {
    auto plot = platform::ScatterPlot::create(kUsagePlotIdentifier);
    plot->setPlotSymbol(platform::PlotSymbol::ellipse(platform::Size{5, 5}, color_));
    plot->setDataLineStyle(platform::LineStyle{1, color_, {}});
    plot->setDataSource(std::static_pointer_cast<platform::PlotDataSource>(self<QuotaUsageGraphCell>()));
    graph_->addPlot(plot);
}

void QuotaUsageGraphCell::setupDividerPositionsWithDatapoints(const std::vector<std::shared_ptr<DataPoint>>& points) {
    months_.clear();
    const auto calendar = platform::Calendar::gregorian();
    for (size_t index = 0; index < points.size(); ++index) {
        const auto date = points[index] ? points[index]->date() : std::nullopt;
        // A missing point, or one without a date, gets no divider but still uses up its index,
        // just as it keeps its record in the usage plot.
        if (!date || calendar.components(*date).day != 1) continue;
        const auto position = static_cast<std::int64_t>(index);
        dividerPositions_.push_back(position);
        const std::string key = SelfServiceFormatting::onlyMonthFromDate(*date);
        months_[std::to_string(position)] = platform::text::uppercased(platform::localizedString(key, ""));
        // The index itself is the identifier, which dividerPositionOf reads back. If the points
        // start on 30 January, 1 February is at index 2: the plot is identified by 2 and its name
        // is stored in months_ under "2".
        auto divider = platform::ScatterPlot::create(platform::Value(position));
        divider->setDataLineStyle(platform::LineStyle{1, platform::Color::white(kDividerGrey), {}});
        divider->setPlotSymbol(std::nullopt);
        divider->setDataSource(std::static_pointer_cast<platform::PlotDataSource>(self<QuotaUsageGraphCell>()));
        if (graph_) graph_->addPlot(divider);
    }
}

std::optional<std::int64_t> QuotaUsageGraphCell::dividerPositionOf(const platform::Plot& plot) const {
    const auto& identifier = plot.identifier();
    if (!identifier.is_number_integer()) return std::nullopt;
    const auto position = identifier.get<std::int64_t>();
    // An integer alone is not enough: it must belong to a divider of the points now shown.
    if (std::find(dividerPositions_.begin(), dividerPositions_.end(), position) == dividerPositions_.end())
        return std::nullopt;
    return position;
}

size_t QuotaUsageGraphCell::numberOfRecordsForPlot(platform::Plot& plot) {
    if (plot.identifier() == kUsagePlotIdentifier) return dataPoints_.size();
    // A divider is a straight line, so its two ends are all it needs.
    return 2;
}

std::optional<double> QuotaUsageGraphCell::numberForPlot(platform::Plot& plot, platform::PlotField field,
                                                         size_t recordIndex) {
    const auto divider = dividerPositionOf(plot);
    // Both ends of a divider share one x, which makes it vertical: divider 2 runs from (2, 0) to
    // (2, top). A usage point's x is its index, so days are evenly spaced whatever their dates.
    if (field == platform::PlotField::X)
        return divider ? static_cast<double>(*divider) : static_cast<double>(recordIndex);
    if (field != platform::PlotField::Y) return std::nullopt;
    if (plot.identifier() == kUsagePlotIdentifier) {
        // A missing point, or one without usage, is drawn at zero, so the line has no gap there.
        if (recordIndex >= dataPoints_.size() || !dataPoints_[recordIndex]) return 0.0;
        return dataPoints_[recordIndex]->usage().value_or(0);
    }
    return recordIndex < dividerValues_.size() ? std::optional<double>(dividerValues_[recordIndex]) : std::nullopt;
}

std::shared_ptr<platform::TextLayer> QuotaUsageGraphCell::dataLabelForPlot(platform::Plot& plot, size_t recordIndex) {
    const auto divider = dividerPositionOf(plot);
    // Record 1 is the upper end of a divider, so each month is named once, at the top; usage
    // points get no label.
    if (!divider || recordIndex != 1) return nullptr;
    plot.setLabelOffset(kMonthLabelOffset);
    auto it = months_.find(std::to_string(*divider));
    const std::string text = it == months_.end() ? std::string() : platform::text::uppercased(it->second);
    auto layer = platform::TextLayer::create(text, platform::TextStyle{"HelveticaNeue", 12,
                                                                       platform::Color::white(kMonthLabelGrey)});
    // The text is measured before the padding is set, and the padding grows with it: a name 24
    // wide gets 24 + 5 = 29.
    layer->setPaddingLeft(layer->sizeThatFits().width + kMonthLabelGap);
    return layer;
}
