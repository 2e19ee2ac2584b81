#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/ui/TableViewCell.h"

// Makes the cells of one kind of menu row and knows their height and reuse identifier, measured once by
// making one cell. Shared creators are kept by key for the process, so every agent that shows the same
// kind of row measures it once.
class QXLinkMenuCellCreator : public platform::Object {
public:
    using Block = std::function<std::shared_ptr<platform::TableViewCell>()>;

    static constexpr const char* kDefaultMenuItemKey = "defaultMenuItemCellCreator";
    static constexpr const char* kDefaultBannerKey = "defaultBannerCellCreator";

    // A creator of cells made by `block`; not yet measured.
    static std::shared_ptr<QXLinkMenuCellCreator> create(Block block);

    // A new cell (none when the block gives none).
    std::shared_ptr<platform::TableViewCell> create() const;
    // The height of the cells, from the first one made (0 when the block gives no cell).
    double productHeight();
    // The reuse identifier of the cells, from the first one made ("" when it has none).
    const std::string& productReuseID();

    static std::shared_ptr<QXLinkMenuCellCreator> sharedCreatorForKey(const std::string& key, Block block);
    // Menu-item and banner cells from the framework interface file "QXMenu".
    static std::shared_ptr<QXLinkMenuCellCreator> defaultMenuItemCellCreator();
    static std::shared_ptr<QXLinkMenuCellCreator> defaultBannerCellCreator();

private:
    explicit QXLinkMenuCellCreator(Block block) : block_(std::move(block)) {}

    Block block_;
    double productHeight_ = -1;
    std::optional<std::string> productReuseID_;
};
