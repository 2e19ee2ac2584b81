#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class ActionSheet;
class Button;
class Label;

// Action-sheet delegate; every operation is optional.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet&, int buttonIndex) {}
    virtual void actionSheetCancel(ActionSheet&) {}
    virtual void willPresentActionSheet(ActionSheet&) {}
    virtual void didPresentActionSheet(ActionSheet&) {}
    virtual void willDismissWithButtonIndex(ActionSheet&, int buttonIndex) {}
    virtual void didDismissWithButtonIndex(ActionSheet&, int buttonIndex) {}
};

// A sheet of buttons over the bottom of a view: the destructive button first (index 0 when there is one),
// the other buttons in order, the cancel button last. It is a view: `showInView` adds it to the view's window
// at the view's foot, over a dimming backdrop that takes the window's other touches (its buttons are subviews,
// so the driver taps them by title); other views may be added to it. Drawn as
// a light sheet with a line along its top, the title in grey above the buttons, a line between the buttons,
// the destructive title in red and the cancel title in bold.
class ActionSheet : public View {
public:
    static constexpr double buttonHeight = 44;
    static std::shared_ptr<ActionSheet> create(const std::string& title, std::weak_ptr<ActionSheetDelegate> delegate,
                                               std::optional<std::string> cancelButtonTitle,
                                               std::optional<std::string> destructiveButtonTitle,
                                               std::vector<std::string> otherButtonTitles = {});
    ActionSheet();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return int(buttonTitles_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelButtonIndex_; }
    void setCancelButtonIndex(int index) { cancelButtonIndex_ = index; }
    int destructiveButtonIndex() const { return destructiveButtonIndex_; }
    void setDestructiveButtonIndex(int index) { destructiveButtonIndex_ = index; }
    int firstOtherButtonIndex() const { return firstOtherButtonIndex_; }

    bool isVisible() const { return visible_; }
    void showInView(const std::shared_ptr<View>& view);
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    void tapButtonAtIndex(int buttonIndex);
    std::shared_ptr<Button> buttonAtIndex(int index) const;

    // Escape: the cancel button, or else the sheet goes without a choice.
    bool accessibilityPerformEscape() override;
    std::string displayedText() const override { return title_; }

private:
    void rebuildButtons();

    std::string title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<std::string> buttonTitles_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::vector<std::shared_ptr<View>> separators_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<View> backdrop_;  // while shown
    int cancelButtonIndex_ = -1;
    int destructiveButtonIndex_ = -1;
    int firstOtherButtonIndex_ = -1;
    bool visible_ = false;
};

}  // namespace platform
