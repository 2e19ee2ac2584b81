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
class BarPlot;
class TextLayer;
class XYPlotSpace;

// The numbers a plot asks for each record: a scatter plot's x and y, a bar plot's location and tip.
enum class PlotField { X, Y, BarLocation, BarTip };

// What a plot asks of its data source. A field without a value answers none (the record is then left out of the
// picture); a record without a data label answers a null layer.
class PlotDataSource {
public:
    virtual ~PlotDataSource() = default;
    virtual size_t numberOfRecordsForPlot(Plot& plot) = 0;
    virtual std::optional<double> numberForPlot(Plot& plot, PlotField field, size_t recordIndex) = 0;
    virtual std::shared_ptr<TextLayer> dataLabelForPlot(Plot& plot, size_t recordIndex) { return nullptr; }
};

// What a bar plot further asks: the fill of one bar (none: the plot's own fill).
class BarPlotDataSource : public PlotDataSource {
public:
    virtual std::optional<Color> barFillForBarPlot(BarPlot& plot, size_t recordIndex) { return std::nullopt; }
};

// A series of records drawn in a graph's plot area. The plot reads its data source when told to reload (and when
// first drawn after being added to a graph) and keeps what it read, so the picture and readers see one answer.
class Plot : public Object {
public:
    // Any value the owner tells its plots apart by (a text, a number).
    const Value& identifier() const { return identifier_; }
    void setIdentifier(Value identifier) { identifier_ = std::move(identifier); }

    std::shared_ptr<PlotDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<PlotDataSource> source);

    // Distance in points of a data label from its record's point (positive: above it).
    double labelOffset() const { return labelOffset_; }
    void setLabelOffset(double offset) { labelOffset_ = offset; }

    void reloadData();
    void setNeedsReload() { needsReload_ = true; }
    void reloadDataIfNeeded() {
        if (needsReload_) reloadData();
    }

    // What the last reload read.
    size_t numberOfRecords() const { return numbers_.size(); }
    std::optional<double> cachedNumber(PlotField field, size_t recordIndex) const;
    std::shared_ptr<TextLayer> cachedDataLabel(size_t recordIndex) const;

    // Draws the plot into `plotArea` (points) through `space`, then its data labels.
    virtual void drawInPlotArea(GraphicsContext& context, const Rect& plotArea, const XYPlotSpace& space) const = 0;
    void drawDataLabels(GraphicsContext& context, const Rect& plotArea, const XYPlotSpace& space) const;

protected:
    // The two fields that place a record: (x, y) of a scatter point, (location, tip) of a bar.
    virtual std::pair<PlotField, PlotField> fields() const = 0;
    // Lets a subclass read more per record (a bar's fill) during a reload.
    virtual void reloadExtra(PlotDataSource&, size_t) {}
    virtual void clearExtra() {}
    // The point a record's data label hangs on, none for a record without position.
    virtual std::optional<Point> labelAnchor(size_t recordIndex, const Rect& plotArea, const XYPlotSpace& space) const;

private:
    Value identifier_;
    std::weak_ptr<PlotDataSource> dataSource_;  // not owned
    double labelOffset_ = 0;
    bool needsReload_ = true;
    std::vector<std::pair<std::optional<double>, std::optional<double>>> numbers_;
    std::vector<std::shared_ptr<TextLayer>> labels_;
};

}  // namespace platform
