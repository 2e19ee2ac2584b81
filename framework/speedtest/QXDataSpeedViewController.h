#pragma once
#include <memory>
#include <string>

#include "framework/navigation/QXModuleStandInViewController.h"

// Stand-in for the data speed-test screen until the module is built: the content agents open it by class name.
class QXDataSpeedViewController : public QXModuleStandInViewController {
public:
    static constexpr const char* kClassName = "QXDataSpeedViewController";

    static std::shared_ptr<QXDataSpeedViewController> create();
    // Makes the class and its interface file known by name (done when the program starts).
    static void registerClass();

    std::string titleKey() const override { return "quarvo_speed_test"; }
};
