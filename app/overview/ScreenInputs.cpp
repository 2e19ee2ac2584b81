#include "app/overview/ScreenInputs.h"

#include "app/screenbase/DynamicContentHolder.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"

std::shared_ptr<platform::Object> ScreenInputs::screenNamed(const std::string& className) {
    auto& registry = platform::ClassRegistry::shared();
    if (!registry.isRegistered(className)) {
        platform::Log::error("No screen class \"" + className + "\" to open");
        return nullptr;
    }
    return registry.create(className);
}

ScreenInputs* ScreenInputs::inputsOf(const std::shared_ptr<platform::Object>& screen) {
    return dynamic_cast<ScreenInputs*>(screen.get());
}

void ScreenInputs::giveSubscription(const std::shared_ptr<platform::Object>& screen, const std::shared_ptr<Subscription>& s) {
    if (auto inputs = inputsOf(screen)) inputs->setSubscription(s);
    else if (auto holder = std::dynamic_pointer_cast<DynamicContentHolder>(screen)) holder->setSubscription(s);
}
