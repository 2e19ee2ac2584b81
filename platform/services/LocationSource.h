#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Object.h"
#include "platform/services/LocationManager.h"
#include "platform/services/SystemLocationService.h"

namespace platform {

// Where the device position (LocationManager::deviceLocation) comes from on a desktop, in this order:
//  1. a position given for the run (`given`, the command line's --location): used as it stands, at once, and
//     the system is not asked;
//  2. the system's location service (SystemLocationService), asked on its own thread: each position it
//     reports becomes the device position on the main loop;
//  3. a fallback position (`fallback`, the setting SELFSERVICE_LOCATION), taken when the system's service
//     fails (no bus, no service, refused) or has given no position within `firstFixTimeout` seconds; a
//     later position of the service still replaces it.
// Without any of them the device has no position, and maps report that they cannot locate the user.
// Main thread; stopping (or dropping the last reference) ends the service's thread.
class LocationSource : public Object {
public:
    static constexpr const char* kEnvironmentVariable = "SELFSERVICE_LOCATION";
    static constexpr double kFirstFixTimeout = 15;

    enum class Origin { None, Given, System, Fallback };

    struct Options {
        std::optional<Coordinate> given;
        std::optional<Coordinate> fallback;
        bool askSystem = true;
        SystemLocationService::Connection connection;  // the system bus unless a test gives another
        double firstFixTimeout = kFirstFixTimeout;
    };

    static std::shared_ptr<LocationSource> start(Options options);
    ~LocationSource() override;
    void stop();

    // Where the device position now comes from.
    Origin origin() const { return origin_; }
    // Why the system's service gave no position; none while it works or was not asked.
    const std::optional<std::string>& systemFailure() const { return systemFailure_; }

    // "LAT,LON" in decimal degrees (a point, not a comma, for decimals; blanks around either number allowed;
    // latitude -90 to 90, longitude -180 to 180). None, with the reason in `error`, for anything else.
    static std::optional<Coordinate> parseCoordinate(std::string_view text, std::string* error = nullptr);

private:
    explicit LocationSource(Options options) : options_(std::move(options)) {}
    void begin();
    void systemFix(Coordinate coordinate);
    void systemFailed(const std::string& why);
    void useFallback();

    Options options_;
    Origin origin_ = Origin::None;
    std::optional<std::string> systemFailure_;
    std::unique_ptr<SystemLocationService> system_;
};

}  // namespace platform
