#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/services/LocationManager.h"

namespace platform {

// The desktop's own location service (GeoClue2 on the D-Bus system bus), asked on a thread of its own so that
// the main thread never waits for the bus, the service's start or its first fix. It asks for a client, names
// the application (DesktopId "selfservice"), starts it and follows its LocationUpdated signal.
//
// `onFix` runs on the service's thread for every position the service reports (finite, within range);
// `onFailure` at most once, there too, when there is no bus, no service, or the service refuses or stops the
// client (a machine without one is the normal case: the failure says why, for the log, and is no error).
// Both are called before the destructor returns or not at all. The destructor cancels what is under way,
// stops the client and joins the thread.
class SystemLocationService {
public:
    static constexpr const char* kServiceName = "org.freedesktop.GeoClue2";
    static constexpr const char* kManagerPath = "/org/freedesktop/GeoClue2/Manager";
    static constexpr const char* kManagerInterface = "org.freedesktop.GeoClue2.Manager";
    static constexpr const char* kClientInterface = "org.freedesktop.GeoClue2.Client";
    static constexpr const char* kLocationInterface = "org.freedesktop.GeoClue2.Location";
    static constexpr const char* kDesktopId = "selfservice";
    static constexpr unsigned kAccuracyStreet = 6;
    static constexpr int kCallTimeoutMilliseconds = 10000;

    struct Connection {
        // Empty: the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard socket).
        std::string address;
        // The address is a single peer that answers as the service (tests), not a message bus: calls and
        // signals then carry no bus names.
        bool peer = false;
    };

    SystemLocationService(Connection connection, std::function<void(Coordinate)> onFix,
                          std::function<void(const std::string& why)> onFailure);
    ~SystemLocationService();
    SystemLocationService(const SystemLocationService&) = delete;
    SystemLocationService& operator=(const SystemLocationService&) = delete;

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace platform
