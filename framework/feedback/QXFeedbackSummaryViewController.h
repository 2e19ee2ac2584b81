#pragma once
#include <memory>
#include <string>

#include "framework/feedback/QXIssueStepViewController.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

// The last step of a report: everything the report says, once more, and the button that sends it through
// the submission service. After a send the button stays disabled.
class QXFeedbackSummaryViewController : public QXIssueStepViewController {
public:
    static constexpr const char* kClassName = "QXFeedbackSummaryViewController";

    static std::shared_ptr<QXFeedbackSummaryViewController> create();
    QXFeedbackSummaryViewController();

    std::shared_ptr<platform::Label> summaryTitleLabel() const { return summaryTitleLabel_; }
    std::shared_ptr<platform::Label> issueTypeLabel() const { return issueTypeLabel_; }
    std::shared_ptr<platform::TextView> summaryTextArea() const { return summaryTextArea_; }
    std::shared_ptr<platform::Button> submitButton() const { return submitButton_; }

    void viewDidLoad() override;
    void displayIssueDetails();
    void submitButtonTapped();

    // Context and time, the address, the group with phone or company, then the comments; each part only
    // when the record has it.
    static std::string summaryText(const platform::ManagedObject& issue, const platform::DateFormatter& formatter);

private:
    std::shared_ptr<platform::DateFormatter> formatter_;
    std::shared_ptr<platform::Label> summaryTitleLabel_;
    std::shared_ptr<platform::Label> issueTypeLabel_;
    std::shared_ptr<platform::TextView> summaryTextArea_;
    std::shared_ptr<platform::Button> submitButton_;
};
