#pragma once
#include <memory>
#include <string>

#include "framework/navigation/QXBaseFrontViewController.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"

// Base of the temporary module screens (network feedback, speed test, support hub, app feedback) that the
// content agents open by class name until the modules themselves are built: a front screen with the
// module's framework title and a short note. Each stand-in registers, at namespace scope in its own .cpp, its
// class and an interface file named like its class and built by buildInterfaceFile.
class QXModuleStandInViewController : public QXBaseFrontViewController {
public:
    QXModuleStandInViewController();

    // The framework text key of the module's title.
    virtual std::string titleKey() const = 0;

    std::shared_ptr<platform::Label> moduleTitleLabel() const { return moduleTitleLabel_; }

    void viewDidLoad() override;

    // The stand-ins' interface file: the screen's view with the title label.
    static void buildInterfaceFile(platform::InterfaceBuilder& file);

private:
    std::shared_ptr<platform::Label> moduleTitleLabel_;
};
