#include "framework/speedtest/QXDataSpeedViewController.h"

namespace {

// Creation by name works as soon as this file is part of the program.
[[maybe_unused]] const bool registered = (QXDataSpeedViewController::registerClass(), true);

}  // namespace

std::shared_ptr<QXDataSpeedViewController> QXDataSpeedViewController::create() {
    registerClass();
    return std::make_shared<QXDataSpeedViewController>();
}

void QXDataSpeedViewController::registerClass() { registerStandIn<QXDataSpeedViewController>(kClassName); }
