#pragma once
#include <memory>

#include "platform/ui/Control.h"

namespace platform {

enum class TableViewCellEditingStyle;

// The round control at the left of a row in editing mode: red with a bar for a row that can be deleted
// (turned upright while the row shows its delete button), green with a cross for a row that can be inserted.
// The row's table acts on its taps (TouchUpInside).
class TableViewCellEditingControl : public Control {
public:
    static constexpr double width = 38;
    static constexpr double diameter = 22;
    static std::shared_ptr<TableViewCellEditingControl> create();
    TableViewCellEditingControl();

    TableViewCellEditingStyle editingStyle() const { return style_; }
    void setEditingStyle(TableViewCellEditingStyle style);

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override;

private:
    TableViewCellEditingStyle style_;
};

}  // namespace platform
