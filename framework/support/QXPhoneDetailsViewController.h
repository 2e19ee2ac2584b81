#pragma once
#include <memory>
#include <optional>
#include <string>

#include "framework/ui/QXBaseViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

// One support line: its two numbers (at home, from abroad) as call buttons and its description.
class QXPhoneDetailsViewController : public QXBaseViewController {
public:
    static constexpr const char* kButtonImage = "general.png";
    static constexpr const char* kButtonActiveImage = "general-active.png";

    static std::shared_ptr<QXPhoneDetailsViewController> create(std::string title, std::string phoneNumber1,
                                                                std::string phoneNumber2, std::string descriptionText);
    QXPhoneDetailsViewController();
    ~QXPhoneDetailsViewController() override;

    const std::string& phoneNumber1() const { return phoneNumber1_; }
    const std::string& phoneNumber2() const { return phoneNumber2_; }
    const std::string& descriptionText() const { return descriptionText_; }
    std::shared_ptr<platform::Button> phoneCall1Button() const { return phoneCall1Button_; }
    std::shared_ptr<platform::Button> phoneCall2Button() const { return phoneCall2Button_; }
    std::shared_ptr<platform::TextView> descriptionTextView() const { return descriptionTextView_; }
    std::shared_ptr<platform::Label> callFromSwedenLabel() const { return callFromSwedenLabel_; }
    std::shared_ptr<platform::Label> callFromAbroadLabel() const { return callFromAbroadLabel_; }

    void viewDidLoad() override;
    void viewDidUnload() override;

    // Dials the button's title; an empty title, or one that is not a phone number, does nothing.
    void phoneCall(platform::Button& button);
    void loadImages();
    void preferredContentSizeChanged();

    // The address that dials `number`: visual separators (blanks, hyphens, dots, parentheses) are dropped;
    // none when the number is empty or holds anything but digits, "*" and a leading "+".
    static std::optional<std::string> callAddressForNumber(const std::string& number);

private:
    std::string phoneNumber1_;
    std::string phoneNumber2_;
    std::string descriptionText_;
    std::shared_ptr<platform::Button> phoneCall1Button_;
    std::shared_ptr<platform::Button> phoneCall2Button_;
    std::shared_ptr<platform::TextView> descriptionTextView_;
    std::shared_ptr<platform::Label> callFromSwedenLabel_;
    std::shared_ptr<platform::Label> callFromAbroadLabel_;
};
