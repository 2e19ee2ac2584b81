#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Object.h"

namespace platform {

enum class DeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6
};

// The device's identity and the platform version. `platformVersionNumber` is what screens compare to pick
// the older look (993 or less) or the newer one (above 993); the default is a newer-look platform.
class Device : public Object {
public:
    static std::shared_ptr<Device> currentDevice();
    static constexpr const char* orientationDidChangeNotification = "DeviceOrientationDidChangeNotification";

    const std::string& model() const { return model_; }
    void setModel(std::string model) { model_ = std::move(model); }
    const std::string& systemName() const { return systemName_; }
    void setSystemName(std::string name) { systemName_ = std::move(name); }
    const std::string& systemVersion() const { return systemVersion_; }
    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }
    double platformVersionNumber() const { return platformVersionNumber_; }
    void setPlatformVersionNumber(double number) { platformVersionNumber_ = number; }
    // The whole part of the version number above 993.
    bool usesNewerLook() const;

    DeviceOrientation orientation() const { return orientation_; }
    // Sets the orientation and posts the orientation-change notification when it changed.
    void setOrientation(DeviceOrientation orientation);

private:
    std::string model_ = "Phone";
    std::string systemName_ = "Linux";
    std::string systemVersion_ = "7.1";
    double platformVersionNumber_ = 1047.25;
    DeviceOrientation orientation_ = DeviceOrientation::Portrait;
};

}  // namespace platform
