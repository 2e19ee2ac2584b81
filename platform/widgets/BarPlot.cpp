/*
 * Turns cached record numbers into bar rectangles and draws them. A reload fills fills_ through
 * reloadExtra, and drawing then reads only the cache, so the data source is not asked again while
 * painting. barRect and labelAnchor share the same location, tip and offset, which keeps a label
 * in line with its bar.
 */
#include "platform/widgets/BarPlot.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/widgets/XYPlotSpace.h"

namespace platform {

std::shared_ptr<BarPlot> BarPlot::create(Value identifier) {
    auto plot = std::shared_ptr<BarPlot>(new BarPlot());
    plot->setIdentifier(std::move(identifier));
    return plot;
}

void BarPlot::reloadExtra(PlotDataSource& source, size_t recordIndex) {
    auto* barSource = dynamic_cast<BarPlotDataSource*>(&source);
    // An entry is added even when there is no fill, so that positions in fills_ keep matching
    // record indexes.
    fills_.push_back(barSource ? barSource->barFillForBarPlot(*this, recordIndex) : std::nullopt);
}

std::optional<Color> BarPlot::cachedBarFill(size_t recordIndex) const {
    return recordIndex < fills_.size() ? fills_[recordIndex] : std::nullopt;
}

std::optional<Rect> BarPlot::barRect(size_t recordIndex, const Rect& plotArea, const XYPlotSpace& space) const {
    auto location = cachedNumber(PlotField::BarLocation, recordIndex);
    auto tip = cachedNumber(PlotField::BarTip, recordIndex);
    if (!location || !tip) return std::nullopt;
    const double center = *location + barOffset_;
    // The edges are worked out in plot units before conversion: location 2, offset 0.25 and width
    // 0.5 give a bar from 2.0 to 2.5.
    Point a = space.viewPointForPlotPoint(center - barWidth_ / 2, baseValue_, plotArea);
    Point b = space.viewPointForPlotPoint(center + barWidth_ / 2, *tip, plotArea);
    // The second corner may lie left of or above the first, for example when the tip is on the
    // other side of baseValue_, so negative sizes are normalised.
    return Rect::make(a.x, a.y, b.x - a.x, b.y - a.y).standardized();
}

std::optional<Point> BarPlot::labelAnchor(size_t recordIndex, const Rect& plotArea, const XYPlotSpace& space) const {
    auto location = cachedNumber(PlotField::BarLocation, recordIndex);
    auto tip = cachedNumber(PlotField::BarTip, recordIndex);
    if (!location || !tip) return std::nullopt;
    return space.viewPointForPlotPoint(*location + barOffset_, *tip, plotArea);
}

void BarPlot::drawInPlotArea(GraphicsContext& context, const Rect& plotArea, const XYPlotSpace& space) const {
    for (size_t i = 0; i < numberOfRecords(); ++i) {
        auto rect = barRect(i, plotArea, space);
        // A bar of no height, its tip equal to baseValue_, gets no outline either.
        if (!rect || rect->isEmpty()) continue;
        auto fill = cachedBarFill(i);
        if (!fill) fill = fill_;
        if (fill) {
            context.setFillColor(*fill);
            context.fillRect(*rect);
        }
        if (lineStyle_ && lineStyle_->lineWidth > 0 && lineStyle_->lineColor.alpha > 0) {
            // Saved and restored around the outline so that its dash pattern and line width don't
            // carry over to later drawing.
            context.saveGState();
            context.setStrokeColor(lineStyle_->lineColor);
            context.setLineWidth(lineStyle_->lineWidth);
            context.setLineDash(0, lineStyle_->dashPattern);
            context.strokeRect(*rect);
            context.restoreGState();
        }
    }
}

}  // namespace platform
