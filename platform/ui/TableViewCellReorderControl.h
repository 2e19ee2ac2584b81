#pragma once
#include <memory>

#include "platform/ui/View.h"

namespace platform {

// The grip at the right of a row that can be moved in editing mode: three grey lines. A drag that starts on
// it moves the row (its pan recogniser, which the row's table follows); it keeps the drag from scrolling the
// table.
class TableViewCellReorderControl : public View {
public:
    static constexpr double width = 38;
    static std::shared_ptr<TableViewCellReorderControl> create();
    TableViewCellReorderControl();

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override;
};

}  // namespace platform
