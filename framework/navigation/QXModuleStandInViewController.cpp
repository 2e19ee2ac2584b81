/*
 * Shows a front screen with one label, whose text comes from the key the derived class supplies.
 * The name "moduleTitleLabel" links the constructor's outlet to the label made in
 * buildInterfaceFile, so both have to change together.
 */
#include "framework/navigation/QXModuleStandInViewController.h"

#include "framework/core/QuarvoBundle.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceFile.h"

QXModuleStandInViewController::QXModuleStandInViewController() { outlet("moduleTitleLabel", moduleTitleLabel_); }

void QXModuleStandInViewController::viewDidLoad() {
    QXBaseFrontViewController::viewDidLoad();
    // titleKey() is pure virtual here, so it is asked now that the derived object is complete, not
    // in the constructor.
    auto title = QuarvoBundle::localizedString(titleKey());
    setTitle(title);
    if (moduleTitleLabel_) moduleTitleLabel_->setText(title);
}

void QXModuleStandInViewController::buildInterfaceFile(platform::InterfaceBuilder& file) {
    auto view = file.make<platform::View>(platform::Rect::make(0, 0, 320, 504));
    view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto label = file.addView<platform::Label>(view, platform::Rect::make(20, 20, 280, 24), "moduleTitleLabel");
    label->setFont(platform::Font::named("HelveticaNeue-Medium", 18));
    label->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    file.connect("view", view);
    file.addTopLevel(view);
}
