#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class GraphicsContext;
class Plot;
class XYAxis;
class XYPlotSpace;

// The two axes of an XY graph.
struct XYAxisSet {
    std::shared_ptr<XYAxis> xAxis;
    std::shared_ptr<XYAxis> yAxis;
};

// A 2-D graph: a plot space, an x and a y axis on it, and plots drawn through it into the plot area.
//
// Layout, in the graph's own points (origin top-left): the graph's bounds, inset by the graph's paddings, give
// the plot-area frame; that frame, inset by the plot-area frame's paddings, gives the plot area, where the
// ranges of the plot space are mapped. The frame's paddings leave room for the axis labels.
//
// Drawing order: the graph fill, the plot-area fill, grid lines, plots (clipped to the plot area), axis lines
// and ticks, axis labels, then the plots' data labels (not clipped).
class XYGraph : public Object {
public:
    static std::shared_ptr<XYGraph> create(Rect frame = {});

    Rect frame() const { return frame_; }
    void setFrame(Rect frame) { frame_ = frame; }
    Rect bounds() const { return Rect::make(0, 0, frame_.width(), frame_.height()); }

    // Paddings of the graph inside its bounds, and of the plot area inside the plot-area frame.
    const EdgeInsets& paddings() const { return paddings_; }
    void setPaddings(EdgeInsets paddings) { paddings_ = paddings; }
    const EdgeInsets& plotAreaFramePaddings() const { return plotAreaFramePaddings_; }
    void setPlotAreaFramePaddings(EdgeInsets paddings) { plotAreaFramePaddings_ = paddings; }

    const std::optional<Color>& fill() const { return fill_; }
    void setFill(std::optional<Color> fill) { fill_ = fill; }
    const std::optional<Color>& plotAreaFill() const { return plotAreaFill_; }
    void setPlotAreaFill(std::optional<Color> fill) { plotAreaFill_ = fill; }

    const std::shared_ptr<XYPlotSpace>& defaultPlotSpace() const { return plotSpace_; }
    const XYAxisSet& axisSet() const { return axisSet_; }

    const std::vector<std::shared_ptr<Plot>>& allPlots() const { return plots_; }
    void addPlot(const std::shared_ptr<Plot>& plot);  // a plot already in the graph is not added twice
    void removePlot(const std::shared_ptr<Plot>& plot);
    std::shared_ptr<Plot> plotWithIdentifier(const Value& identifier) const;
    // Has every plot read its data source again.
    void reloadData();

    Rect plotAreaFrameRect() const;
    Rect plotAreaRect() const;

    // Draws the graph with its bounds at the context's origin (plots read their data first when they need to).
    void drawInContext(GraphicsContext& context);

private:
    Rect frame_;
    EdgeInsets paddings_{20, 20, 20, 20};
    EdgeInsets plotAreaFramePaddings_;
    std::optional<Color> fill_;
    std::optional<Color> plotAreaFill_;
    std::shared_ptr<XYPlotSpace> plotSpace_;
    XYAxisSet axisSet_;
    std::vector<std::shared_ptr<Plot>> plots_;
};

}  // namespace platform
