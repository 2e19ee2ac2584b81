/*
 * Holds what a bar displays for one controller and reports changes through a single handler. The
 * setters here store the new value and then call notifyChanged, while bar button items get a
 * forwarding handler, so a change inside a button reaches the same place. Replacing buttons
 * therefore has to wire up the new ones before the change is announced.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<NavigationItem> NavigationItem::create(const std::string& title) {
    auto item = std::make_shared<NavigationItem>();
    item->title_ = title;
    return item;
}

void NavigationItem::notifyChanged() {
    if (changed_) {
        // The copy keeps the callable alive while it runs, even if the handler installs another
        // one on this item.
        auto handler = changed_;
        handler();
    }
}

void NavigationItem::setChangeHandler(std::function<void()> handler) {
    changed_ = std::move(handler);
    // The buttons are owned by this item and hold the forwarder, so a strong reference here would
    // form a cycle. Once the item is gone, the forwarder does nothing.
    std::weak_ptr<Object> weak = weak_from_this();
    auto forward = [weak] {
        if (auto me = weak.lock()) static_cast<NavigationItem*>(me.get())->notifyChanged();
    };
    for (auto& i : left_) i->setChangeHandler(forward);
    for (auto& i : right_) i->setChangeHandler(forward);
    if (back_) back_->setChangeHandler(forward);
}

void NavigationItem::setTitle(std::string title) {
    title_ = std::move(title);
    notifyChanged();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    titleView_ = std::move(view);
    notifyChanged();
}

std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const {
    return left_.empty() ? nullptr : left_.front();
}
std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const {
    return right_.empty() ? nullptr : right_.front();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated) {
    std::vector<std::shared_ptr<BarButtonItem>> items;
    // A null item gives an empty list, which clears the left side.
    if (item) items.push_back(std::move(item));
    setLeftBarButtonItems(std::move(items), animated);
}

void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    left_ = std::move(items);
    // Passes the current handler back in so that the new buttons get the forwarder too; changed_
    // itself ends up the same.
    setChangeHandler(changed_);
    notifyChanged();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated) {
    std::vector<std::shared_ptr<BarButtonItem>> items;
    if (item) items.push_back(std::move(item));
    setRightBarButtonItems(std::move(items), animated);
}

void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    right_ = std::move(items);
    setChangeHandler(changed_);
    notifyChanged();
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    back_ = std::move(item);
    setChangeHandler(changed_);
    notifyChanged();
}

void NavigationItem::setHidesBackButton(bool hides, bool) {
    hidesBackButton_ = hides;
    notifyChanged();
}

}  // namespace platform
