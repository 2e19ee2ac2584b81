#include "framework/support/QXCustomerSupportViewController.h"

namespace {

// Creation by name works as soon as this file is part of the program.
[[maybe_unused]] const bool registered = (QXCustomerSupportViewController::registerClass(), true);

}  // namespace

std::shared_ptr<QXCustomerSupportViewController> QXCustomerSupportViewController::create() {
    registerClass();
    return std::make_shared<QXCustomerSupportViewController>();
}

void QXCustomerSupportViewController::registerClass() { registerStandIn<QXCustomerSupportViewController>(kClassName); }
