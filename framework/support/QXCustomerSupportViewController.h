#pragma once
#include <memory>
#include <string>

#include "framework/navigation/QXModuleStandInViewController.h"

// Stand-in for the support hub until the module is built: the content agents open it by class name.
class QXCustomerSupportViewController : public QXModuleStandInViewController {
public:
    static constexpr const char* kClassName = "QXCustomerSupportViewController";

    static std::shared_ptr<QXCustomerSupportViewController> create();
    // Makes the class and its interface file known by name (done when the program starts).
    static void registerClass();

    std::string titleKey() const override { return "quarvo_app_support"; }
};
