#pragma once
#include <memory>
#include <optional>

#include "platform/widgets/LineStyle.h"
#include "platform/widgets/Plot.h"
#include "platform/widgets/PlotSymbol.h"

namespace platform {

// Points (x, y) joined in record order by a data line, each marked by a symbol. A record without x or y breaks
// the line there and gets no symbol.
class ScatterPlot : public Plot {
public:
    static std::shared_ptr<ScatterPlot> create(Value identifier = {});

    const std::optional<LineStyle>& dataLineStyle() const { return dataLineStyle_; }
    void setDataLineStyle(std::optional<LineStyle> style) { dataLineStyle_ = std::move(style); }
    const std::optional<PlotSymbol>& plotSymbol() const { return plotSymbol_; }
    void setPlotSymbol(std::optional<PlotSymbol> symbol) { plotSymbol_ = std::move(symbol); }

    void drawInPlotArea(GraphicsContext& context, const Rect& plotArea, const XYPlotSpace& space) const override;

protected:
    std::pair<PlotField, PlotField> fields() const override { return {PlotField::X, PlotField::Y}; }

private:
    std::optional<LineStyle> dataLineStyle_ = LineStyle{};
    std::optional<PlotSymbol> plotSymbol_;
};

}  // namespace platform
