#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/account/PopupPickerViewController.h"
#include "app/screenbase/CustomViewController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

// The support ticket form of one e-mail support contact: a category and a topic chosen with two selector
// buttons and a pop-up picker, the sender's name, e-mail address and phone number, and a message. A complete
// form fills the ticket template and hands it to the data layer, which posts it; the outcome is a toast (sent)
// or the alert queue (failure). An object of the support contacts screen's interface file, pushed again on
// every visit: what was typed and chosen stays until a contact with other topics is opened. Its own interface
// file "SupportMailViewController" has a scroll view as root, whose delegate is the form.
class SupportMailViewController : public CustomViewController,
                                  public platform::TextFieldDelegate,
                                  public platform::TextViewDelegate,
                                  public PopupPickerViewDelegate {
public:
    static constexpr const char* kNibName = "SupportMailViewController";
    static constexpr double kToastSeconds = 6;
    static constexpr double kToastInset = 24;
    static constexpr double kBottomMargin = 20;

    static std::shared_ptr<SupportMailViewController> create();
    SupportMailViewController();
    ~SupportMailViewController() override;

    const std::string& emailAddress() const { return emailAddress_; }
    void setEmailAddress(std::string address) { emailAddress_ = std::move(address); }
    const platform::Value& supportAreas() const { return supportAreas_; }
    // A different topic list rebuilds the titles and puts both selectors back to their prompts.
    void setSupportAreas(platform::Value topics);
    const std::vector<std::string>& supportAreasTitles() const { return supportAreasTitles_; }
    const std::vector<std::vector<std::string>>& supportSubAreas() const { return supportSubAreas_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void supportAreaComboButtonClicked();
    void supportSubAreaComboButtonClicked();
    void submitButtonAction();

    void itemSelected(const std::string& item) override;
    void doneClicked() override;

    // The data layer's answer to the ticket.
    void complete(const platform::Value& result);

    void keyboardWasShown(const platform::Notification& notification);
    void keyboardWasHidden(const platform::Notification& notification);
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;
    void scrollToActiveTextBox();

    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textViewDidBeginEditing(platform::TextView& textView) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    bool shouldChangeTextInRange(platform::TextView& textView, size_t location, size_t length,
                                 const std::string& replacement) override;

    // Outlets.
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::TextField> nameTextField() const { return nameTextField_; }
    std::shared_ptr<platform::TextField> emailTextField() const { return emailTextField_; }
    std::shared_ptr<platform::TextField> phoneTextField() const { return phoneTextField_; }
    std::shared_ptr<platform::TextView> messageTextView() const { return messageTextView_; }
    std::shared_ptr<platform::Button> supportAreaComboButton() const { return supportAreaComboButton_; }
    std::shared_ptr<platform::Button> supportSubAreaComboButton() const { return supportSubAreaComboButton_; }
    std::shared_ptr<platform::Button> submitButton() const { return submitButton_; }
    std::shared_ptr<PopupPickerViewController> pickerView() const { return pickerView_; }
    std::shared_ptr<platform::ActionSheet> pickerActionSheet() const { return pickerActionSheet_; }
    bool keyboardShown() const { return keyboardShown_; }

private:
    std::shared_ptr<platform::ScrollView> scrollView() const;
    void buildTitleLists();
    void resetSelectors();
    void showPicker(const std::shared_ptr<platform::Button>& combo, std::vector<std::string> items);
    void showToast(const std::string& key, double targetY, bool atSubmitButton);
    void resignActiveTextBox();
    void restoreContentSize();
    // The value sent for a topic or sub-topic: its "Title" for the brands that want texts, else its "ID".
    static std::string ticketValue(const platform::Value& entry);

    std::shared_ptr<platform::Label> titleLabel_, nameLabel_, emailLabel_, contactPhoneLabel_, messageLabel_;
    std::shared_ptr<platform::TextField> nameTextField_, emailTextField_, phoneTextField_;
    std::shared_ptr<platform::TextView> messageTextView_;
    std::shared_ptr<platform::Button> supportAreaComboButton_, supportSubAreaComboButton_, submitButton_;
    std::shared_ptr<PopupPickerViewController> pickerView_;
    std::shared_ptr<platform::ActionSheet> pickerActionSheet_;

    std::string emailAddress_;
    platform::Value supportAreas_ = platform::Value::array();
    std::vector<std::string> supportAreasTitles_;
    std::vector<std::vector<std::string>> supportSubAreas_;
    std::weak_ptr<platform::Button> activeCombo_;
    std::weak_ptr<platform::View> activeTextBox_;
    bool keyboardShown_ = false;
    bool ticketUnderWay_ = false;  // the ticket sent awaits its answer
};
