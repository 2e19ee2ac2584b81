/*
 * Supplies the shared device, the test that picks the older or newer look, and an orientation
 * setter that notifies observers.
 */
#include "platform/ui/Device.h"

#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedInstance.h"

namespace platform {

std::shared_ptr<Device> Device::currentDevice() {
    static SharedInstance<Device> instance;
    return instance.get([] { return std::make_shared<Device>(); });
}

// Compares whole parts, so 993.5 still counts as the older look and 994 is the first newer one.
bool Device::usesNewerLook() const { return std::floor(platformVersionNumber_) > 993; }

void Device::setOrientation(DeviceOrientation orientation) {
    if (orientation == orientation_) return;
    orientation_ = orientation;
    // Posted after the new value is stored, so observers that read orientation() see it.
    NotificationCenter::defaultCenter().post(orientationDidChangeNotification, self<Object>());
}

}  // namespace platform
