#include "framework/feedback/QXNetworkFeedbackViewController.h"

namespace {

// Creation by name works as soon as this file is part of the program.
[[maybe_unused]] const bool registered = (QXNetworkFeedbackViewController::registerClass(), true);

}  // namespace

std::shared_ptr<QXNetworkFeedbackViewController> QXNetworkFeedbackViewController::create() {
    registerClass();
    return std::make_shared<QXNetworkFeedbackViewController>();
}

void QXNetworkFeedbackViewController::registerClass() { registerStandIn<QXNetworkFeedbackViewController>(kClassName); }
