#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/widgets/AxisLabel.h"
#include "platform/widgets/LineStyle.h"
#include "platform/widgets/TextStyle.h"

namespace platform {

class GraphicsContext;
class XYPlotSpace;

enum class AxisCoordinate { X, Y };

// Who places ticks and labels. The kit offers only the explicit form: the owner gives the major tick locations
// and the labels, and exactly those are drawn.
enum class AxisLabelingPolicy { None };

// Which side of the axis line the ticks stand on; None centres them on the line.
enum class TickDirection { None, Positive, Negative };

// Holds an axis at a fixed distance in points from one edge of the plot area, whatever the ranges: Lower is the
// left (y axis) or bottom (x axis) edge, Upper the right or top edge.
struct AxisConstraint {
    enum class Edge { Lower, Upper };
    Edge edge = Edge::Lower;
    double offset = 0;
    friend bool operator==(const AxisConstraint&, const AxisConstraint&) = default;
};

// A label as the axis draws it: its text in the style it is drawn in, and the rectangle it takes.
struct DrawnAxisLabel {
    std::string text;
    TextStyle textStyle;
    Rect frame;
};

// One axis of an XY graph: its line, major ticks, dashed or solid grid lines across the plot area at the major
// ticks, and its labels. The axis crosses the other one at `orthogonalCoordinate` (a plot value of the other
// axis) unless a constraint holds it at an edge of the plot area.
//
// Labels stand `offset` points from the axis line: an x-axis label is centred on its tick location with its top
// `offset` below the line; a y-axis label is centred vertically with its right edge `offset` left of the line (a
// negative offset puts it on the other side, keeping the anchor: below, resp. right of the line by -offset).
//
// Labels never run into each other along the axis: when neighbours would come closer than `kMinimumLabelGap`,
// every label of the axis is drawn smaller, down to `kMinimumLabelScale` of its size; when that is not enough,
// only every second (third, ...) label is drawn, starting with the first, each as large as the gaps then allow.
// The labels given stay as they are; `drawnLabels` tells what is drawn.
class XYAxis : public Object {
public:
    static std::shared_ptr<XYAxis> create(AxisCoordinate coordinate);
    explicit XYAxis(AxisCoordinate coordinate) : coordinate_(coordinate) {}

    AxisCoordinate coordinate() const { return coordinate_; }

    std::shared_ptr<XYPlotSpace> plotSpace() const { return plotSpace_.lock(); }
    void setPlotSpace(const std::shared_ptr<XYPlotSpace>& space) { plotSpace_ = space; }

    AxisLabelingPolicy labelingPolicy() const { return labelingPolicy_; }
    void setLabelingPolicy(AxisLabelingPolicy policy) { labelingPolicy_ = policy; }
    double orthogonalCoordinate() const { return orthogonalCoordinate_; }
    void setOrthogonalCoordinate(double value) { orthogonalCoordinate_ = value; }
    const std::optional<AxisConstraint>& axisConstraint() const { return axisConstraint_; }
    void setAxisConstraint(std::optional<AxisConstraint> constraint) { axisConstraint_ = constraint; }

    TickDirection tickDirection() const { return tickDirection_; }
    void setTickDirection(TickDirection direction) { tickDirection_ = direction; }
    double majorTickLength() const { return majorTickLength_; }
    void setMajorTickLength(double length) { majorTickLength_ = length; }

    // No style: that element is not drawn.
    const std::optional<LineStyle>& axisLineStyle() const { return axisLineStyle_; }
    void setAxisLineStyle(std::optional<LineStyle> style) { axisLineStyle_ = std::move(style); }
    const std::optional<LineStyle>& majorTickLineStyle() const { return majorTickLineStyle_; }
    void setMajorTickLineStyle(std::optional<LineStyle> style) { majorTickLineStyle_ = std::move(style); }
    const std::optional<LineStyle>& majorGridLineStyle() const { return majorGridLineStyle_; }
    void setMajorGridLineStyle(std::optional<LineStyle> style) { majorGridLineStyle_ = std::move(style); }

    // The defaults for labels the owner makes (the kit's own: 2 points, black Helvetica 12).
    double labelOffset() const { return labelOffset_; }
    void setLabelOffset(double offset) { labelOffset_ = offset; }
    const TextStyle& labelTextStyle() const { return labelTextStyle_; }
    void setLabelTextStyle(TextStyle style) { labelTextStyle_ = std::move(style); }

    const std::set<double>& majorTickLocations() const { return majorTickLocations_; }
    void setMajorTickLocations(std::set<double> locations) { majorTickLocations_ = std::move(locations); }
    const std::vector<AxisLabel>& axisLabels() const { return axisLabels_; }
    void setAxisLabels(std::vector<AxisLabel> labels) { axisLabels_ = std::move(labels); }

    // Where the axis line lies in points: the y of a horizontal axis, the x of a vertical one.
    double axisPosition(const Rect& plotArea) const;
    // Where a plot value along this axis lies in points.
    double viewPositionForValue(double value, const Rect& plotArea) const;
    static constexpr double kMinimumLabelGap = 4;
    static constexpr double kMinimumLabelScale = 0.75;

    // The rectangle a label takes, in the plot area's coordinates.
    Rect frameForLabel(const AxisLabel& label, const Rect& plotArea) const;
    // The labels with text as they are drawn, in order along the axis, after the fitting described above.
    std::vector<DrawnAxisLabel> drawnLabels(const Rect& plotArea) const;

    void drawGridLines(GraphicsContext& context, const Rect& plotArea) const;
    void drawAxis(GraphicsContext& context, const Rect& plotArea) const;  // line, ticks and labels

private:
    AxisCoordinate coordinate_;
    std::weak_ptr<XYPlotSpace> plotSpace_;  // owned by the graph
    AxisLabelingPolicy labelingPolicy_ = AxisLabelingPolicy::None;
    double orthogonalCoordinate_ = 0;
    std::optional<AxisConstraint> axisConstraint_;
    TickDirection tickDirection_ = TickDirection::None;
    double majorTickLength_ = 5;
    std::optional<LineStyle> axisLineStyle_ = LineStyle{};
    std::optional<LineStyle> majorTickLineStyle_ = LineStyle{};
    std::optional<LineStyle> majorGridLineStyle_;
    double labelOffset_ = 2;
    TextStyle labelTextStyle_;
    std::set<double> majorTickLocations_;
    std::vector<AxisLabel> axisLabels_;
};

// Strokes a line from `from` to `to` in `style` (the context's state is kept).
void strokeLine(GraphicsContext& context, Point from, Point to, const LineStyle& style);

}  // namespace platform
