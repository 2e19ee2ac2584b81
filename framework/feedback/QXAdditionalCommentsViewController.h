#pragma once
#include <memory>

#include "framework/feedback/QXIssueStepViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

// The comments step of a report: a free text. What the user types goes into the report as it is typed
// (trailing line breaks left out); a return closes the keyboard. A new step shows an empty text and leaves
// earlier comments alone until the user types.
class QXAdditionalCommentsViewController : public QXIssueStepViewController, public platform::TextViewDelegate {
public:
    static constexpr const char* kClassName = "QXAdditionalCommentsViewController";
    static constexpr const char* kNextClassName = "QXFeedbackSummaryViewController";

    static std::shared_ptr<QXAdditionalCommentsViewController> create();
    QXAdditionalCommentsViewController();

    std::shared_ptr<platform::Label> commentsHeadingLabel() const { return commentsHeadingLabel_; }
    std::shared_ptr<platform::TextView> commentsTextView() const { return commentsTextView_; }
    std::shared_ptr<platform::Button> proceedButton() const { return proceedButton_; }

    void viewDidLoad() override;
    void proceedButtonTapped();

    bool shouldChangeTextInRange(platform::TextView&, size_t location, size_t length,
                                 const std::string& replacement) override;
    void textViewDidChange(platform::TextView&) override;

private:
    void takeComments(const std::string& text);

    std::shared_ptr<platform::Label> commentsHeadingLabel_;
    std::shared_ptr<platform::TextView> commentsTextView_;
    std::shared_ptr<platform::Button> proceedButton_;
};
