#pragma once
#include <memory>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/widgets/Plot.h"

class BillGraphView;
class Invoice;
class Subscription;

namespace platform {
class BarPlot;
class XYGraph;
}  // namespace platform

// The invoice list's graph row: the subscriber's name and number over a bar graph of the newest invoices (at
// most six, oldest first). Record 0 is an empty bar at x 0; record i stands at x i in colour step i of the
// class's colour table, so the oldest bar is the lightest. Loaded from the interface file "GraphBillTableViewCell".
class GraphBillTableViewCell : public platform::TableViewCell, public platform::BarPlotDataSource {
public:
    static constexpr const char* kNibName = "GraphBillTableViewCell";
    static constexpr const char* kReuseIdentifier = "GraphBillCell";
    static constexpr const char* kBarPlotIdentifier = "Bill Plot";
    static constexpr size_t kMaxBars = 6;

    static std::shared_ptr<GraphBillTableViewCell> cell();
    explicit GraphBillTableViewCell(std::string reuseIdentifier = kReuseIdentifier);

    void awakeFromNib() override;

    const std::shared_ptr<Subscription>& subscription() const { return subscription_; }
    void setSubscription(std::shared_ptr<Subscription> subscription);
    const std::vector<std::shared_ptr<Invoice>>& graphValues() const { return graphValues_; }
    // Call setSubscription first.
    void setGraphValues(std::vector<std::shared_ptr<Invoice>> invoices);

    const std::shared_ptr<platform::XYGraph>& graph() const { return graph_; }
    const std::shared_ptr<BillGraphView>& hostingView() const { return hostingView_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::BarPlot> barPlot() const { return barPlot_; }

    // "redValues", "greenValues", "blueValues": six numbers each, made once.
    static const platform::Value& colorTable();
    // The opaque colour of a step 1 ... 6 of the table.
    static platform::Color colorForStep(size_t step);

    size_t numberOfRecordsForPlot(platform::Plot& plot) override;
    std::optional<double> numberForPlot(platform::Plot& plot, platform::PlotField field, size_t recordIndex) override;
    std::optional<platform::Color> barFillForBarPlot(platform::BarPlot& plot, size_t recordIndex) override;

private:
    bool isBarPlot(const platform::Plot& plot) const;

    std::vector<std::shared_ptr<Invoice>> graphValues_;
    std::shared_ptr<Subscription> subscription_;
    std::shared_ptr<platform::XYGraph> graph_;
    std::shared_ptr<BillGraphView> hostingView_;
    static constexpr double kTitleSize = 15;
    static platform::Rect titleFrame() { return platform::Rect::make(12, 10, 296, 20); }
    void fitTitle();
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::BarPlot> barPlot_;
};
