/*
 * Declares a form screen that shares ownership of its views and keeps the form's state beside
 * them: the topic strings, the star buttons, the rating and a keyboard flag. The view pointers
 * start null, so the accessors answer null until the outlets have been filled from the interface
 * file. The screen is a text field delegate and an action sheet delegate at once, so the return
 * key and the sheet's choice both come back to it as calls.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/navigation/QXBaseFrontViewController.h"
#include "framework/ui/QXIndependentCell.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

namespace platform {
// Naming the type is enough here because the header uses it by reference; code that reads a
// notification needs the full definition.
struct Notification;
}

// The app-feedback form: a topic from the configuration's list, one to five stars and a message, sent only as
// the framework's analytics event "App Feedback". Nothing is stored.
class QXSupportFeedbackViewController : public QXBaseFrontViewController,
                                        public platform::TextFieldDelegate,
                                        public platform::ActionSheetDelegate {
public:
    static constexpr const char* kClassName = "QXSupportFeedbackViewController";
    static constexpr const char* kEventName = "App Feedback";
    // The one topic when the configuration offers none.
    static constexpr const char* kNoTopic = " - ";
    static constexpr double kToastSeconds = 6.0;
    static constexpr double kKeyboardShiftDuration = 0.25;

    // Made with the default interface file.
    static std::shared_ptr<QXSupportFeedbackViewController> create();
    QXSupportFeedbackViewController();
    ~QXSupportFeedbackViewController() override;

    // The view accessors hand out a further shared owner, so a caller that stores the result keeps
    // that view alive beyond the screen's own use of it. Test the result for null before the view
    // has loaded.
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
    std::shared_ptr<platform::Label> headerLabel() const { return headerLabel_; }
    std::shared_ptr<platform::Label> selectCategoryLabel() const { return selectCategoryLabel_; }
    // The form's interface file connects the name "topicLabel" to the small arrow at the right end
    // of the topic row; the text inside the row is connected as "topicCellLabel".
    std::shared_ptr<platform::Label> topicLabel() const { return topicLabel_; }
    std::shared_ptr<platform::Label> ratingLabel() const { return ratingLabel_; }
    std::shared_ptr<platform::Label> ratingTextLabel() const { return ratingTextLabel_; }
    std::shared_ptr<platform::Label> messageLabel() const { return messageLabel_; }
    std::shared_ptr<QXIndependentCell> topicCell() const { return topicCell_; }
    std::shared_ptr<platform::Label> topicCellLabel() const { return topicCellLabel_; }
    std::shared_ptr<platform::TextField> messageText() const { return messageText_; }
    std::shared_ptr<platform::Button> submitButton() const { return submitButton_; }

    // Both lists are answered by reference, not copied: the reference is good only as long as the
    // screen lives, and it shows later changes to the list.
    const std::vector<std::string>& topics() const { return topics_; }
    const std::vector<std::shared_ptr<platform::Button>>& ratingButtons() const { return ratingButtons_; }
    int rating() const { return rating_; }
    bool keyboardShown() const { return keyboardShown_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    void preferredContentSizeChanged();

    // Offers the topics in a sheet; a chosen one replaces the shown topic.
    void topicCellTap();
    void clickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex) override;
    // One handler serves all the stars, so it has to tell them apart by the button it is given;
    // the interface file stores the numbers 1 to 5 in the buttons' tags.
    void ratingButtonClicked(platform::Button& star);
    void submitClicked();
    bool textFieldShouldReturn(platform::TextField& field) override;
    void messageDone();
    void keyboardWasShown(const platform::Notification& notification);
    void keyboardWasHidden(const platform::Notification& notification);
    void loadImages();

    // The topics of a configuration's options text: the non-empty parts between ";" as they stand, or the
    // single kNoTopic when there are none.
    static std::vector<std::string> topicsFromOptions(const std::optional<std::string>& options);

private:
    void endMessageEditing();
    void showToast(bool success, const std::string& key);

    std::shared_ptr<platform::ScrollView> scrollView_;
    std::shared_ptr<platform::Label> headerLabel_;
    std::shared_ptr<platform::Label> selectCategoryLabel_;
    std::shared_ptr<platform::Label> topicLabel_;
    std::shared_ptr<platform::Label> ratingLabel_;
    std::shared_ptr<platform::Label> ratingTextLabel_;
    std::shared_ptr<platform::Label> messageLabel_;
    std::shared_ptr<QXIndependentCell> topicCell_;
    std::shared_ptr<platform::Label> topicCellLabel_;
    // One pointer for each star, because outlets are connected by name and the interface file uses
    // "ratingButton1" to "ratingButton5". A sixth star would need a member here as well as a
    // change to the builder's loop.
    std::shared_ptr<platform::Button> ratingButton1_, ratingButton2_, ratingButton3_, ratingButton4_, ratingButton5_;
    std::shared_ptr<platform::TextField> messageText_;
    std::shared_ptr<platform::Button> submitButton_;

    std::vector<std::string> topics_;
    std::vector<std::shared_ptr<platform::Button>> ratingButtons_;
    // Starts at 0, which lies below the one to five stars a user can give, so an untouched form
    // can be told from a rated one.
    int rating_ = 0;
    bool keyboardShown_ = false;
};
