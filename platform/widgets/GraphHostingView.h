#pragma once
#include <memory>

#include "platform/ui/View.h"

namespace platform {

class XYGraph;

// The view that shows one graph: the hosted graph always takes the view's bounds (on hosting and whenever the
// view changes size) and is drawn in the view's drawRect.
class GraphHostingView : public View {
public:
    static std::shared_ptr<GraphHostingView> create(Rect frame = {});
    explicit GraphHostingView(Rect frame = {}) : View(frame) {}

    const std::shared_ptr<XYGraph>& hostedGraph() const { return hostedGraph_; }
    virtual void setHostedGraph(std::shared_ptr<XYGraph> graph);

    void setFrame(Rect frame) override;
    void setBounds(Rect bounds) override;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override;

private:
    void fitGraph();

    std::shared_ptr<XYGraph> hostedGraph_;
};

}  // namespace platform
