#include "framework/support/QXSupportFeedbackViewController.h"

namespace {

// Creation by name works as soon as this file is part of the program.
[[maybe_unused]] const bool registered = (QXSupportFeedbackViewController::registerClass(), true);

}  // namespace

std::shared_ptr<QXSupportFeedbackViewController> QXSupportFeedbackViewController::create() {
    registerClass();
    return std::make_shared<QXSupportFeedbackViewController>();
}

void QXSupportFeedbackViewController::registerClass() { registerStandIn<QXSupportFeedbackViewController>(kClassName); }
