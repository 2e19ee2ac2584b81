#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

// The reachability flags of an address, as the application tests them.
struct ReachabilityFlags {
    bool reachable = false;
    bool connectionRequired = false;  // a link must come up before traffic can flow
    bool cellular = false;            // the route goes through a mobile-network (WWAN) interface
    bool operator==(const ReachabilityFlags&) const = default;
};

// What the flags are computed from: the machine's interfaces and its default routes.
struct NetworkInterfaceState {
    std::string name;
    bool up = false;       // administratively up
    bool running = false;  // the link is there (carrier)
    bool loopback = false;
    bool hasAddress = false;  // an IPv4 address, or an IPv6 address that is not link-local
};
struct NetworkSnapshot {
    std::vector<NetworkInterfaceState> interfaces;
    std::vector<std::string> defaultRouteInterfaces;  // IPv4 and IPv6 default routes, in table order
};

// Reachability of the zero address (0.0.0.0, port 0), that is of "the internet" through the default route.
// Flags come from the machine (getifaddrs, /proc/net/route, /proc/net/ipv6_route) unless an override is set (tests,
// demos); they are read once and kept until the kernel announces a change of a link, an address or a route (a
// route netlink socket watched by a background thread), so asking for them is cheap. A started monitor reports its
// first status on the next loop turn and then every change it sees when it looks again (every kPollInterval seconds of
// the run loop's clock) or when the override changes: through the status handler and the notification
// kChangedNotification (object: this instance). Main thread only.
class Reachability : public Object {
public:
    enum class Status { Unknown, NotReachable, ReachableViaWWAN, ReachableViaWiFi };

    static constexpr const char* kChangedNotification = "ReachabilityChangedNotification";
    static constexpr double kPollInterval = 2.0;

    static std::shared_ptr<Reachability> shared();
    // Starts watching the kernel's announcements of network changes now, rather than at the first look at the
    // flags (the watching takes a thread of its own). Any thread.
    static void prepare();

    // The flags now; absent when they cannot be read.
    std::optional<ReachabilityFlags> flags() const;
    Status currentStatus() const { return statusFromFlags(flags()); }

    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return timer_ != nullptr; }
    // The status last reported by the monitor; Unknown before its first report.
    Status status() const { return status_; }
    void setStatusHandler(std::function<void(Status)> handler) { statusHandler_ = std::move(handler); }

    // Forces the flags (absent: back to the machine's). A change of status is reported at once.
    void setOverride(std::optional<ReachabilityFlags> flags);
    void setOnline(bool online) { setOverride(online ? onlineFlags() : offlineFlags()); }
    static ReachabilityFlags onlineFlags() { return {true, false, false}; }
    static ReachabilityFlags offlineFlags() { return {}; }

    // The rules, for any snapshot.
    static std::optional<NetworkSnapshot> readSnapshot();
    static ReachabilityFlags flagsFromSnapshot(const NetworkSnapshot& snapshot);
    static Status statusFromFlags(const std::optional<ReachabilityFlags>& flags);
    static bool isCellularInterfaceName(std::string_view name);
    static const char* nameOf(Status status);

private:
    Reachability() = default;
    void evaluate();

    std::optional<ReachabilityFlags> override_;
    mutable std::optional<ReachabilityFlags> knownFlags_;  // the machine's flags as last read
    mutable long long knownGeneration_ = -1;               // the change count they were read at
    std::shared_ptr<Timer> timer_;
    Status status_ = Status::Unknown;
    std::function<void(Status)> statusHandler_;
};

}  // namespace platform
