/*
 * Turns an axis's settings into view points and strokes its grid lines, line, ticks and labels.
 * Two conversions carry the rest: axisPosition places the line across the other axis, and
 * viewPositionForValue places a value along this one. When the plot space they need is gone, both
 * fall back to edges of the plot area. Nothing is cached, so changed settings count from the next
 * draw.
 */
#include "platform/widgets/XYAxis.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/widgets/XYPlotSpace.h"

namespace platform {

std::shared_ptr<XYAxis> XYAxis::create(AxisCoordinate coordinate) { return std::make_shared<XYAxis>(coordinate); }

void strokeLine(GraphicsContext& context, Point from, Point to, const LineStyle& style) {
    // An invisible style leaves the context untouched. Otherwise the saved state keeps colour,
    // width and dash from reaching whatever is stroked next.
    if (style.lineWidth <= 0 || style.lineColor.alpha <= 0) return;
    context.saveGState();
    context.setStrokeColor(style.lineColor);
    context.setLineWidth(style.lineWidth);
    context.setLineDash(0, style.dashPattern);
    context.beginPath();
    context.moveTo(from);
    context.lineTo(to);
    context.strokePath();
    context.restoreGState();
}

double XYAxis::axisPosition(const Rect& plotArea) const {
    const bool horizontal = coordinate_ == AxisCoordinate::X;
    // A constraint wins over the orthogonal value and needs no plot space. View y grows downwards,
    // so Lower on a horizontal axis counts up from maxY: in an area from y 10 to 210, offset 20
    // gives 190 for Lower and 30 for Upper.
    if (axisConstraint_) {
        const bool lower = axisConstraint_->edge == AxisConstraint::Edge::Lower;
        if (horizontal)
            return lower ? plotArea.maxY() - axisConstraint_->offset : plotArea.minY() + axisConstraint_->offset;
        return lower ? plotArea.minX() + axisConstraint_->offset : plotArea.maxX() - axisConstraint_->offset;
    }
    auto space = plotSpace();
    if (!space) return horizontal ? plotArea.maxY() : plotArea.minX();
    // A horizontal axis crosses the y axis at the orthogonal y value, and the other way round.
    return horizontal ? space->viewYForPlotY(orthogonalCoordinate_, plotArea)
                      : space->viewXForPlotX(orthogonalCoordinate_, plotArea);
}

double XYAxis::viewPositionForValue(double value, const Rect& plotArea) const {
    auto space = plotSpace();
    const bool horizontal = coordinate_ == AxisCoordinate::X;
    if (!space) return horizontal ? plotArea.minX() : plotArea.maxY();
    return horizontal ? space->viewXForPlotX(value, plotArea) : space->viewYForPlotY(value, plotArea);
}

Rect XYAxis::frameForLabel(const AxisLabel& label, const Rect& plotArea) const {
    Size size = label.text.empty() ? Size{} : measureText(label.text, label.textStyle.font());
    double along = viewPositionForValue(label.tickLocation, plotArea);
    double line = axisPosition(plotArea);
    // With the line at 200, offset 2 and a 30 by 14 label centred at 100, an x-axis frame starts
    // at (85, 202). On a y axis with its line at 40 it starts at (8, 93).
    if (coordinate_ == AxisCoordinate::X)
        return Rect::make(along - size.width / 2, line + label.offset, size.width, size.height);
    return Rect::make(line - label.offset - size.width, along - size.height / 2, size.width, size.height);
}

std::vector<DrawnAxisLabel> XYAxis::drawnLabels(const Rect& plotArea) const {
    struct Placed {
        const AxisLabel* label;
        double along;   // the label's centre along the axis
        double extent;  // its length along the axis at its own size
    };
    const bool horizontal = coordinate_ == AxisCoordinate::X;
    std::vector<Placed> placed;
    for (const AxisLabel& label : axisLabels_) {
        if (label.text.empty()) continue;
        Size size = measureText(label.text, label.textStyle.font());
        placed.push_back(
            {&label, viewPositionForValue(label.tickLocation, plotArea), horizontal ? size.width : size.height});
    }
    // The fitting compares neighbours, so the labels must be in order of position first; those
    // sharing a position keep their given order.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.along < b.along; });

    // The largest scale (at most 1) at which every k-th label keeps the gap to the next one kept.
    auto scaleForStep = [&](size_t step) {
        double scale = 1;
        for (size_t i = 0; i + step < placed.size(); i += step) {
            const Placed& a = placed[i];
            const Placed& b = placed[i + step];
            const double halfExtents = (a.extent + b.extent) / 2;
            // Two labels without extent would divide by zero, and they put no limit on the scale.
            if (halfExtents <= 0) continue;
            // Centres 30 apart with extents of 32 allow (30 - 4) / 32 = 0.8125, so all labels are
            // drawn at that scale. Extents of 40 allow only 0.65; at step 2 the centres are 60
            // apart, the cap of 1 applies, and every second label is drawn at full size.
            scale = std::min(scale, (std::fabs(b.along - a.along) - kMinimumLabelGap) / halfExtents);
        }
        return scale;
    };
    // The step grows until the labels fit, at the latest when it reaches their count: no pair is
    // left to compare then, the scale is 1 and only the first label is drawn.
    size_t step = 1;
    double scale = scaleForStep(step);
    while (scale < kMinimumLabelScale && step < placed.size()) scale = scaleForStep(++step);

    std::vector<DrawnAxisLabel> drawn;
    for (size_t i = 0; i < placed.size(); i += step) {
        // Scaling a copy leaves the axis's own labels as given. The frame is measured after the
        // font has shrunk, so the label keeps its centre and its offset from the line.
        AxisLabel label = *placed[i].label;
        label.textStyle.fontSize *= std::max(scale, kMinimumLabelScale);
        drawn.push_back({label.text, label.textStyle, frameForLabel(label, plotArea)});
    }
    return drawn;
}

void XYAxis::drawGridLines(GraphicsContext& context, const Rect& plotArea) const {
    if (!majorGridLineStyle_) return;
    for (double location : majorTickLocations_) {
        double at = viewPositionForValue(location, plotArea);
        if (coordinate_ == AxisCoordinate::X)
            strokeLine(context, {at, plotArea.minY()}, {at, plotArea.maxY()}, *majorGridLineStyle_);
        else
            strokeLine(context, {plotArea.minX(), at}, {plotArea.maxX(), at}, *majorGridLineStyle_);
    }
}

void XYAxis::drawAxis(GraphicsContext& context, const Rect& plotArea) const {
    const bool horizontal = coordinate_ == AxisCoordinate::X;
    const double line = axisPosition(plotArea);
    if (axisLineStyle_) {
        if (horizontal) strokeLine(context, {plotArea.minX(), line}, {plotArea.maxX(), line}, *axisLineStyle_);
        else
            strokeLine(context, {line, plotArea.minY()}, {line, plotArea.maxY()}, *axisLineStyle_);
    }
    if (majorTickLineStyle_ && majorTickLength_ > 0) {
        // Positive ticks point right of a vertical axis and up from a horizontal one.
        double start = -majorTickLength_ / 2, end = majorTickLength_ / 2;
        if (tickDirection_ == TickDirection::Positive) start = 0, end = majorTickLength_;
        if (tickDirection_ == TickDirection::Negative) start = -majorTickLength_, end = 0;
        for (double location : majorTickLocations_) {
            double at = viewPositionForValue(location, plotArea);
            // Subtracting turns "up" into a smaller view y: on a line at 200, a Positive tick of
            // length 5 runs from 200 to 195, a centred one from 202.5 to 197.5.
            if (horizontal) strokeLine(context, {at, line - start}, {at, line - end}, *majorTickLineStyle_);
            else
                strokeLine(context, {line + start, at}, {line + end, at}, *majorTickLineStyle_);
        }
    }
    for (const DrawnAxisLabel& label : drawnLabels(plotArea))
        context.drawTextAtPoint(label.text, label.frame.origin, label.textStyle.font(), label.textStyle.color);
}

}  // namespace platform
