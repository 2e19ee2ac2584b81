#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/widgets/GraphHostingView.h"

class DataPoint;
class Invoice;
class SimpleQuota;
class Subscription;

namespace platform {
class XYAxis;
class XYPlotSpace;
}  // namespace platform

// The view that hosts the two small charts (a quota's daily usage, the latest invoice totals) and owns their axes.
// The rows build the graph and its plots; this view styles the axes once when a graph is hosted and, on every
// update, sets the ranges, the major tick locations and every axis label itself: nothing is ticked or labelled
// automatically. Each update replaces what the previous one set.
class BillGraphView : public platform::GraphHostingView {
public:
    static std::shared_ptr<BillGraphView> create(platform::Rect frame = {});
    explicit BillGraphView(platform::Rect frame = {}) : GraphHostingView(frame) {}

    // The quota whose unit and category choose the usage graph's y labels.
    const std::shared_ptr<SimpleQuota>& quota() const { return quota_; }
    void setQuota(std::shared_ptr<SimpleQuota> quota) { quota_ = std::move(quota); }
    // Handed to the unit look-up of the usage graph's y labels; may be null.
    const std::shared_ptr<Subscription>& subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription) { subscription_ = std::move(subscription); }
    // The hosted graph's default plot space.
    const std::shared_ptr<platform::XYPlotSpace>& plotSpace() const { return plotSpace_; }

    // Hosts a graph other than the current one, then takes its plot space and styles both axes.
    void setHostedGraph(std::shared_ptr<platform::XYGraph> graph) override;
    void setupPlotSpace();
    void setupAxis();
    void setupAxis(platform::XYAxis& axis, bool withGridLine);

    // The usage graph: one x label per point (day of month), five y ticks with unit labels.
    void updatePlotSpaceWithPoints(const std::vector<std::shared_ptr<DataPoint>>& points, const platform::Color& color);
    // The invoice graph, invoices oldest first: bar positions 1 ... n labelled with the invoice dates, five y
    // ticks with amounts.
    void updatePlotSpaceWithInvoices(const std::vector<std::shared_ptr<Invoice>>& invoices);

    // The rounded-up top of the usage axis (before its minimum of 10): 1 + P·m for the smallest m >= 1 reaching the
    // largest usage M, P the power of ten just below M; 1 when M <= 1.
    static std::int64_t yLengthForPoints(const std::vector<std::shared_ptr<DataPoint>>& points);
    // The largest usage taken as a whole number; 0 for no points.
    static std::int64_t maxPointValueFromPoints(const std::vector<std::shared_ptr<DataPoint>>& points);
    // The largest leading integer of the invoices' totals; 0 for no invoices.
    static std::int64_t maxInvoiceValueFromInvoices(const std::vector<std::shared_ptr<Invoice>>& invoices);
    // The invoice date as "dd.MM"; "" when it does not read as a day.
    static std::string dateFromInvoice(const Invoice& invoice);

    static constexpr double kUsageXRangeFactor = 1.02;
    static constexpr double kUsageYRangeFactor = 1.05;
    static constexpr double kInvoiceXRangeLength = 7;

private:
    std::shared_ptr<SimpleQuota> quota_;
    std::shared_ptr<Subscription> subscription_;
    std::shared_ptr<platform::XYPlotSpace> plotSpace_;
};
