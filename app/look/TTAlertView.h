#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace platform {
class Window;
}

class TTAlertView;

// What an alert reports; every operation is optional.
class TTAlertViewDelegate {
public:
    virtual ~TTAlertViewDelegate() = default;
    // A button was tapped (not called when the alert has a button action handler).
    virtual void clickedButtonAtIndex(TTAlertView&, int buttonIndex) {}
    // The alert is on the window and its fade-in is about to start / has finished.
    virtual void willPresentAlertView(TTAlertView&) {}
    virtual void didPresentAlertView(TTAlertView&) {}
    // The fade-out is about to start / the alert has left the window.
    virtual void willDismissWithButtonIndex(TTAlertView&, int buttonIndex) {}
    virtual void didDismissWithButtonIndex(TTAlertView&, int buttonIndex) {}
};

// The application's own modal alert: a dimmed backdrop over the whole key window and a rounded panel with a
// one-line title, a message that scrolls when it is too tall, and the buttons (one or two in a row, three
// or more stacked from the bottom up). The panel pops in while the alert fades in over 0.25 s; a tap on a
// button reports its index and fades the alert out.
//
// Button indices: the cancel button is 0 when there is one; the other titles follow in order; buttons
// added later come after them. A button tapped while the alert is already fading out is ignored, so each
// showing reports one dismissal.
class TTAlertView : public platform::View {
public:
    static constexpr double kFadeDuration = 0.25;
    static constexpr double kPopupDuration = 0.4;
    static constexpr double kButtonHeight = 44;
    static constexpr const char* kPopupAnimationKey = "popup";

    using ButtonActionHandler = std::function<void(int buttonIndex)>;

    static std::shared_ptr<TTAlertView> create(const std::string& title, const std::string& message,
                                               std::weak_ptr<TTAlertViewDelegate> delegate,
                                               std::optional<std::string> cancelButtonTitle,
                                               std::vector<std::string> otherButtonTitles = {});
    TTAlertView(const std::string& title, const std::string& message, std::weak_ptr<TTAlertViewDelegate> delegate,
                std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);

    // Presentation.
    void show();
    // Fades out (whatever `animated` says) and reports the index to the dismissal callbacks.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    // Lays the alert out to fill `window` (a missing window counts as zero bounds).
    void layoutInWindow(const platform::Window* window);
    void layoutSubviews() override;
    bool isVisible() const { return visible_; }
    // Escape: the cancel button, as a tap on it would (an alert without one stays up).
    bool accessibilityPerformEscape() override;

    // Content and reporting.
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::string& message() const { return message_; }
    void setMessage(const std::string& message);
    std::shared_ptr<TTAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TTAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const ButtonActionHandler& buttonActionHandler() const { return buttonActionHandler_; }
    void setButtonActionHandler(ButtonActionHandler handler) { buttonActionHandler_ = std::move(handler); }
    const std::optional<std::string>& cancelButtonTitle() const { return cancelButtonTitle_; }
    const std::vector<std::string>& otherButtonTitles() const { return otherButtonTitles_; }
    int cancelButtonIndex() const { return cancelButtonIndex_; }
    int firstOtherButtonIndex() const { return firstOtherButtonIndex_; }

    // Buttons.
    void addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    // None outside the buttons.
    std::shared_ptr<platform::Button> buttonAtIndex(int index) const;
    // The cancel title at the cancel index, the other titles from the first other index on; none otherwise.
    std::optional<std::string> buttonTitleAtIndex(int index) const;
    const std::vector<std::shared_ptr<platform::Button>>& buttons() const { return buttons_; }
    // A background image (or image) with a size of its own for the button; a bad index changes nothing.
    void setButtonBackgroundImage(std::shared_ptr<platform::Image> image, unsigned state, platform::Size size,
                                  int index);
    void setButtonImage(std::shared_ptr<platform::Image> image, unsigned state, platform::Size size, int index);
    // A background image, dropping the button's own size.
    void setButtonBackgroundImage(std::shared_ptr<platform::Image> image, unsigned state, int index);
    const std::map<int, platform::Size>& buttonSizes() const { return buttonSizes_; }
    bool usingCustomButtonSizes() const { return usingCustomButtonSizes_; }

    // Images of the backdrop and the panel.
    std::shared_ptr<platform::Image> backgroundImage() const { return backgroundView_->image(); }
    void setBackgroundImage(std::shared_ptr<platform::Image> image) { backgroundView_->setImage(std::move(image)); }
    std::shared_ptr<platform::Image> containerImage() const { return containerView_->image(); }
    void setContainerImage(std::shared_ptr<platform::Image> image) { containerView_->setImage(std::move(image)); }

    // Views.
    std::shared_ptr<platform::ImageView> backgroundView() const { return backgroundView_; }
    std::shared_ptr<platform::ImageView> containerView() const { return containerView_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::ScrollView> messageScrollView() const { return messageScrollView_; }
    std::shared_ptr<platform::Label> messageLabel() const { return messageLabel_; }
    std::shared_ptr<platform::View> horisontalDividerView() const { return horisontalDividerView_; }
    std::shared_ptr<platform::View> verticalDividerView() const { return verticalDividerView_; }

    // Layout settings.
    platform::EdgeInsets contentInsets() const { return contentInsets_; }
    void setContentInsets(platform::EdgeInsets insets) { contentInsets_ = insets; }
    platform::EdgeInsets buttonInsets() const { return buttonInsets_; }
    void setButtonInsets(platform::EdgeInsets insets) { buttonInsets_ = insets; }
    double containerLeftInset() const { return containerLeftInset_; }
    void setContainerLeftInset(double inset) { containerLeftInset_ = inset; }
    double containerRightInset() const { return containerRightInset_; }
    void setContainerRightInset(double inset) { containerRightInset_ = inset; }
    double containerMinVerticalInset() const { return containerMinVerticalInset_; }
    void setContainerMinVerticalInset(double inset) { containerMinVerticalInset_ = inset; }
    double containerVerticalOffset() const { return containerVerticalOffset_; }
    void setContainerVerticalOffset(double offset) { containerVerticalOffset_ = offset; }
    double contentTitleMessageSpacer() const { return contentTitleMessageSpacer_; }
    void setContentTitleMessageSpacer(double spacer) { contentTitleMessageSpacer_ = spacer; }
    double buttonVerticalSpacerFirst() const { return buttonVerticalSpacerFirst_; }
    void setButtonVerticalSpacerFirst(double spacer) { buttonVerticalSpacerFirst_ = spacer; }
    double buttonVerticalSpacer() const { return buttonVerticalSpacer_; }
    void setButtonVerticalSpacer(double spacer) { buttonVerticalSpacer_ = spacer; }
    double buttonHorizontalSpacer() const { return buttonHorizontalSpacer_; }
    void setButtonHorizontalSpacer(double spacer) { buttonHorizontalSpacer_ = spacer; }

private:
    std::shared_ptr<platform::Button> makeButton(const std::string& title);
    void buttonTapped(const platform::Button& button);
    void report(int buttonIndex);
    void registerButtonSize(int index, platform::Size size);
    double buttonBlockHeight() const;
    platform::Size buttonSize(int index, double defaultWidth, double defaultHeight) const;
    void layOutButtons(double top, double rowWidth, double blockHeight);
    void relayoutIfVisible();

    std::string title_, message_;
    std::weak_ptr<TTAlertViewDelegate> delegate_;
    ButtonActionHandler buttonActionHandler_;
    std::optional<std::string> cancelButtonTitle_;
    std::vector<std::string> otherButtonTitles_;
    bool visible_ = false;
    bool dismissing_ = false;
    int cancelButtonIndex_ = -1;
    int firstOtherButtonIndex_ = -1;

    std::shared_ptr<platform::ImageView> backgroundView_;
    std::shared_ptr<platform::ImageView> containerView_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::ScrollView> messageScrollView_;
    std::shared_ptr<platform::Label> messageLabel_;
    std::shared_ptr<platform::View> horisontalDividerView_;
    std::shared_ptr<platform::View> verticalDividerView_;
    std::vector<std::shared_ptr<platform::Button>> buttons_;

    std::map<int, platform::Size> buttonSizes_;
    bool usingCustomButtonSizes_ = false;

    platform::EdgeInsets contentInsets_{14, 10, 4, 10};
    platform::EdgeInsets buttonInsets_{15, 5, 0, 5};
    double containerLeftInset_ = 20;
    double containerRightInset_ = 20;
    double containerMinVerticalInset_ = 60;
    double containerVerticalOffset_ = 0;
    double contentTitleMessageSpacer_ = 8;
    double buttonVerticalSpacerFirst_ = 10;
    double buttonVerticalSpacer_ = 4;
    double buttonHorizontalSpacer_ = 8;
};
