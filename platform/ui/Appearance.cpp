#include "platform/ui/Appearance.h"

#include "platform/foundation/SharedInstance.h"

namespace platform {

std::shared_ptr<Appearance> Appearance::shared() {
    static SharedInstance<Appearance> instance;
    return instance.get([] { return std::make_shared<Appearance>(); });
}

void Appearance::applyTo(Object& object) const {
    auto copy = entries_;
    for (auto& apply : copy) apply(object);
}

}  // namespace platform
