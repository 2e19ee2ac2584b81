/*
 * Draws a subscriber's latest invoice totals as bars under a title. Loading creates the graph, its
 * hosting view and the title label; setSubscription then fills the title, and setGraphValues
 * creates the bar plot on first use and reloads it. The plot calls back into this cell for record
 * counts, positions and colours. Those answers read graphValues_, where record i is the invoice at
 * i - 1, because record 0 is the empty bar.
 */
#include "app/account/GraphBillTableViewCell.h"

#include "app/look/SelfServiceColors.h"
#include "app/overview/BillGraphView.h"
#include "data/Invoice.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/widgets/BarPlot.h"
#include "platform/widgets/XYGraph.h"

using platform::Rect;

namespace {

void buildGraphBillTableViewCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<GraphBillTableViewCell>();
    cell->setFrame(Rect::make(0, 0, 320, 270));
    file.addTopLevel(cell);
}

}  // namespace

const platform::InterfaceFileRegistration graphBillTableViewCellInterfaceFile("", GraphBillTableViewCell::kNibName,
                                                                              buildGraphBillTableViewCell);

std::shared_ptr<GraphBillTableViewCell> GraphBillTableViewCell::cell() {
    return platform::InterfaceFile::loadFirst<GraphBillTableViewCell>(kNibName);
}

GraphBillTableViewCell::GraphBillTableViewCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

// The three lists are read at the same position, which colorForStep limits by kMaxBars alone, so
// they must keep kMaxBars entries each. All three fall from step to step, which darkens the
// colour.
const platform::Value& GraphBillTableViewCell::colorTable() {
    static const platform::Value table = {
        {"redValues", {0.55, 0.46, 0.38, 0.29, 0.21, 0.15}},
        {"greenValues", {0.80, 0.76, 0.73, 0.69, 0.65, 0.61}},
        {"blueValues", {0.73, 0.67, 0.62, 0.57, 0.51, 0.46}},
    };
    return table;
}

platform::Color GraphBillTableViewCell::colorForStep(size_t step) {
    const auto& table = colorTable();
    // Raised to 1 before the subtraction, since 0 - 1 would wrap round in an unsigned type. Step 0
    // and step 1 both give index 0, step 6 gives 5, and step 9 also gives 5.
    const size_t index = std::min(std::max<size_t>(step, 1), kMaxBars) - 1;
    return platform::Color::rgba(table["redValues"][index].get<double>(), table["greenValues"][index].get<double>(),
                                 table["blueValues"][index].get<double>(), 1);
}

// Must have run before the cell is filled: without the label setSubscription stops after storing
// its value, and without the graph setGraphValues does the same.
void GraphBillTableViewCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    auto content = contentView();
    graph_ = platform::XYGraph::create(content->bounds());
    graph_->setPlotAreaFramePaddings(platform::EdgeInsets{0, 10, 25, 50});
    graph_->setPaddings(platform::EdgeInsets{0, 0, 0, 10});
    graph_->setPlotAreaFill(platform::Color::whiteColor());

    // Starts at y 30, where the title frame (10 + 20) ends, and reaches down to 250 in the
    // 270-high cell.
    hostingView_ = BillGraphView::create(Rect::make(0, 30, 320, 220));
    hostingView_->setHostedGraph(graph_);
    content->addSubview(hostingView_);

    titleLabel_ = platform::Label::create(titleFrame());
    titleLabel_->setFont(platform::Font::named("HelveticaNeue-Medium", kTitleSize));
    titleLabel_->setTextColor(SelfServiceColors::selfServicePurpleColor());
    content->addSubview(titleLabel_);
}

void GraphBillTableViewCell::setSubscription(std::shared_ptr<Subscription> subscription) {
    subscription_ = std::move(subscription);
    if (hostingView_) hostingView_->setSubscription(subscription_);
    if (!titleLabel_) return;
    // Cleared at once, so a reused row does not show its previous owner while the name is being
    // looked up.
    titleLabel_->setText("");
    if (!subscription_) return;
    const std::string number = SelfServiceFormatting::formatPhoneNumber(subscription_->msisdn().value_or(""));
    // The name may come later (address-book look-up); a row handed out again meanwhile shows its new owner.
    std::weak_ptr<GraphBillTableViewCell> weak = self<GraphBillTableViewCell>();
    // Weak like the row, so the waiting callback itself keeps neither of them alive.
    std::weak_ptr<Subscription> asked = subscription_;
    SelfServiceFormatting::userNameFromSubscription(subscription_, [weak, asked, number](const std::string& name) {
        auto row = weak.lock();
        if (!row || !row->titleLabel_ || row->subscription_ != asked.lock()) return;
        row->titleLabel_->setText(name + " / " + number);  // "%@ / %@", no outside text used as a format
        row->fitTitle();
    });
}

void GraphBillTableViewCell::fitTitle() {
    // A long name takes two lines above the graph, in a smaller size (down to the floor) where two need it.
    const bool oneLine = platform::singleLineWidth(titleLabel_->text(), titleLabel_->font().withSize(kTitleSize)) <=
                         titleFrame().width();
    // The width was measured at kTitleSize, not at the label's present size, so the choice does
    // not depend on what the row showed before. A title 250 wide fits the 296-wide frame and stays
    // on one line; one 350 wide gets two.
    titleLabel_->setNumberOfLines(oneLine ? 1 : 2);
    titleLabel_->setAdjustsFontSizeToFitWidth(!oneLine);
    // The floor is 0.7 * 15 = 10.5 points.
    titleLabel_->setMinimumScaleFactor(0.7);
    // Both frames end at y 30 (10 + 20 and 2 + 28), so the taller one grows upwards and does not
    // cover the graph.
    titleLabel_->setFrame(oneLine ? titleFrame() : Rect::make(titleFrame().minX(), 2, titleFrame().width(), 28));
}

void GraphBillTableViewCell::setGraphValues(std::vector<std::shared_ptr<Invoice>> invoices) {
    graphValues_ = std::move(invoices);
    if (!graph_) return;
    // The plot is created once and kept. A row filled again reloads the same plot instead of
    // adding a second one to the graph.
    if (!barPlot_) {
        barPlot_ = platform::BarPlot::create(kBarPlotIdentifier);
        barPlot_->setLineStyle(platform::LineStyle{1, platform::Color::clear(), {}});
        barPlot_->setBarWidth(0.8);
        barPlot_->setBaseValue(0);
        barPlot_->setBarOffset(0);
        barPlot_->setDataSource(std::static_pointer_cast<platform::BarPlotDataSource>(self<GraphBillTableViewCell>()));
        graph_->addPlot(barPlot_);
    }
    // The reload makes the plot ask for its records again, so graphValues_ has to hold the new
    // invoices by now.
    barPlot_->reloadData();
    if (hostingView_) hostingView_->updatePlotSpaceWithInvoices(graphValues_);
}

bool GraphBillTableViewCell::isBarPlot(const platform::Plot& plot) const {
    // Compared by identity. Before setGraphValues has created the plot no plot matches, and the
    // data source methods answer with nothing.
    return barPlot_ && &plot == static_cast<const platform::Plot*>(barPlot_.get());
}

size_t GraphBillTableViewCell::numberOfRecordsForPlot(platform::Plot& plot) {
    // One more than the invoices, for the empty bar: six invoices give seven records, 0 to 6.
    return isBarPlot(plot) ? graphValues_.size() + 1 : 0;
}

std::optional<double> GraphBillTableViewCell::numberForPlot(platform::Plot& plot, platform::PlotField field,
                                                            size_t recordIndex) {
    if (!isBarPlot(plot)) return std::nullopt;
    if (field == platform::PlotField::BarLocation) return static_cast<double>(recordIndex);
    // With no invoices even record 0 has no height, although the count is still 1.
    if (field != platform::PlotField::BarTip || graphValues_.empty()) return std::nullopt;
    if (recordIndex == 0) return 0.0;
    // With three invoices, record 3 reads graphValues_[2] and record 4 lies past the end. A null
    // invoice leaves a gap at its position and does not shift the later bars.
    if (recordIndex > graphValues_.size() || !graphValues_[recordIndex - 1]) return std::nullopt;
    return static_cast<double>(platform::text::integerValue(graphValues_[recordIndex - 1]->Total().value_or("")));
}

std::optional<platform::Color> GraphBillTableViewCell::barFillForBarPlot(platform::BarPlot& plot, size_t recordIndex) {
    if (!isBarPlot(plot) || recordIndex == 0 || recordIndex > graphValues_.size()) return std::nullopt;
    // The record index doubles as the colour step, as invoices start at record 1.
    return colorForStep(recordIndex);
}
