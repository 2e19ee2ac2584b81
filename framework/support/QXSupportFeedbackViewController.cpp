/*
 * Collects a topic, a star rating and a message, and sends them as one tracked event. viewDidLoad
 * reads the topics from the configuration, wires the controls and observes the keyboard. The topic
 * picked from the action sheet lives in topicCellLabel_ and the rating in rating_, and
 * submitClicked reads both together with the message, checks them, sends the event and resets the
 * message and the stars. While the keyboard is up, the scroll view is shifted to keep the submit
 * button visible, and a Done button ends editing. Toasts report the outcome.
 */
#include "framework/support/QXSupportFeedbackViewController.h"

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/store/QXConfiguration.h"
#include "framework/support/QXSupportInterfaceFiles.h"
#include "framework/ui/QXNotificationView.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"

// Opened by class name from the app-feedback row of the side menu.
const platform::ClassRegistration<QXSupportFeedbackViewController> qxSupportFeedbackViewControllerRegistration(
    QXSupportFeedbackViewController::kClassName);
const platform::InterfaceFileRegistration qxSupportFeedbackViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, QXSupportFeedbackViewController::kClassName, QXSupportInterfaceFiles::buildFeedbackForm);

namespace {

constexpr const char* kNewerLookImages = "QuarvoBundle.bundle/Images~iOS7.bundle/";

// Pictures come from the newer look's set alone, so loadImages calls this only after checking the
// look.
std::shared_ptr<platform::Image> newerLookImage(const char* file) {
    return platform::Image::named(std::string(kNewerLookImages) + file);
}

}  // namespace

std::shared_ptr<QXSupportFeedbackViewController> QXSupportFeedbackViewController::create() {
    auto screen = std::make_shared<QXSupportFeedbackViewController>();
    screen->initWithDefaultNib();
    return screen;
}

// Ties the outlet names to the fields. An outlet that stays unbound is null, and the methods here
// test for that before using a control.
QXSupportFeedbackViewController::QXSupportFeedbackViewController() {
    outlet("scrollView", scrollView_);
    outlet("headerLabel", headerLabel_);
    outlet("selectCategoryLabel", selectCategoryLabel_);
    outlet("topicLabel", topicLabel_);
    outlet("ratingLabel", ratingLabel_);
    outlet("ratingTextLabel", ratingTextLabel_);
    outlet("messageLabel", messageLabel_);
    outlet("topicCell", topicCell_);
    outlet("topicCellLabel", topicCellLabel_);
    outlet("ratingButton1", ratingButton1_);
    outlet("ratingButton2", ratingButton2_);
    outlet("ratingButton3", ratingButton3_);
    outlet("ratingButton4", ratingButton4_);
    outlet("ratingButton5", ratingButton5_);
    outlet("messageText", messageText_);
    outlet("submitButton", submitButton_);
}

QXSupportFeedbackViewController::~QXSupportFeedbackViewController() {
    // Drops whatever registrations are left when the form goes away.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Splits the configured options at semicolons and drops empty pieces: "App;;Billing;" gives "App"
// and "Billing". The result always has at least one entry, which viewDidLoad relies on when it
// takes the first.
std::vector<std::string> QXSupportFeedbackViewController::topicsFromOptions(const std::optional<std::string>& options) {
    std::vector<std::string> topics;
    if (options) {
        std::string::size_type start = 0;
        // The bound includes the size itself: after a trailing semicolon start equals the size,
        // find reports no match, the empty piece is skipped and start moves past the end.
        while (start <= options->size()) {
            auto end = options->find(';', start);
            // The last piece has no semicolon after it and runs to the end of the string.
            if (end == std::string::npos) end = options->size();
            if (end > start) topics.push_back(options->substr(start, end - start));
            start = end + 1;
        }
    }
    // Stands in when the options are missing, empty or nothing but semicolons.
    if (topics.empty()) topics.push_back(kNoTopic);
    return topics;
}

void QXSupportFeedbackViewController::viewDidLoad() {
    QXBaseFrontViewController::viewDidLoad();
    auto text = [](const char* key) { return QuarvoBundle::localizedString(key); };
    setTitle(text("quarvo_app_feedback"));
    if (headerLabel_) headerLabel_->setText(text("quarvo_app_feedback_description"));
    if (selectCategoryLabel_) selectCategoryLabel_->setText(text("quarvo_app_feedback_select_feedback_category"));
    if (ratingLabel_) ratingLabel_->setText(text("quarvo_app_feedback_rating"));
    if (ratingTextLabel_) ratingTextLabel_->setText(text("quarvo_app_feedback_if_you_like"));
    if (messageLabel_) messageLabel_->setText(text("quarvo_feedback"));
    if (submitButton_) submitButton_->setTitle(text("quarvo_app_feedback_send"), platform::ControlStateNormal);

    // As on the phone support screen, the last stored configuration is the one in force.
    auto configurations = QXConfiguration::allObjects();
    topics_ = topicsFromOptions(configurations.empty() ? std::nullopt : configurations.back()->feedbackOptions());

    // The view can load more than once, and buttons of an earlier load must not stay in the list,
    // since positions in it become ratings.
    ratingButtons_.clear();
    std::weak_ptr<QXSupportFeedbackViewController> weak = self<QXSupportFeedbackViewController>();
    for (auto& star : {ratingButton1_, ratingButton2_, ratingButton3_, ratingButton4_, ratingButton5_}) {
        if (!star) continue;
        // The order of insertion matters: ratingButtonClicked turns a star's position in this list
        // into the rating.
        ratingButtons_.push_back(star);
        star->addTarget(
            weak,
            [weak](platform::Control& control) {
                auto form = weak.lock();
                if (auto* tapped = dynamic_cast<platform::Button*>(&control); form && tapped)
                    form->ratingButtonClicked(*tapped);
            },
            platform::ControlEventTouchUpInside);
    }
    if (submitButton_)
        submitButton_->addTarget(weak, &QXSupportFeedbackViewController::submitClicked,
                                 platform::ControlEventTouchUpInside);
    // The row carries no argument; the tap just opens the topic sheet.
    if (topicCell_)
        topicCell_->setTapAction(
            [weak](const std::shared_ptr<platform::Object>&) {
                if (auto form = weak.lock()) form->topicCellTap();
            },
            weak, {});

    // The closures hold the form weakly, so being registered does not keep it alive.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(weak, platform::Keyboard::didShowNotification,
                       [weak](const platform::Notification& notification) {
                           if (auto form = weak.lock()) form->keyboardWasShown(notification);
                       });
    center.addObserver(weak, platform::Keyboard::didHideNotification,
                       [weak](const platform::Notification& notification) {
                           if (auto form = weak.lock()) form->keyboardWasHidden(notification);
                       });

    // Content as large as the frame leaves nothing to scroll until keyboardWasShown enlarges it.
    if (scrollView_) scrollView_->setContentSize(scrollView_->frame().size);
    // Preselects the first topic, so the form has a topic before the sheet has been opened.
    // topics_ must be filled by now, since front on an empty vector is undefined.
    if (topicCellLabel_) topicCellLabel_->setText(topics_.front());
    // Has to come after ratingButtons_ is filled, because the star pictures are set by walking
    // that list.
    loadImages();
    if (QXLook::usesNewerLook())
        center.addObserver(weak, platform::Application::contentSizeCategoryDidChangeNotification,
                           [weak](const platform::Notification&) {
                               if (auto form = weak.lock()) form->preferredContentSizeChanged();
                           });
}

void QXSupportFeedbackViewController::viewWillDisappear(bool animated) {
    QXBaseFrontViewController::viewWillDisappear(animated);
    // Gives up the message's focus so that the keyboard does not stay up over the next screen.
    endMessageEditing();
}

void QXSupportFeedbackViewController::viewDidUnload() {
    QXBaseFrontViewController::viewDidUnload();
    // The next load observes again.
    auto& center = platform::NotificationCenter::defaultCenter();
    // Registrations are removed by name, leaving any others of this object in place. Without this,
    // each reload of the view would add a second set of handlers.
    for (const char* name : {platform::Keyboard::didShowNotification, platform::Keyboard::didHideNotification,
                             platform::Application::contentSizeCategoryDidChangeNotification})
        center.removeObserver(this, name);
    scrollView_ = nullptr;
    headerLabel_ = selectCategoryLabel_ = topicLabel_ = ratingLabel_ = ratingTextLabel_ = messageLabel_ = nullptr;
    topicCell_ = nullptr;
    topicCellLabel_ = nullptr;
    ratingButton1_ = ratingButton2_ = ratingButton3_ = ratingButton4_ = ratingButton5_ = nullptr;
    messageText_ = nullptr;
    submitButton_ = nullptr;
    // Both lists are rebuilt by viewDidLoad; clearing the buttons also releases the controls of
    // the unloaded view.
    topics_.clear();
    ratingButtons_.clear();
}

void QXSupportFeedbackViewController::preferredContentSizeChanged() {
    if (isViewLoaded()) view()->setNeedsLayout();
}

// The topics are given to the sheet in the order of topics_, so a button's index can be used
// directly as an index into that list.
void QXSupportFeedbackViewController::topicCellTap() {
    auto sheet =
        platform::ActionSheet::create(QuarvoBundle::localizedString("quarvo_app_feedback_select_feedback_category"),
                                      std::static_pointer_cast<platform::ActionSheetDelegate>(
                                          self<QXSupportFeedbackViewController>()),
                                      std::nullopt, std::nullopt, topics_);
    // The cancel button comes last, so its index is the number of topics.
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(QuarvoBundle::localizedString("quarvo_cancel")));
    sheet->showInView(view());
}

void QXSupportFeedbackViewController::clickedButtonAtIndex(platform::ActionSheet&, int buttonIndex) {
    // Drops the cancel button and any negative index. With three topics the valid indexes are 0 to
    // 2 and cancel is 3.
    if (buttonIndex < 0 || buttonIndex >= static_cast<int>(topics_.size())) return;
    // The label is the sole record of the choice; submitClicked reads its text back.
    if (topicCellLabel_) topicCellLabel_->setText(topics_[static_cast<size_t>(buttonIndex)]);
}

// Finds the tapped star by identity and takes its position plus one as the rating. The third star
// has index 2, so rating_ becomes 3 and the stars at 0, 1 and 2 are selected while the others are
// cleared. A button not in the list leaves the rating as it was.
void QXSupportFeedbackViewController::ratingButtonClicked(platform::Button& star) {
    for (size_t i = 0; i < ratingButtons_.size(); ++i)
        if (ratingButtons_[i].get() == &star) rating_ = static_cast<int>(i) + 1;
    for (size_t i = 0; i < ratingButtons_.size(); ++i) ratingButtons_[i]->setSelected(static_cast<int>(i) < rating_);
}

// Checks the topic before the message, and a failed check shows an error toast and returns with
// the input untouched. A rating is not required: with no star tapped the event carries "0".
void QXSupportFeedbackViewController::submitClicked() {
    // Ends editing first, so the keyboard is dismissed whether or not the form turns out to be
    // complete.
    endMessageEditing();
    const std::string topic = topicCellLabel_ ? topicCellLabel_->text() : "";
    const std::string message = messageText_ ? messageText_->text() : "";
    if (topic.empty()) return showToast(false, "quarvo_app_feedback_select_feedback_category");
    if (message.empty()) return showToast(false, "quarvo_please_fill_required_fields");
    // The event gets local copies of the texts, so clearing the fields afterwards does not affect
    // it.
    QuarvoCore::instance()->trackEvent(kEventName,
                                       {{"Topic", topic}, {"Rating", std::to_string(rating_)}, {"Message", message}});
    if (messageText_) messageText_->setText("");
    // The stars and rating_ must be reset together, or the next event would carry a rating the
    // form no longer shows. The chosen topic is kept.
    for (auto& star : ratingButtons_) star->setSelected(false);
    rating_ = 0;
    showToast(true, "quarvo_feedback_sent");
}

// The return key ends editing in the same way as the Done button.
bool QXSupportFeedbackViewController::textFieldShouldReturn(platform::TextField&) {
    endMessageEditing();
    return true;
}

void QXSupportFeedbackViewController::messageDone() { endMessageEditing(); }

void QXSupportFeedbackViewController::endMessageEditing() {
    if (messageText_) messageText_->resignFirstResponder();
}

// Works out how far the submit button's lower edge lies below the keyboard's top and scrolls by
// that much. With the button at y 380 and 44 high, a view 480 high and a keyboard of 216, the
// shift is 424 - 264 = 160.
void QXSupportFeedbackViewController::keyboardWasShown(const platform::Notification& notification) {
    // A further show notification before the hide is ignored, so the Done button is not replaced
    // and the first shift stays in force.
    if (keyboardShown_ || !scrollView_ || !submitButton_) return;
    std::weak_ptr<QXSupportFeedbackViewController> weak = self<QXSupportFeedbackViewController>();
    // The Done button gives a way to close the keyboard from the message field; keyboardWasHidden
    // takes it away again.
    navigationItem()->setRightBarButtonItem(
        platform::BarButtonItem::create(QuarvoBundle::localizedString("quarvo_done"),
                                        platform::BarButtonItemStyle::Plain, weak, [weak](platform::BarButtonItem&) {
                                            if (auto form = weak.lock()) form->messageDone();
                                        }));
    auto submit = submitButton_->frame();
    const double keyboardHeight = platform::Keyboard::frameBegin(notification).size.height;
    const double shift = (submit.origin.y + submit.size.height) - (view()->frame().size.height - keyboardHeight);
    auto size = scrollView_->frame().size;
    // The content has to grow by the shift first, so that the offset set below lies within the
    // scrollable range.
    scrollView_->setContentSize({size.width, size.height + shift});
    // The animation closure captures its own pointer, so the scroll view stays valid even if
    // viewDidUnload clears the field meanwhile.
    auto scroll = scrollView_;
    platform::View::animate(kKeyboardShiftDuration, [scroll, shift] { scroll->setContentOffset({0, shift}); });
    keyboardShown_ = true;
}

void QXSupportFeedbackViewController::keyboardWasHidden(const platform::Notification&) {
    navigationItem()->setRightBarButtonItem(nullptr);
    // Reset before the scroll view is tested, so the next show notification is handled even if
    // this one has nothing to scroll back.
    keyboardShown_ = false;
    if (!scrollView_) return;
    auto scroll = scrollView_;
    std::weak_ptr<QXSupportFeedbackViewController> weak = self<QXSupportFeedbackViewController>();
    // The offset goes back first and the content shrinks only on completion; shrinking it at once
    // could cut the scroll movement short.
    platform::View::animate(
        kKeyboardShiftDuration,
        [scroll] {
            scroll->setContentOffset({0, 0});
        },
        [weak, scroll](bool) {
            auto form = weak.lock();
            // The form may be gone or its view unloaded by the time the animation ends, and the
            // new height is taken from that view.
            if (form && form->isViewLoaded())
                scroll->setContentSize({scroll->contentSize().width, form->view()->frame().size.height});
        });
}

void QXSupportFeedbackViewController::loadImages() {
    // In the older look the stars and the submit button keep what the interface file gave them.
    if (!QXLook::usesNewerLook()) return;
    for (auto& star : ratingButtons_) {
        // The normal and selected pictures follow the selected flag that ratingButtonClicked sets,
        // so no picture has to be changed on a tap.
        auto grey = newerLookImage("icon_star_grey.png");
        star->setImage(grey, platform::ControlStateNormal);
        star->setImage(newerLookImage("icon_star_w-orange.png"), platform::ControlStateSelected);
        // The picture is the star: the drawn star of the interface file stands in only where there is none.
        if (grey) star->setTitle("", platform::ControlStateNormal);
    }
    if (submitButton_) {
        submitButton_->setBackgroundImage(newerLookImage("general.png"), platform::ControlStateNormal);
        submitButton_->setBackgroundImage(newerLookImage("general-active.png"), platform::ControlStateHighlighted);
    }
}

// The key is looked up in the localised strings here, so callers pass keys and not finished text.
// The flag picks the success or the error style.
void QXSupportFeedbackViewController::showToast(bool success, const std::string& key) {
    if (!isViewLoaded()) return;
    auto toast = success ? QXNotificationView::displaySuccessInView(view(), kToastSeconds)
                         : QXNotificationView::displayErrorInView(view(), kToastSeconds);
    if (!toast) return;
    if (auto label = toast->messageLabel()) {
        // The bar is narrower than the window: a longer message takes a second line of the label.
        label->setNumberOfLines(2);
        label->setLineBreakMode(platform::LineBreakMode::WordWrap);
        label->setText(QuarvoBundle::localizedString(key));
    }
    // Keeps the bar's vertical position and height but insets it by 24 on both sides, hence 48 off
    // the width: a view 320 wide gives a bar 272 wide.
    auto frame = toast->frame();
    toast->setFrame(platform::Rect::make(24, frame.origin.y, view()->frame().size.width - 48, frame.size.height));
    // The submit button's upper edge is the bar's target position, so the message appears by the
    // control that caused it.
    if (submitButton_) toast->setTargetY(static_cast<float>(submitButton_->frame().origin.y));
}
