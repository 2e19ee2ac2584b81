#pragma once
#include <memory>
#include <string>

#include "framework/navigation/QXModuleStandInViewController.h"

// Stand-in for the app-feedback form until the module is built: the content agents open it by class name.
class QXSupportFeedbackViewController : public QXModuleStandInViewController {
public:
    static constexpr const char* kClassName = "QXSupportFeedbackViewController";

    static std::shared_ptr<QXSupportFeedbackViewController> create();
    // Makes the class and its interface file known by name (done when the program starts).
    static void registerClass();

    std::string titleKey() const override { return "quarvo_app_feedback"; }
};
