/*
 * Gives screens their view, either in the platform's usual way or from a bundle file named after
 * the class, and renews the back item when a screen disappears.
 */
#include "framework/ui/QXBaseViewController.h"

#include "framework/core/QuarvoBundle.h"
#include "platform/foundation/Exception.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationItem.h"

void QXBaseViewController::loadView() {
    if (!usesDefaultNib_) {
        platform::ViewController::loadView();
        return;
    }
    // A subclass made with its default file needs a file registered under its own class name; the
    // base class's file is not tried instead.
    auto file = className();
    if (!platform::InterfaceFile::load(file, shared_from_this(), QuarvoBundle::kBundleName))
        platform::raise("InternalInconsistencyException",
                        "Could not load the interface file named \"" + file + "\" from the framework bundle");
    // A file can load and still leave the view unset, for example when its builder does not
    // connect "view"; raising here names the file at fault.
    if (!isViewLoaded())
        platform::raise("InternalInconsistencyException",
                        "Loaded the interface file \"" + file + "\" but the view outlet was not set.");
}

void QXBaseViewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    navigationItem()->setBackBarButtonItem(platform::BarButtonItem::create(QuarvoBundle::localizedString(kBackTitleKey),
                                                                           platform::BarButtonItemStyle::Plain));
}
