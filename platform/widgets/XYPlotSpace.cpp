#include "platform/widgets/XYPlotSpace.h"

namespace platform {

std::shared_ptr<XYPlotSpace> XYPlotSpace::create() { return std::make_shared<XYPlotSpace>(); }

namespace {

// The fraction of the range at which `value` stands; 0 for an empty range.
double fractionOf(const PlotRange& range, double value) {
    if (range.length == 0) return 0;
    return (value - range.location) / range.length;
}

}  // namespace

double XYPlotSpace::viewXForPlotX(double x, const Rect& plotArea) const {
    return plotArea.minX() + fractionOf(xRange_, x) * plotArea.width();
}

double XYPlotSpace::viewYForPlotY(double y, const Rect& plotArea) const {
    return plotArea.maxY() - fractionOf(yRange_, y) * plotArea.height();
}

}  // namespace platform
