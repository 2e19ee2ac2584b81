/*
 * Holds what a bar needs to show one item, and a way to hear about later changes. The static
 * factories produce shared items, a bar installs a change handler, and the setters for title,
 * image, custom view and enabled state report through it. Presses travel separately, through the
 * target and action list. Style, tint, width, tag and per-state settings are only stored, so a bar
 * sees a change to them when it next reads the item.
 */
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"
#include "platform/ui/InterfaceObject.h"
#include "platform/ui/TargetAction.h"
#include "platform/ui/TextAttributes.h"

namespace platform {

// A forward declaration is enough, as View is only handled through shared_ptr here.
class View;

enum class BarButtonItemStyle { Plain, Bordered, Done };
enum class BarButtonSystemItem {
    Done,
    Cancel,
    Edit,
    Save,
    Add,
    FlexibleSpace,
    FixedSpace,
    Compose,
    Reply,
    Action,
    Organize,
    Bookmarks,
    Search,
    Refresh,
    Stop,
    Camera,
    Trash,
    Play,
    Pause,
    Rewind,
    FastForward,
    Undo,
    Redo
};

// An item of a navigation bar: a title or image with a target and action, or a custom view. Appearance
// settings for this class apply when an item is created.
class BarButtonItem : public Object, public InterfaceObject {
public:
    using Action = std::function<void(BarButtonItem&)>;

    static std::shared_ptr<BarButtonItem> create(const std::string& title,
                                                 BarButtonItemStyle style = BarButtonItemStyle::Plain,
                                                 std::weak_ptr<void> target = {}, Action action = {});
    static std::shared_ptr<BarButtonItem> createWithImage(std::shared_ptr<Image> image, BarButtonItemStyle style,
                                                          std::weak_ptr<void> target = {}, Action action = {});
    static std::shared_ptr<BarButtonItem> createWithCustomView(std::shared_ptr<View> view);
    static std::shared_ptr<BarButtonItem> createWithSystemItem(BarButtonSystemItem item,
                                                               std::weak_ptr<void> target = {}, Action action = {});
    // Public so that make_shared can construct it; an item built directly gets no appearance
    // settings, unlike one from the factories.
    BarButtonItem() = default;

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    std::shared_ptr<Image> image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style) { style_ = style; }
    std::optional<BarButtonSystemItem> systemItem() const { return systemItem_; }
    std::shared_ptr<View> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    std::optional<Color> tintColor() const { return tintColor_; }
    // Passing nullopt removes the item's own tint.
    void setTintColor(std::optional<Color> color) { tintColor_ = color; }
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setTitleTextAttributes(TextAttributes attributes, unsigned state);
    std::optional<TextAttributes> titleTextAttributesForState(unsigned state) const;
    void setBackButtonBackgroundImage(std::shared_ptr<Image> image, unsigned state, BarMetrics metrics);
    std::shared_ptr<Image> backButtonBackgroundImage(unsigned state, BarMetrics metrics) const;

    // Replaces the earlier target and action. The weak_ptr does not extend the target's life, but
    // a shared_ptr captured in the action would.
    void setAction(std::weak_ptr<void> target, Action action);
    bool hasAction() const { return actions_.size() > 0; }
    // A tap on the item (what the navigation bar's button does): runs the action when enabled.
    void press();

    // Told of every change by the bar that shows the item.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    // The check matters because calling an empty std::function throws, and an item outside a bar
    // may have no handler.
    void notifyChanged() {
        if (changed_) changed_();
    }

    std::string title_;
    std::shared_ptr<Image> image_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    // Set only by createWithSystemItem; empty for items made from a title, image or view.
    std::optional<BarButtonSystemItem> systemItem_;
    std::shared_ptr<View> customView_;
    bool enabled_ = true;
    std::optional<Color> tintColor_;
    double width_ = 0;
    int tag_ = 0;
    std::map<unsigned, TextAttributes> titleTextAttributes_;
    // Keyed by the exact pair of state and metrics, so an image stored for one metrics value is
    // not found under another.
    std::map<std::pair<unsigned, BarMetrics>, std::shared_ptr<Image>> backButtonImages_;
    TargetActionList<BarButtonItem> actions_;
    // One slot: a new handler replaces the earlier one, so an item reports to one listener at a
    // time.
    std::function<void()> changed_;
};

}  // namespace platform
