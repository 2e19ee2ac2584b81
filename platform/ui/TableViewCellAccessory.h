#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform {

// The picture of a row's standard accessory, at the row's right edge in the width the row keeps for it: the
// disclosure chevron, the checkmark, or the detail button's ringed "i" beside the chevron. It takes no touches
// (a tap on it selects the row). Its colour is the row's text colour, so it stands out from the row as its
// text does (grey where the row shows no text).
class TableViewCellAccessory : public View {
public:
    static constexpr double kChevronWidth = 8, kChevronHeight = 13;
    static constexpr double kRightMargin = 15;
    static std::shared_ptr<TableViewCellAccessory> create(TableViewCellAccessoryType type);
    explicit TableViewCellAccessory(TableViewCellAccessoryType type);

    TableViewCellAccessoryType type() const { return type_; }
    void setType(TableViewCellAccessoryType type);
    Color color() const { return color_; }
    void setColor(Color color);
    // Where the accessory's marks are drawn, in its own coordinates.
    Rect markRect() const;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override;

private:
    TableViewCellAccessoryType type_;
    Color color_ = Color::white(0.45);
};

}  // namespace platform
