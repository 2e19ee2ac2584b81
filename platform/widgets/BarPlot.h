#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/widgets/LineStyle.h"
#include "platform/widgets/Plot.h"

namespace platform {

// Vertical bars: record i stands at its location (+ `barOffset`), `barWidth` plot units wide, from `baseValue` up
// (or down) to its tip. A record without a location or tip draws no bar. Each bar takes the fill its data source
// gives (a BarPlotDataSource), else the plot's own fill; `lineStyle` outlines it.
class BarPlot : public Plot {
public:
    static std::shared_ptr<BarPlot> create(Value identifier = {});

    double barWidth() const { return barWidth_; }
    void setBarWidth(double width) { barWidth_ = width; }
    double baseValue() const { return baseValue_; }
    void setBaseValue(double value) { baseValue_ = value; }
    double barOffset() const { return barOffset_; }
    void setBarOffset(double offset) { barOffset_ = offset; }
    const std::optional<Color>& fill() const { return fill_; }
    void setFill(std::optional<Color> fill) { fill_ = fill; }
    const std::optional<LineStyle>& lineStyle() const { return lineStyle_; }
    void setLineStyle(std::optional<LineStyle> style) { lineStyle_ = std::move(style); }

    // The fill the last reload read for a record (none: the plot's own).
    std::optional<Color> cachedBarFill(size_t recordIndex) const;
    // A bar's rectangle in points; none for a record without one.
    std::optional<Rect> barRect(size_t recordIndex, const Rect& plotArea, const XYPlotSpace& space) const;

    void drawInPlotArea(GraphicsContext& context, const Rect& plotArea, const XYPlotSpace& space) const override;

protected:
    std::pair<PlotField, PlotField> fields() const override { return {PlotField::BarLocation, PlotField::BarTip}; }
    void reloadExtra(PlotDataSource& source, size_t recordIndex) override;
    void clearExtra() override { fills_.clear(); }
    std::optional<Point> labelAnchor(size_t recordIndex, const Rect& plotArea, const XYPlotSpace& space) const override;

private:
    double barWidth_ = 0.5;
    double baseValue_ = 0;
    double barOffset_ = 0;
    std::optional<Color> fill_ = Color::black();
    std::optional<LineStyle> lineStyle_ = LineStyle{};
    std::vector<std::optional<Color>> fills_;
};

}  // namespace platform
