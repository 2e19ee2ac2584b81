#pragma once
#include <memory>
#include <string>

#include "framework/navigation/QXModuleStandInViewController.h"

// Stand-in for the network-feedback entry screen until the module is built: the content agents open it by class name.
class QXNetworkFeedbackViewController : public QXModuleStandInViewController {
public:
    static constexpr const char* kClassName = "QXNetworkFeedbackViewController";

    static std::shared_ptr<QXNetworkFeedbackViewController> create();
    // Makes the class and its interface file known by name (done when the program starts).
    static void registerClass();

    std::string titleKey() const override { return "quarvo_network_feedback"; }
};
