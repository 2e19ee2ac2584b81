/*
 * Wraps a function that makes cells and measures its product lazily, keeping the answers. Shared
 * creators sit in one process-wide table.
 */
#include "framework/navigation/QXLinkMenuCellCreator.h"

#include <map>

#include "framework/ui/QXBannerMenuItemCell.h"
#include "framework/ui/QXMenuItemCell.h"
#include "framework/ui/UIView_QXLoading.h"
#include "platform/foundation/SharedInstance.h"

namespace {

using CreatorTable = std::map<std::string, std::shared_ptr<QXLinkMenuCellCreator>>;

std::shared_ptr<CreatorTable> sharedCreators() {
    static platform::SharedInstance<CreatorTable> table;
    return table.get([] { return std::make_shared<CreatorTable>(); });
}

}  // namespace

std::shared_ptr<QXLinkMenuCellCreator> QXLinkMenuCellCreator::create(Block block) {
    return std::shared_ptr<QXLinkMenuCellCreator>(new QXLinkMenuCellCreator(std::move(block)));
}

// Calling an empty std::function would throw, so a creator without a block gives no cell instead.
std::shared_ptr<platform::TableViewCell> QXLinkMenuCellCreator::create() const { return block_ ? block_() : nullptr; }

double QXLinkMenuCellCreator::productHeight() {
    // Negative means not measured yet. If the first cell is 44 high, 44 is stored and later calls
    // make no cell; a missing cell stores 0 and is not retried.
    if (productHeight_ < 0) {
        auto cell = create();
        productHeight_ = cell ? cell->frame().height() : 0;
    }
    return productHeight_;
}

const std::string& QXLinkMenuCellCreator::productReuseID() {
    // Measured apart from the height, so asking for both makes two cells.
    if (!productReuseID_) {
        auto cell = create();
        productReuseID_ = cell ? cell->reuseIdentifier() : std::string();
    }
    return *productReuseID_;
}

std::shared_ptr<QXLinkMenuCellCreator> QXLinkMenuCellCreator::sharedCreatorForKey(const std::string& key, Block block) {
    auto table = sharedCreators();
    // A new key inserts a null pointer, filled through this reference. For a known key the first
    // creator stays and the block passed now is ignored.
    auto& creator = (*table)[key];
    if (!creator) creator = create(std::move(block));
    return creator;
}

std::shared_ptr<QXLinkMenuCellCreator> QXLinkMenuCellCreator::defaultMenuItemCellCreator() {
    return sharedCreatorForKey(kDefaultMenuItemKey, []() -> std::shared_ptr<platform::TableViewCell> {
        return UIView_QXLoading::loadFromDefaultNibWithOwner<QXMenuItemCell>(nullptr);
    });
}

std::shared_ptr<QXLinkMenuCellCreator> QXLinkMenuCellCreator::defaultBannerCellCreator() {
    return sharedCreatorForKey(kDefaultBannerKey, []() -> std::shared_ptr<platform::TableViewCell> {
        return UIView_QXLoading::loadFromDefaultNibWithOwner<QXBannerMenuItemCell>(nullptr);
    });
}
