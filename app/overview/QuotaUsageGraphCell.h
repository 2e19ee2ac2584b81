#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/widgets/Plot.h"

class BillGraphView;
class DataPoint;
class SimpleQuota;
class Subscription;

namespace platform {
class ScatterPlot;
class XYGraph;
}  // namespace platform

// The daily use of one quota as a line of dots in the quota usage details: the day of month under each point, a
// thin divider with the upper-cased month name at every first day of a month, the y axis on the right. The graph
// is 25 points per day wide (at least the scroller's width) and opens scrolled to its right-hand end. The row is
// the data source of all its plots; axes, ranges and labels come from the hosted BillGraphView. Loaded from the
// interface file "QuotaUsageGraphCell" (also its reuse identifier).
//
// Every setDataPoints rebuilds the plots from scratch: one usage plot ("graphPlot") and one divider plot per month
// start of the latest points, so a row configured again never piles up plots or divider positions.
class QuotaUsageGraphCell : public platform::TableViewCell, public platform::PlotDataSource {
public:
    static constexpr const char* kNibName = "QuotaUsageGraphCell";
    static constexpr const char* kUsagePlotIdentifier = "graphPlot";
    static constexpr double kGraphCellHeight = 280;
    static constexpr double kPointWidth = 25;
    static constexpr double kGraphTop = 10;
    static constexpr double kGraphHeight = 250;
    // The most days the row draws: the latest ones, thirteen months' worth (the longest period a usage graph
    // covers), so the graph is at most 10,000 points wide however many points a stored group holds.
    static constexpr size_t kMaximumPoints = 400;

    static std::shared_ptr<QuotaUsageGraphCell> cell();
    static double graphCellHeight() { return kGraphCellHeight; }
    explicit QuotaUsageGraphCell(std::string reuseIdentifier = kNibName);

    void awakeFromNib() override;

    const std::shared_ptr<Subscription>& subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription);
    const std::shared_ptr<SimpleQuota>& quota() const { return quota_; }
    void setQuota(std::shared_ptr<SimpleQuota> quota) { quota_ = std::move(quota); }
    const platform::Color& color() const { return color_; }
    void setColor(platform::Color color) { color_ = color; }
    const std::vector<std::shared_ptr<DataPoint>>& dataPoints() const { return dataPoints_; }
    // Set quota and colour first: drawing reads them. Of more than kMaximumPoints points only the latest are kept.
    void setDataPoints(std::vector<std::shared_ptr<DataPoint>> points);

    void fillGraph();
    void setupDividerPositionsWithDatapoints(const std::vector<std::shared_ptr<DataPoint>>& points);

    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_.lock(); }
    const std::shared_ptr<platform::XYGraph>& graph() const { return graph_; }
    const std::shared_ptr<BillGraphView>& hostingView() const { return hostingView_; }
    const std::vector<double>& dividerValues() const { return dividerValues_; }
    const std::vector<std::int64_t>& dividerPositions() const { return dividerPositions_; }
    const std::map<std::string, std::string>& months() const { return months_; }

    size_t numberOfRecordsForPlot(platform::Plot& plot) override;
    std::optional<double> numberForPlot(platform::Plot& plot, platform::PlotField field, size_t recordIndex) override;
    std::shared_ptr<platform::TextLayer> dataLabelForPlot(platform::Plot& plot, size_t recordIndex) override;

private:
    // The divider position a plot stands for; none for the usage plot.
    std::optional<std::int64_t> dividerPositionOf(const platform::Plot& plot) const;
    void removeAllPlots();

    std::shared_ptr<Subscription> subscription_;
    std::shared_ptr<SimpleQuota> quota_;
    std::vector<std::shared_ptr<DataPoint>> dataPoints_;
    platform::Color color_ = platform::Color::black();
    std::weak_ptr<platform::ScrollView> scrollView_;
    std::vector<double> dividerValues_{0, 10};
    std::vector<std::int64_t> dividerPositions_;
    std::map<std::string, std::string> months_;
    std::shared_ptr<platform::XYGraph> graph_;
    std::shared_ptr<BillGraphView> hostingView_;
};
