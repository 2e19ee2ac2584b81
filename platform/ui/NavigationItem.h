/*
 * Describes one controller's share of a navigation bar as plain stored values plus one change
 * handler. The owner fills in titles and buttons, and the bar showing the item installs the
 * handler and reads the values back when it is called.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/ui/BarButtonItem.h"

namespace platform {

class View;

// What a navigation bar shows for one controller: title or title view, bar button items, the back item
// that the next controller's back button uses.
class NavigationItem : public Object {
public:
    static std::shared_ptr<NavigationItem> create(const std::string& title = "");

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    std::shared_ptr<View> titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view);
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string prompt) { prompt_ = std::move(prompt); }

    // The first of the left items, or null when there are none; setting a single item replaces the
    // whole list.
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    // Refers to the item's own list, so copy it before calling a setter if the old buttons are
    // still needed.
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    std::shared_ptr<BarButtonItem> backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides, bool animated = false);

    // Told of every change by the bar that shows the item.
    void setChangeHandler(std::function<void()> handler);

private:
    void notifyChanged();

    std::string title_;
    std::shared_ptr<View> titleView_;
    std::string prompt_;
    // Each button in these lists carries a handler that leads back to this item, so new contents
    // have to go through setChangeHandler again.
    std::vector<std::shared_ptr<BarButtonItem>> left_, right_;
    std::shared_ptr<BarButtonItem> back_;
    bool hidesBackButton_ = false;
    // Empty until a handler is set, and then changes go unreported. There is room for one handler,
    // so a later one replaces the earlier.
    std::function<void()> changed_;
};

}  // namespace platform
