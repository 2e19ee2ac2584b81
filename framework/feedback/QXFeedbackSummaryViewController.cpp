/*
 * Shows the finished report as read-only text and hands it to the submission service. The builder
 * makes the controls and connects them to the outlets named in the constructor; viewDidLoad then
 * fills them from the record. The text itself is composed by a static function that needs only a
 * record and a formatter. Address layout and date style are borrowed from the submit screen, so
 * the two screens write them alike.
 */
#include "framework/feedback/QXFeedbackSummaryViewController.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/feedback/QXMarkTheSpotServerManager.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/InterfaceFile.h"

std::shared_ptr<QXFeedbackSummaryViewController> QXFeedbackSummaryViewController::create() {
    return std::make_shared<QXFeedbackSummaryViewController>();
}

QXFeedbackSummaryViewController::QXFeedbackSummaryViewController() {
    // These names have to match the ones the builder passes to connect, which is how its controls
    // reach the members.
    outlet("summaryTitleLabel", summaryTitleLabel_);
    outlet("issueTypeLabel", issueTypeLabel_);
    outlet("summaryTextArea", summaryTextArea_);
    outlet("submitButton", submitButton_);
}

namespace {

void buildQXFeedbackSummaryViewController(platform::InterfaceBuilder& file) {
    using platform::Rect;
    auto view = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    view->setBackgroundColor(platform::Color::whiteColor());  // the screen is opaque: the side menu lies behind it
    view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto title = file.make<platform::Label>(Rect::make(20, 10, 280, 44));
    title->setNumberOfLines(2);
    auto type = file.make<platform::Label>(Rect::make(20, 58, 280, 24));
    type->setFont(platform::Font::boldSystemFont(17));
    auto summary = file.make<platform::TextView>(Rect::make(20, 86, 280, 300));
    summary->setEditable(false);
    summary->setFont(platform::Font::systemFont(15));
    auto submit = file.make<platform::Button>(Rect::make(20, 446, 280, 44));
    for (auto& v : std::vector<std::shared_ptr<platform::View>>{title, type, summary, submit}) view->addSubview(v);
    if (auto owner = file.ownerAs<QXFeedbackSummaryViewController>()) {
        // The screen holds the button through its outlet, so the button gets only a weak reference
        // back; a strong one would form a cycle that keeps both alive.
        auto weak = owner->weakSelf<QXFeedbackSummaryViewController>();
        submit->addTarget(weak, &QXFeedbackSummaryViewController::submitButtonTapped,
                          platform::ControlEventTouchUpInside);
    }
    file.connect("view", view);
    file.connect("summaryTitleLabel", title);
    file.connect("issueTypeLabel", type);
    file.connect("summaryTextArea", summary);
    file.connect("submitButton", submit);
    file.addTopLevel(view);
}

}  // namespace

// Both constants are built during static initialization, so the class and its interface file
// become known under the same name without a call from elsewhere.
const platform::ClassRegistration<QXFeedbackSummaryViewController> qxFeedbackSummaryViewControllerRegistration(
    QXFeedbackSummaryViewController::kClassName);
const platform::InterfaceFileRegistration qxFeedbackSummaryViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, QXFeedbackSummaryViewController::kClassName, buildQXFeedbackSummaryViewController);

void QXFeedbackSummaryViewController::viewDidLoad() {
    QXIssueStepViewController::viewDidLoad();
    loadStep("quarvo_summary_title");
    if (summaryTitleLabel_) {
        summaryTitleLabel_->setText(text("quarvo_summary_info"));
        summaryTitleLabel_->setTextColor(QuarvoColors::varkoBarTintColor());
    }
    if (issueTypeLabel_) {
        issueTypeLabel_->setText(issue_ ? issue_->stringValue("issue_type").value_or("") : "");
        issueTypeLabel_->setTextColor(platform::Color::darkGray());
    }
    if (summaryTextArea_) summaryTextArea_->setTextColor(platform::Color::darkGray());
    if (submitButton_) submitButton_->setTitle(text("quarvo_send_feedback"));
    loadButtonImages(submitButton_.get());
    // The formatter has to exist before displayIssueDetails runs, because that method shows
    // nothing without one; true asks for the time of day after the date.
    formatter_ = QXFeedbackSubmitViewController::reportDateFormatter(true);
    displayIssueDetails();
}

std::string QXFeedbackSummaryViewController::summaryText(const platform::ManagedObject& issue,
                                                         const platform::DateFormatter& formatter) {
    auto time = issue.dateValue("time");
    // The line breaks are written even when a value is missing: a record with neither context nor
    // time starts with three bare newlines.
    std::string summary = issue.stringValue("context").value_or("") + "\n" +
                          (time ? formatter.stringFromDate(*time) : std::string()) + "\n\n";
    summary += QXFeedbackSubmitViewController::addressText(issue);
    // Each part brings its own leading newline, so a record with group "G" and company "C" but no
    // phone adds "\nG\nC" and leaves no gap for the phone.
    for (auto key : {"group", "phone", "company"})
        if (auto part = issue.stringValue(key)) summary += "\n" + *part;
    if (auto comments = issue.stringValue("comments")) summary += "\n\n" + *comments;
    return summary;
}

void QXFeedbackSummaryViewController::displayIssueDetails() {
    // If the text area, the record or the formatter is missing, the call changes nothing.
    if (summaryTextArea_ && issue_ && formatter_) summaryTextArea_->setText(summaryText(*issue_, *formatter_));
}

void QXFeedbackSummaryViewController::submitButtonTapped() {
    if (!issue_) return;
    // Disabled before the service is called, so that a second tap cannot hand over the same record
    // again.
    if (submitButton_) submitButton_->setEnabled(false);
    auto service = QXMarkTheSpotServerManager::sharedInstance();
    // The connection state at the moment of the tap is stored before the handover, so the record
    // already carries it when the service receives it.
    issue_->setValue("network_available", service->connected());
    service->submitIssue(issue_);
}
