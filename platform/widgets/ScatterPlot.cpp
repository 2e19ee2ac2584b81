/*
 * Draws the records as a joined line with an ellipse on top of it at each point. Both passes read
 * one list of view points, converted once through the plot space, so line and symbols agree.
 * Clipping and the final restore of the graphics state are left to the caller.
 */
#include "platform/widgets/ScatterPlot.h"

#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/widgets/XYPlotSpace.h"

namespace platform {

std::shared_ptr<ScatterPlot> ScatterPlot::create(Value identifier) {
    auto plot = std::shared_ptr<ScatterPlot>(new ScatterPlot());
    plot->setIdentifier(std::move(identifier));
    return plot;
}

void ScatterPlot::drawInPlotArea(GraphicsContext& context, const Rect& plotArea, const XYPlotSpace& space) const {
    std::vector<std::optional<Point>> points;
    for (size_t i = 0; i < numberOfRecords(); ++i) {
        auto x = cachedNumber(PlotField::X, i), y = cachedNumber(PlotField::Y, i);
        points.push_back(x && y ? std::optional<Point>(space.viewPointForPlotPoint(*x, *y, plotArea)) : std::nullopt);
    }
    if (dataLineStyle_ && dataLineStyle_->lineWidth > 0 && dataLineStyle_->lineColor.alpha > 0) {
        context.saveGState();
        context.setStrokeColor(dataLineStyle_->lineColor);
        context.setLineWidth(dataLineStyle_->lineWidth);
        context.setLineDash(0, dataLineStyle_->dashPattern);
        context.setLineJoin(LineJoin::Round);
        context.beginPath();
        bool open = false;
        // After a gap the next point starts a new subpath. Records 0, 1, gap, 3, 4 give the
        // segments 0-1 and 3-4; a point with gaps on both sides gets no segment, only its symbol.
        for (const auto& point : points) {
            if (!point) {
                open = false;
                continue;
            }
            open ? context.lineTo(*point) : context.moveTo(*point);
            open = true;
        }
        if (!context.isPathEmpty()) context.strokePath();
        context.restoreGState();
    }
    // The restore above has dropped the data line's dash pattern, so the symbol outlines don't
    // inherit it. A symbol of another type draws nothing.
    if (plotSymbol_ && plotSymbol_->type == PlotSymbol::Type::Ellipse) {
        const Size size = plotSymbol_->size;
        for (const auto& point : points) {
            if (!point) continue;
            Rect box = Rect::make(point->x - size.width / 2, point->y - size.height / 2, size.width, size.height);
            if (plotSymbol_->fill) {
                context.setFillColor(*plotSymbol_->fill);
                context.fillEllipseInRect(box);
            }
            if (plotSymbol_->lineStyle && plotSymbol_->lineStyle->lineWidth > 0) {
                context.setStrokeColor(plotSymbol_->lineStyle->lineColor);
                context.setLineWidth(plotSymbol_->lineStyle->lineWidth);
                context.strokeEllipseInRect(box);
            }
        }
    }
}

}  // namespace platform
