/*
 * Gives the report-editing screens their common start-up, their look and their way of moving on. A
 * step calls loadStep when its view loads and takes its button pictures, table headers and check
 * marks from the helpers here. pushStep carries the flow forward: it makes the next screen by
 * class name and passes on the same issue_ pointer, so the steps share one record and an edit made
 * further on is still there after going back.
 */
#include "framework/feedback/QXIssueStepViewController.h"

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

std::string QXIssueStepViewController::text(const char* key) { return QuarvoBundle::localizedString(key); }

void QXIssueStepViewController::loadStep(const char* titleKey) {
    setTitle(text(titleKey));
    if (QXLook::usesNewerLook()) {
        // The handler captures a weak pointer, so it does not keep alive a step that has left the
        // screen; once the step is gone the handler does nothing.
        std::weak_ptr<QXIssueStepViewController> weak = self<QXIssueStepViewController>();
        platform::NotificationCenter::defaultCenter().addObserver(
            weak, platform::Application::contentSizeCategoryDidChangeNotification,
            [weak](const platform::Notification&) {
                if (auto screen = weak.lock()) screen->preferredContentSizeChanged();
            });
    }
    navigationItem()->setBackBarButtonItem(
        platform::BarButtonItem::create(QXNetworkFeedbackViewController::kBackPlaceholderTitle));
}

void QXIssueStepViewController::preferredContentSizeChanged() {
    if (isViewLoaded()) view()->setNeedsLayout();
}

void QXIssueStepViewController::loadButtonImages(platform::Button* button) {
    if (!button) return;
    button->setBackgroundImage(platform::Image::named(QXNetworkFeedbackViewController::imagePath("general.png")),
                               platform::ControlStateNormal);
    button->setBackgroundImage(platform::Image::named(QXNetworkFeedbackViewController::imagePath("general-active.png")),
                               platform::ControlStateHighlighted);
}

void QXIssueStepViewController::pushStep(const char* className) {
    auto& classes = platform::ClassRegistry::shared();
    auto step = std::dynamic_pointer_cast<QXBaseViewController>(classes.create(className));
    auto editor = std::dynamic_pointer_cast<QXIssueStep>(step);
    // Both casts must succeed: the controller side is needed to load and push the screen, the
    // QXIssueStep side to take the report. Otherwise nothing is pushed and the user stays on this
    // step.
    if (!step || !editor) return;
    step->initWithDefaultNib();
    // The record goes in before the push, because the next step may read it as soon as its view
    // loads.
    editor->setIssue(issue_);
    if (auto navigation = navigationController()) navigation->pushViewController(step, true);
}

std::shared_ptr<platform::View> QXIssueStepViewController::headerView(const platform::TableView& table,
                                                                      const char* key) {
    auto header = platform::View::create(platform::Rect::make(0, 0, 320, 60));
    const auto behind = table.backgroundColor();
    // A colour that lets anything through counts as none: alpha 0.5 gives white, alpha 1 keeps the
    // table's colour. Otherwise the rows would show behind the text.
    header->setBackgroundColor(behind && behind->alpha >= 1 ? *behind : platform::Color::whiteColor());
    auto label = platform::Label::create(platform::Rect::make(10, 0, 300, 60));
    label->setNumberOfLines(2);
    label->setTextColor(platform::Color::black());
    label->setBackgroundColor(platform::Color::clear());
    label->setText(text(key));
    header->addSubview(label);
    return header;
}

std::shared_ptr<platform::View> QXIssueStepViewController::checkmarkView(bool checked) {
    return platform::ImageView::create(
        platform::Image::named(QXNetworkFeedbackViewController::imagePath(checked ? "checked.png" : "unchecked.png")));
}
