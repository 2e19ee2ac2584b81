/*
 * Keeps the one main screen and tells Image about each change of its scale or height, so that
 * images loaded by name match the screen.
 */
#include "platform/ui/Screen.h"

#include "platform/foundation/SharedInstance.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"

namespace platform {

std::shared_ptr<Screen> Screen::mainScreen() {
    static SharedInstance<Screen> instance;
    return instance.get([] {
        auto screen = std::make_shared<Screen>();
        // Uses the local pointer, as calling mainScreen() here would re-enter the getter while it
        // is still making the instance.
        Image::setScreenForNamedImages(screen->scale(), screen->bounds().height());
        return screen;
    });
}

namespace {
// Once a test changes the screen, later tests get the default image variants back.
void restoreImageVariantsOnReset() {
    // The static initialiser runs once per process, so repeated setter calls add a single reset.
    // Its 2 and 568 must match the defaults of scale_ and bounds_.
    static const bool registered = [] {
        SharedInstances::addReset([] { Image::setScreenForNamedImages(2, 568); });
        return true;
    }();
    (void)registered;
}
}  // namespace

void Screen::setBounds(Rect bounds) {
    restoreImageVariantsOnReset();
    bounds_ = bounds;
    Image::setScreenForNamedImages(scale_, bounds_.height());
}

void Screen::setScale(double scale) {
    restoreImageVariantsOnReset();
    scale_ = scale;
    Image::setScreenForNamedImages(scale_, bounds_.height());
}

Rect Screen::applicationFrame() const {
    double bar = Application::shared()->isStatusBarHidden() ? 0 : Application::statusBarHeight;
    return Rect::make(0, bar, bounds_.width(), bounds_.height() - bar);
}

}  // namespace platform
