/*
 * Builds a graph from a plot space, two axes and a list of plots, and paints them in layers. The
 * axes are created with the same plot space the plots are drawn with, which keeps ticks and data
 * aligned. Adding a plot marks it for reloading and drawing loads what is marked, so a new plot
 * needs no explicit reloadData.
 */
#include "platform/widgets/XYGraph.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/widgets/Plot.h"
#include "platform/widgets/XYAxis.h"
#include "platform/widgets/XYPlotSpace.h"

namespace platform {

std::shared_ptr<XYGraph> XYGraph::create(Rect frame) {
    auto graph = std::shared_ptr<XYGraph>(new XYGraph());
    graph->frame_ = frame;
    graph->plotSpace_ = XYPlotSpace::create();
    graph->axisSet_.xAxis = XYAxis::create(AxisCoordinate::X);
    graph->axisSet_.yAxis = XYAxis::create(AxisCoordinate::Y);
    graph->axisSet_.xAxis->setPlotSpace(graph->plotSpace_);
    graph->axisSet_.yAxis->setPlotSpace(graph->plotSpace_);
    return graph;
}

void XYGraph::addPlot(const std::shared_ptr<Plot>& plot) {
    // Null and plots already in the list are ignored, so no plot is drawn twice.
    if (!plot || std::find(plots_.begin(), plots_.end(), plot) != plots_.end()) return;
    plots_.push_back(plot);
    plot->setNeedsReload();
}

void XYGraph::removePlot(const std::shared_ptr<Plot>& plot) {
    plots_.erase(std::remove(plots_.begin(), plots_.end(), plot), plots_.end());
}

std::shared_ptr<Plot> XYGraph::plotWithIdentifier(const Value& identifier) const {
    for (const auto& plot : plots_)
        if (plot->identifier() == identifier) return plot;
    return nullptr;
}

void XYGraph::reloadData() {
    // A copy: a data source may change the graph's plots while it answers.
    auto plots = plots_;
    for (const auto& plot : plots) plot->reloadData();
    // The graph is drawn by the view that hosts it, which it does not know: a shown window draws anew.
    PresentationAnimator::noteChange();
}

Rect XYGraph::plotAreaFrameRect() const { return bounds().inset(paddings_); }

// The two paddings nest: bounds 300 wide with paddings_ of 10 a side give a frame of 280, and
// plotAreaFramePaddings_ of 20 a side leave 240.
Rect XYGraph::plotAreaRect() const { return plotAreaFrameRect().inset(plotAreaFramePaddings_); }

void XYGraph::drawInContext(GraphicsContext& context) {
    // The copy fixes which plots this draw covers, even if loading changes plots_, so each one
    // drawn has been through the reload check.
    auto plots = plots_;
    for (const auto& plot : plots) plot->reloadDataIfNeeded();

    const Rect area = plotAreaRect();
    context.saveGState();
    if (fill_) {
        context.setFillColor(*fill_);
        context.fillRect(bounds());
    }
    if (plotAreaFill_) {
        context.setFillColor(*plotAreaFill_);
        context.fillRect(plotAreaFrameRect());
    }
    axisSet_.xAxis->drawGridLines(context, area);
    axisSet_.yAxis->drawGridLines(context, area);

    context.saveGState();
    // The clip holds for the plots only. The restore after the loop lifts it, so axis labels and
    // data labels can reach outside the area, over the plots.
    context.clipToRect(area);
    for (const auto& plot : plots) {
        context.saveGState();
        plot->drawInPlotArea(context, area, *plotSpace_);
        context.restoreGState();
    }
    context.restoreGState();

    axisSet_.xAxis->drawAxis(context, area);
    axisSet_.yAxis->drawAxis(context, area);
    for (const auto& plot : plots) plot->drawDataLabels(context, area, *plotSpace_);
    context.restoreGState();
}

}  // namespace platform
