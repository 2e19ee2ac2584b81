/*
 * Hosts one graph, refits it whenever it is set or the view's frame or bounds change, and draws it
 * in the view's own drawing pass.
 */
#include "platform/widgets/GraphHostingView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/widgets/XYGraph.h"

namespace platform {

std::shared_ptr<GraphHostingView> GraphHostingView::create(Rect frame) {
    return std::make_shared<GraphHostingView>(frame);
}

void GraphHostingView::setHostedGraph(std::shared_ptr<XYGraph> graph) {
    hostedGraph_ = std::move(graph);
    fitGraph();
    setNeedsDisplay();
}

void GraphHostingView::setFrame(Rect frame) {
    // The base class goes first, so that fitGraph reads the new bounds.
    View::setFrame(frame);
    fitGraph();
}

void GraphHostingView::setBounds(Rect bounds) {
    View::setBounds(bounds);
    fitGraph();
}

void GraphHostingView::fitGraph() {
    if (hostedGraph_) hostedGraph_->setFrame(Rect::make(0, 0, bounds().width(), bounds().height()));
}

void GraphHostingView::drawRect(GraphicsContext& context, Rect) {
    if (!hostedGraph_) return;
    context.saveGState();
    // The graph's frame starts at (0, 0), so bounds starting at (10, 20) need this shift to place
    // it.
    context.translate(bounds().minX(), bounds().minY());
    hostedGraph_->drawInContext(context);
    context.restoreGState();
}

}  // namespace platform
