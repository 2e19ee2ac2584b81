/*
 * Makes screens by class name and hands them inputs through an optional mix-in, so callers need
 * not know the screen's type.
 */
#include "app/overview/ScreenInputs.h"

#include "app/screenbase/DynamicContentHolder.h"
#include "platform/foundation/ClassRegistry.h"

std::shared_ptr<platform::Object> ScreenInputs::screenNamed(const std::string& className) {
    return platform::ClassRegistry::shared().create(className);  // a miss is logged by the registry
}

ScreenInputs* ScreenInputs::inputsOf(const std::shared_ptr<platform::Object>& screen) {
    // A cross-cast: null for a null screen or one without the mix-in.
    return dynamic_cast<ScreenInputs*>(screen.get());
}

void ScreenInputs::giveSubscription(const std::shared_ptr<platform::Object>& screen,
                                    const std::shared_ptr<Subscription>& s) {
    // The mix-in wins when a screen has both bases.
    if (auto inputs = inputsOf(screen)) inputs->setSubscription(s);
    else if (auto holder = std::dynamic_pointer_cast<DynamicContentHolder>(screen))
        holder->setSubscription(s);
}
