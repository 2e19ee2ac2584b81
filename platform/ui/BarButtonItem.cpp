/*
 * Builds bar items and passes on their changes and presses. Each factory starts from an item that
 * already carries the appearance settings, then writes its arguments straight into the fields. The
 * setters for title, image, custom view and enabled state call the change handler after storing,
 * so the handler reads the new value; per-state attributes and back button images are stored
 * without a call. A press goes to the action list if the item is enabled.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/Appearance.h"
#include "platform/ui/View.h"

namespace platform {

namespace {
// Appearance goes on before the factories fill in their arguments, so an explicit title or style
// replaces what the appearance set.
std::shared_ptr<BarButtonItem> made() {
    auto item = std::make_shared<BarButtonItem>();
    Appearance::shared()->applyTo(*item);
    return item;
}

const char* systemTitle(BarButtonSystemItem item) {
    switch (item) {
        case BarButtonSystemItem::Done: return "Done";
        case BarButtonSystemItem::Cancel: return "Cancel";
        case BarButtonSystemItem::Edit: return "Edit";
        case BarButtonSystemItem::Save: return "Save";
        case BarButtonSystemItem::Add: return "+";
        // Items with no text here, such as FlexibleSpace or Trash, get an empty title and are told
        // apart by systemItem_.
        default: return "";
    }
}
}  // namespace

std::shared_ptr<BarButtonItem> BarButtonItem::create(const std::string& title, BarButtonItemStyle style,
                                                     std::weak_ptr<void> target, Action action) {
    auto item = made();
    item->title_ = title;
    item->style_ = style;
    item->setAction(std::move(target), std::move(action));
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::createWithImage(std::shared_ptr<Image> image, BarButtonItemStyle style,
                                                              std::weak_ptr<void> target, Action action) {
    auto item = made();
    item->image_ = std::move(image);
    item->style_ = style;
    item->setAction(std::move(target), std::move(action));
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::createWithCustomView(std::shared_ptr<View> view) {
    auto item = made();
    item->customView_ = std::move(view);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::createWithSystemItem(BarButtonSystemItem system,
                                                                   std::weak_ptr<void> target, Action action) {
    auto item = made();
    item->systemItem_ = system;
    item->title_ = systemTitle(system);
    if (system == BarButtonSystemItem::Done) item->style_ = BarButtonItemStyle::Done;
    item->setAction(std::move(target), std::move(action));
    return item;
}

void BarButtonItem::setTitle(std::string title) {
    title_ = std::move(title);
    notifyChanged();
}

void BarButtonItem::setImage(std::shared_ptr<Image> image) {
    image_ = std::move(image);
    notifyChanged();
}

void BarButtonItem::setCustomView(std::shared_ptr<View> view) {
    customView_ = std::move(view);
    notifyChanged();
}

void BarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    notifyChanged();
}

void BarButtonItem::setTitleTextAttributes(TextAttributes attributes, unsigned state) {
    titleTextAttributes_[state] = std::move(attributes);
}

std::optional<TextAttributes> BarButtonItem::titleTextAttributesForState(unsigned state) const {
    auto it = titleTextAttributes_.find(state);
    // Only an exact state matches; there is no fallback to another state, so the caller decides
    // what to use instead.
    if (it == titleTextAttributes_.end()) return std::nullopt;
    return it->second;
}

void BarButtonItem::setBackButtonBackgroundImage(std::shared_ptr<Image> image, unsigned state, BarMetrics metrics) {
    backButtonImages_[{state, metrics}] = std::move(image);
}

std::shared_ptr<Image> BarButtonItem::backButtonBackgroundImage(unsigned state, BarMetrics metrics) const {
    auto it = backButtonImages_.find({state, metrics});
    return it == backButtonImages_.end() ? nullptr : it->second;
}

void BarButtonItem::setAction(std::weak_ptr<void> target, Action action) {
    // Emptying the list first makes this a replacement: a second call drops the earlier target and
    // action.
    actions_ = {};
    actions_.add(std::move(target), std::move(action));
}

void BarButtonItem::press() {
    if (!enabled_) return;
    // Holds a reference during the send, so an action that releases the last outside one does not
    // destroy the item while its list is still running.
    auto keep = self<BarButtonItem>();
    actions_.send(*this);
}

}  // namespace platform
