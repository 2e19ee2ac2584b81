#include "platform/ui/Screen.h"

#include "platform/foundation/SharedInstance.h"
#include "platform/ui/Application.h"

namespace platform {

std::shared_ptr<Screen> Screen::mainScreen() {
    static SharedInstance<Screen> instance;
    return instance.get([] { return std::make_shared<Screen>(); });
}

Rect Screen::applicationFrame() const {
    double bar = Application::shared()->isStatusBarHidden() ? 0 : Application::statusBarHeight;
    return Rect::make(0, bar, bounds_.width(), bounds_.height() - bar);
}

}  // namespace platform
