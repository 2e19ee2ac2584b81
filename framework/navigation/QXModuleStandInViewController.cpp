#include "framework/navigation/QXModuleStandInViewController.h"

#include "framework/core/QuarvoBundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceFile.h"

QXModuleStandInViewController::QXModuleStandInViewController() { outlet("moduleTitleLabel", moduleTitleLabel_); }

void QXModuleStandInViewController::viewDidLoad() {
    QXBaseFrontViewController::viewDidLoad();
    auto title = QuarvoBundle::localizedString(titleKey());
    setTitle(title);
    if (moduleTitleLabel_) moduleTitleLabel_->setText(title);
}

void QXModuleStandInViewController::registerInterfaceFile(const std::string& className) {
    if (platform::InterfaceFile::exists(className, QuarvoBundle::kBundleName)) return;
    platform::InterfaceFile::registerFile(QuarvoBundle::kBundleName, className, [](platform::InterfaceBuilder& file) {
        auto view = file.make<platform::View>(platform::Rect::make(0, 0, 320, 504));
        view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
        auto label = file.make<platform::Label>(platform::Rect::make(20, 20, 280, 24));
        label->setFont(platform::Font::named("HelveticaNeue-Medium", 18));
        label->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
        view->addSubview(label);
        file.connect("view", view);
        file.connect("moduleTitleLabel", label);
        file.addTopLevel(view);
    });
}

void QXModuleStandInViewController::registerFactory(const std::string& className,
                                                    std::shared_ptr<platform::Object> (*factory)()) {
    auto& classes = platform::ClassRegistry::shared();
    if (!classes.isRegistered(className)) classes.registerClass(className, factory);
}
