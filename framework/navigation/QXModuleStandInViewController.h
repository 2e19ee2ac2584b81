#pragma once
#include <memory>
#include <string>

#include "framework/navigation/QXBaseFrontViewController.h"
#include "platform/ui/Label.h"

// Base of the temporary module screens (network feedback, speed test, support hub, app feedback) that the
// content agents open by class name until the modules themselves are built: a front screen with the
// module's framework title and a short note. Each stand-in registers its class name and an interface file
// named like its class.
class QXModuleStandInViewController : public QXBaseFrontViewController {
public:
    QXModuleStandInViewController();

    // The framework text key of the module's title.
    virtual std::string titleKey() const = 0;

    std::shared_ptr<platform::Label> moduleTitleLabel() const { return moduleTitleLabel_; }

    void viewDidLoad() override;

protected:
    // Registers `T` under `className` (for creation by name) and its interface file, once.
    template <class T>
    static void registerStandIn(const std::string& className);

private:
    static void registerInterfaceFile(const std::string& className);
    static void registerFactory(const std::string& className, std::shared_ptr<platform::Object> (*factory)());

    std::shared_ptr<platform::Label> moduleTitleLabel_;
};

template <class T>
void QXModuleStandInViewController::registerStandIn(const std::string& className) {
    registerInterfaceFile(className);
    registerFactory(className, [] { return std::static_pointer_cast<platform::Object>(std::make_shared<T>()); });
}
