/*
 * Copies records from the data source into the plot and answers readers and label drawing from
 * that copy. A reload fills numbers and labels in step, so one index means the same record in
 * both, and lets subclasses add their own data per record. Label drawing then asks labelAnchor for
 * each position.
 */
#include "platform/widgets/Plot.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/widgets/TextLayer.h"
#include "platform/widgets/XYPlotSpace.h"

namespace platform {

void Plot::setDataSource(std::weak_ptr<PlotDataSource> source) {
    // The records already read stay in use until the next reload.
    dataSource_ = std::move(source);
    needsReload_ = true;
}

void Plot::reloadData() {
    // Cleared before the source is asked, so a setNeedsReload made during its answers still counts
    // afterwards.
    needsReload_ = false;
    numbers_.clear();
    labels_.clear();
    clearExtra();
    // Hold the source while asking it: its answers may drop the last outside reference to it.
    auto source = dataSource();
    // The old records are gone by now, so a plot without a source ends up empty.
    if (!source) return;
    const auto [first, second] = fields();
    const size_t count = source->numberOfRecordsForPlot(*this);
    for (size_t i = 0; i < count; ++i) {
        numbers_.emplace_back(source->numberForPlot(*this, first, i), source->numberForPlot(*this, second, i));
        labels_.push_back(source->dataLabelForPlot(*this, i));
        reloadExtra(*source, i);
    }
}

std::optional<double> Plot::cachedNumber(PlotField field, size_t recordIndex) const {
    if (recordIndex >= numbers_.size()) return std::nullopt;
    const auto [first, second] = fields();
    if (field == first) return numbers_[recordIndex].first;
    if (field == second) return numbers_[recordIndex].second;
    return std::nullopt;
}

std::shared_ptr<TextLayer> Plot::cachedDataLabel(size_t recordIndex) const {
    return recordIndex < labels_.size() ? labels_[recordIndex] : nullptr;
}

std::optional<Point> Plot::labelAnchor(size_t recordIndex, const Rect& plotArea, const XYPlotSpace& space) const {
    // The index isn't checked here: callers must pass one below numberOfRecords().
    const auto& [x, y] = numbers_[recordIndex];
    if (!x || !y) return std::nullopt;
    return space.viewPointForPlotPoint(*x, *y, plotArea);
}

void Plot::drawDataLabels(GraphicsContext& context, const Rect& plotArea, const XYPlotSpace& space) const {
    for (size_t i = 0; i < labels_.size(); ++i) {
        if (!labels_[i]) continue;
        auto anchor = labelAnchor(i, plotArea, space);
        if (!anchor) continue;
        // Centred over the point, its bottom `labelOffset` above it.
        Size size = labels_[i]->size();
        // An anchor at (100, 50), a 20 by 10 label and an offset of 5 put the label's top left
        // corner at (90, 35).
        labels_[i]->drawAt(context, {anchor->x - size.width / 2, anchor->y - labelOffset_ - size.height});
    }
}

}  // namespace platform
