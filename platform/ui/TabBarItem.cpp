/*
 * Builds tab-bar items and looks up their title attributes by state.
 */
#include "platform/ui/TabBarItem.h"

#include "platform/ui/Appearance.h"

namespace platform {

std::shared_ptr<TabBarItem> TabBarItem::create(const std::string& title, std::shared_ptr<Image> image, int tag) {
    auto item = std::make_shared<TabBarItem>();
    item->title_ = title;
    item->image_ = std::move(image);
    item->tag_ = tag;
    // Comes after the arguments are stored, so appearance settings are applied to a filled-in
    // item.
    Appearance::shared()->applyTo(*item);
    return item;
}

std::optional<TextAttributes> TabBarItem::titleTextAttributesForState(unsigned state) const {
    auto it = attributes_.find(state);
    // An exact match on the state; no other state's attributes stand in.
    if (it == attributes_.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform
