/*
 * Builds the free-text step of a report and copies what is typed into the report under "comments".
 * Loading connects the widgets by outlet name, then viewDidLoad fills in the texts. Typing, the
 * return key and the Next button all end in takeComments, the one place that trims the text and
 * writes it. The report itself is the base class's issue_, and without it nothing is stored.
 */
#include "framework/feedback/QXAdditionalCommentsViewController.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXFeedbackSummaryViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/InterfaceFile.h"

std::shared_ptr<QXAdditionalCommentsViewController> QXAdditionalCommentsViewController::create() {
    return std::make_shared<QXAdditionalCommentsViewController>();
}

// These names are the ones the builder below passes to connect, so a rename has to be made in both
// places.
QXAdditionalCommentsViewController::QXAdditionalCommentsViewController() {
    outlet("commentsHeadingLabel", commentsHeadingLabel_);
    outlet("commentsTextView", commentsTextView_);
    outlet("proceedButton", proceedButton_);
}

namespace {

void buildQXAdditionalCommentsViewController(platform::InterfaceBuilder& file) {
    using platform::Rect;
    auto view = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    view->setBackgroundColor(platform::Color::whiteColor());  // the screen is opaque: the side menu lies behind it
    view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto heading = file.make<platform::Label>(Rect::make(20, 10, 280, 44));
    heading->setNumberOfLines(2);
    auto comments = file.make<platform::TextView>(Rect::make(20, 60, 280, 150));
    comments->setFont(platform::Font::systemFont(15));
    comments->layer().setBorderWidth(1);
    comments->layer().setBorderColor(platform::Color::lightGray());
    comments->layer().setCornerRadius(5);
    // Above the keyboard, so that Next can be tapped while typing.
    auto proceed = file.make<platform::Button>(Rect::make(20, 222, 280, 44));
    for (auto& v : std::vector<std::shared_ptr<platform::View>>{heading, comments, proceed}) view->addSubview(v);
    // The button and the text view get weak references to the screen: the screen owns both through
    // its outlets, so strong ones would form a cycle and keep it alive.
    if (auto owner = file.ownerAs<QXAdditionalCommentsViewController>()) {
        auto weak = owner->weakSelf<QXAdditionalCommentsViewController>();
        proceed->addTarget(weak, &QXAdditionalCommentsViewController::proceedButtonTapped,
                           platform::ControlEventTouchUpInside);
        comments->setDelegate(weak);
    }
    file.connect("view", view);
    file.connect("commentsHeadingLabel", heading);
    file.connect("commentsTextView", comments);
    file.connect("proceedButton", proceed);
    file.addTopLevel(view);
}

}  // namespace

// The class and its interface file are registered under the same kClassName.
const platform::ClassRegistration<QXAdditionalCommentsViewController> qxAdditionalCommentsViewControllerRegistration(
    QXAdditionalCommentsViewController::kClassName);
const platform::InterfaceFileRegistration qxAdditionalCommentsViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, QXAdditionalCommentsViewController::kClassName, buildQXAdditionalCommentsViewController);

void QXAdditionalCommentsViewController::viewDidLoad() {
    QXIssueStepViewController::viewDidLoad();
    loadStep("quarvo_comments_title");
    if (commentsHeadingLabel_) commentsHeadingLabel_->setText(text("quarvo_comments_info"));
    if (proceedButton_) proceedButton_->setTitle(text("quarvo_next"));
    loadButtonImages(proceedButton_.get());
}

void QXAdditionalCommentsViewController::takeComments(const std::string& typed) {
    if (!issue_) return;
    // With "Slow\n\n" the last other character is at 3, so the first 4 characters, "Slow", are
    // kept. Line breaks inside the text stay. An empty text, or one of line breaks only, gives
    // npos and becomes an empty string.
    auto end = typed.find_last_not_of("\r\n");
    auto comments = end == std::string::npos ? std::string() : typed.substr(0, end + 1);
    // An emptied text view stores null rather than "", which clears comments taken earlier.
    issue_->setValue("comments", comments.empty() ? platform::Value(nullptr) : platform::Value(comments));
}

bool QXAdditionalCommentsViewController::shouldChangeTextInRange(platform::TextView& view, size_t, size_t,
                                                                 const std::string& replacement) {
    // Only a replacement of exactly one line break counts as the return key; a pasted text
    // containing breaks goes in like any other. The view still holds the text from before the
    // change here, and returning true lets the break itself be inserted.
    if (replacement == "\n") {
        takeComments(view.text());
        view.resignFirstResponder();
    }
    return true;
}

void QXAdditionalCommentsViewController::textViewDidChange(platform::TextView& view) { takeComments(view.text()); }

// An empty text view is passed over, because takeComments would overwrite comments already in the
// report with null.
void QXAdditionalCommentsViewController::proceedButtonTapped() {
    // Whatever is typed counts, with or without a final return.
    if (commentsTextView_ && !commentsTextView_->text().empty()) takeComments(commentsTextView_->text());
    pushStep(kNextClassName);
}
