#pragma once
#include <memory>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/widgets/PlotRange.h"

namespace platform {

// The mapping from plot coordinates (x to the right, y upwards) onto a plot area in points (y down): the x range
// spans the area's width from its left edge, the y range its height from its bottom edge. A range of zero length
// maps every value onto the range's start edge.
class XYPlotSpace : public Object {
public:
    static std::shared_ptr<XYPlotSpace> create();

    const PlotRange& xRange() const { return xRange_; }
    void setXRange(PlotRange range) { xRange_ = range; }
    const PlotRange& yRange() const { return yRange_; }
    void setYRange(PlotRange range) { yRange_ = range; }

    double viewXForPlotX(double x, const Rect& plotArea) const;
    double viewYForPlotY(double y, const Rect& plotArea) const;
    Point viewPointForPlotPoint(double x, double y, const Rect& plotArea) const {
        return {viewXForPlotX(x, plotArea), viewYForPlotY(y, plotArea)};
    }

private:
    PlotRange xRange_{0, 1};
    PlotRange yRange_{0, 1};
};

}  // namespace platform
