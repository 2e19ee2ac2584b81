/*
 * Creates the host navigation controller and dresses its bar; customize picks the colours by look
 * and then lays the optional background image over either choice.
 */
#include "app/shell/CustomNavigationViewController.h"

#include "app/look/SelfServiceColors.h"
#include "framework/core/QXLook.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationBar.h"

std::shared_ptr<CustomNavigationViewController> CustomNavigationViewController::create(
    std::shared_ptr<platform::ViewController> root) {
    return std::make_shared<CustomNavigationViewController>(std::move(root));
}

void CustomNavigationViewController::customize() {
    auto bar = navigationBar();
    // No bar, nothing to dress.
    if (!bar) return;
    if (QXLook::usesNewerLook()) {
        bar->setBarTintColor(platform::Color::whiteColor());
        bar->setTintColor(platform::Color::whiteColor());
        platform::TextAttributes title;
        title.foregroundColor = platform::Color::whiteColor();
        bar->setTitleTextAttributes(title);
        // Opaque, so content behind the bar does not shine through its colour.
        bar->setTranslucent(false);
        bar->setBarStyle(platform::BarStyle::Black);
    } else {
        bar->setTintColor(SelfServiceColors::selfServiceColorFromUserDefaultsForKey("TINTCOLOR"));
    }
    // Comes after both branches because it applies to either look; without the image the bar keeps
    // the tint chosen above.
    if (auto image = platform::Image::named(kTopBarImage))
        bar->setBackgroundImage(image, platform::BarMetrics::Default);
}
