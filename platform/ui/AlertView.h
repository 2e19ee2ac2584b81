#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class AlertView;
class Button;
class Label;
class TextField;
class Window;

// Alert delegate; every operation is optional.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView&, int buttonIndex) {}
    virtual void alertViewCancel(AlertView&) {}
    virtual void willPresentAlertView(AlertView&) {}
    virtual void didPresentAlertView(AlertView&) {}
    virtual void willDismissWithButtonIndex(AlertView&, int buttonIndex) {}
    virtual void didDismissWithButtonIndex(AlertView&, int buttonIndex) {}
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

// The platform's modal alert: title, message, a cancel button (index 0 when there is one) and other
// buttons after it in order. `show` puts it on screen (Application::visibleAlerts, newest last; several
// may be up at once). A tap on a button reports clickedButtonAtIndex, then willDismiss at once; the alert
// leaves the screen and didDismiss follows on the next turn of the run loop, as after the platform's
// dismiss animation. The alert is held by the application while on screen.
//
// On screen the alert is a view of the key window like any other, drawn by the renderer in every picture: it
// fills the window with a dimming backdrop and holds a rounded panel in the middle with the title, the message,
// the input fields of its style and its buttons (two side by side, else stacked). Shown before there is a key
// window, it goes into the window that becomes key; alerts stay above whatever else the window holds, the
// newest on top.
class AlertView : public View {
public:
    static constexpr double kPanelWidth = 270;
    static constexpr double kButtonHeight = 44;
    static constexpr double kPadding = 16;
    // What a dialog dims the window behind it with (an alert, an action sheet).
    static Color backdropColor();

    static std::shared_ptr<AlertView> create(const std::string& title, const std::string& message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles = {});
    AlertView();

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::string& message() const { return message_; }
    void setMessage(std::string message);
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return int(buttonTitles_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    // The index of the first button with that title, -1 when none.
    int indexOfButtonWithTitle(const std::string& title) const;
    int cancelButtonIndex() const { return cancelButtonIndex_; }
    void setCancelButtonIndex(int index) { cancelButtonIndex_ = index; }
    int firstOtherButtonIndex() const { return firstOtherButtonIndex_; }

    AlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(AlertViewStyle style);
    // The text fields of the input styles (0: login or plain, 1: password); none outside them.
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;

    bool isVisible() const { return visible_; }
    void show();
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    // A user's tap on a button (what the test driver does).
    void tapButtonAtIndex(int buttonIndex);

    // The views drawn: the panel and, by index, the buttons (made when the alert is shown).
    std::shared_ptr<View> panel() const { return panel_; }
    std::shared_ptr<Button> buttonAtIndex(int index) const;
    // Moves a shown alert into `window`, filling it (the application calls it when a window becomes key).
    void moveToWindow(const std::shared_ptr<Window>& window);

    void layoutSubviews() override;
    // Escape: the cancel button, when there is one; the alert stays modal either way.
    bool accessibilityPerformEscape() override;
    std::string displayedText() const override { return title_; }

private:
    std::string title_;
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttonTitles_;
    int cancelButtonIndex_ = -1;
    int firstOtherButtonIndex_ = -1;
    AlertViewStyle style_ = AlertViewStyle::Default;
    std::vector<std::shared_ptr<TextField>> textFields_;
    bool visible_ = false;

    void rebuildButtons();
    std::shared_ptr<View> panel_;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::vector<std::shared_ptr<View>> separators_;
};

}  // namespace platform
