#pragma once
#include <memory>
#include <optional>

#include "platform/foundation/Object.h"

namespace platform {

// A position in degrees.
struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordinate&) const = default;
};

enum class AuthorizationStatus { NotDetermined, Restricted, Denied, Authorized, AuthorizedWhenInUse };

// Location services of the device. The device-wide state (services on or off, the application's
// authorisation, the position the device reports) is held once per process and is settable, since this
// machine has no positioning hardware: a demo or a test sets the position. Every change of that state posts
// kDidChangeNotification; map views that show the user location follow it. Main thread only.
//
// A manager object is what a screen keeps to ask for permission: a request made while the status is not
// determined answers with the configured answer (default: when in use), and posts the change.
class LocationManager : public Object {
public:
    static constexpr const char* kDidChangeNotification = "LocationManagerDidChangeNotification";

    static std::shared_ptr<LocationManager> create() { return std::shared_ptr<LocationManager>(new LocationManager); }

    void requestWhenInUseAuthorization();

    // Device-wide state.
    static bool locationServicesEnabled();
    static void setLocationServicesEnabled(bool enabled);
    static AuthorizationStatus authorizationStatus();
    static void setAuthorizationStatus(AuthorizationStatus status);
    // What the user answers to the next permission request.
    static void setAuthorizationAnswer(AuthorizationStatus answer);
    static int authorizationRequestCount();
    // The position the device reports; none while it has no fix.
    static std::optional<Coordinate> deviceLocation();
    static void setDeviceLocation(std::optional<Coordinate> location);
    // Whether positions may be delivered to the application now.
    static bool canLocate();

private:
    LocationManager() = default;
};

}  // namespace platform
