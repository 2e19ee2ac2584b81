/*
 * Works out whether and how the machine is online and reports changes of that status. Interfaces
 * and default routes are read into a snapshot, reduced to flags and then to a status; the flags
 * are kept until a change counter, raised by a netlink thread, moves on. The monitor's timer and
 * setOverride both end in evaluate, which compares with the last reported status and tells the
 * handler first, then the notification centre. An override bypasses the machine's flags
 * altogether.
 */
#include "platform/net/Reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/net/NetworkSession.h"

namespace platform {

namespace {

// Bits of the flags column, which both route tables give in hex: 0003 passes the tests below,
// while 0201 is up but rejecting and is passed over.
constexpr unsigned kRouteUp = 0x0001;
constexpr unsigned kRouteReject = 0x0200;

// Keeps the first position of a name, so an interface with both an IPv4 and an IPv6 default route
// is listed once, in the order the tables gave it.
void addUnique(std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// /proc/net/route: "Iface Destination Gateway Flags RefCnt Use Metric Mask ...", addresses in hex.
void readIPv4DefaultRoutes(std::vector<std::string>& out) {
    std::ifstream file("/proc/net/route");
    std::string line;
    std::getline(file, line);  // column titles
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
        unsigned flagBits = static_cast<unsigned>(std::stoul(flags, nullptr, 16));
        if (destination == "00000000" && mask == "00000000" && (flagBits & kRouteUp) && !(flagBits & kRouteReject))
            addUnique(out, iface);
    }
}

// /proc/net/ipv6_route: "dest prefixlen src srcprefixlen nexthop metric refcnt use flags iface".
void readIPv6DefaultRoutes(std::vector<std::string>& out) {
    std::ifstream file("/proc/net/ipv6_route");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCount, use, flags, iface;
        if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refCount >> use >>
              flags >> iface))
            continue;
        unsigned flagBits = static_cast<unsigned>(std::stoul(flags, nullptr, 16));
        // A default route here is 32 hex zeros (128 bits) with a prefix length of zero; the table
        // may also list a rejecting default entry, which must not count as a way out.
        if (destination == std::string(32, '0') && prefix == "00" && (flagBits & kRouteUp) &&
            !(flagBits & kRouteReject))
            addUnique(out, iface);
    }
}

bool isUsableAddress(const sockaddr* address) {
    // getifaddrs may give an entry with no address at all; entries of other families, such as
    // link-layer ones, end in the false below.
    if (!address) return false;
    if (address->sa_family == AF_INET) return true;
    if (address->sa_family == AF_INET6) {
        auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    return false;
}

// Counts the changes of the machine's links, addresses and routes, as the kernel announces them (a route netlink
// socket read by a thread of its own, started on first use). Answers -1 when the announcements cannot be had:
// then every look at the flags reads the machine again.
long long networkChangeGeneration() {
    static std::atomic<long long> generation{0};
    // The initialiser runs once, even if several threads get here together, and its result is
    // final: a failed socket or bind means -1 for the rest of the process.
    static const bool watching = [] {
        int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) return false;
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups =
            RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return false;
        }
        std::thread([fd] {
            char buffer[8192];
            for (;;) {
                // The messages are not parsed; their arrival alone counts, since the reader of the
                // counter only asks whether it differs from the value it kept.
                ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n < 0 && errno == EINTR) continue;
                // Any announcement (or a lost one: the buffer overran) makes the kept flags stale.
                generation.fetch_add(1);
                // What was asked for on the network before the change does not go ahead of the main thread.
                NetworkSession::moveSessionGenerationOn();
                if (n == 0) break;
            }
        }).detach();
        return true;
    }();
    return watching ? generation.load() : -1;
}

}  // namespace

std::shared_ptr<Reachability> Reachability::shared() {
    static SharedInstance<Reachability> instance;
    // The constructor is private, so std::make_shared could not reach it.
    return instance.get([] { return std::shared_ptr<Reachability>(new Reachability()); });
}

void Reachability::prepare() { networkChangeGeneration(); }

std::optional<ReachabilityFlags> Reachability::flags() const {
    if (override_) return override_;
    // The machine's flags are read again only after the kernel announced a change.
    const long long generation = networkChangeGeneration();
    // The counter was taken before the machine is read: if it was 4 and a change during the
    // reading makes it 5, the flags are stored under 4 and the next call reads again. A failed
    // reading is kept in the same way, until the next change.
    if (generation >= 0 && knownGeneration_ == generation) return knownFlags_;
    auto snapshot = readSnapshot();
    knownFlags_ = snapshot ? std::optional<ReachabilityFlags>(flagsFromSnapshot(*snapshot)) : std::nullopt;
    knownGeneration_ = generation;
    return knownFlags_;
}

std::optional<NetworkSnapshot> Reachability::readSnapshot() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    NetworkSnapshot snapshot;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name) continue;
        // getifaddrs gives one entry per address, so a name can come up several times; the entries
        // are merged, and one usable address is enough for the interface.
        auto found = std::find_if(snapshot.interfaces.begin(), snapshot.interfaces.end(),
                                  [&](const NetworkInterfaceState& state) { return state.name == entry->ifa_name; });
        if (found == snapshot.interfaces.end()) {
            snapshot.interfaces.push_back({entry->ifa_name});
            // push_back may move the elements, so the iterator has to be taken again.
            found = std::prev(snapshot.interfaces.end());
        }
        found->up = found->up || (entry->ifa_flags & IFF_UP);
        found->running = found->running || (entry->ifa_flags & IFF_RUNNING);
        found->loopback = found->loopback || (entry->ifa_flags & IFF_LOOPBACK);
        found->hasAddress = found->hasAddress || isUsableAddress(entry->ifa_addr);
    }
    // The names were copied into strings, so nothing in the snapshot points into the freed list.
    freeifaddrs(list);
    readIPv4DefaultRoutes(snapshot.defaultRouteInterfaces);
    readIPv6DefaultRoutes(snapshot.defaultRouteInterfaces);
    return snapshot;
}

bool Reachability::isCellularInterfaceName(std::string_view name) {
    // Only the start of the name counts: "wwan0" matches and "wlan0" does not. A name shorter than
    // the prefix is simply unequal.
    for (std::string_view prefix : {"wwan", "wwp", "rmnet", "ccmni", "ppp"})
        if (name.substr(0, prefix.size()) == prefix) return true;
    return false;
}

ReachabilityFlags Reachability::flagsFromSnapshot(const NetworkSnapshot& snapshot) {
    // The interfaces the default routes go through, usable ones first and, among those, non-cellular first
    // (a fixed or Wi-Fi link is preferred over the mobile network).
    std::vector<const NetworkInterfaceState*> candidates;
    for (auto& name : snapshot.defaultRouteInterfaces) {
        auto found = std::find_if(snapshot.interfaces.begin(), snapshot.interfaces.end(),
                                  [&](const NetworkInterfaceState& state) { return state.name == name; });
        // The pointers lead into the caller's snapshot, which must stay unchanged while they are
        // used.
        if (found != snapshot.interfaces.end() && found->up && !found->loopback) candidates.push_back(&*found);
    }
    if (candidates.empty()) return {};
    auto usable = [](const NetworkInterfaceState* state) { return state->running && state->hasAddress; };
    // With wwan0 usable and eth0 up but without carrier, wwan0 comes first and the result is
    // reachable and cellular; once eth0 is running with an address, it goes ahead. Ties keep the
    // order of the route tables.
    std::stable_sort(candidates.begin(), candidates.end(), [&](auto* a, auto* b) {
        if (usable(a) != usable(b)) return usable(a);
        return !isCellularInterfaceName(a->name) && isCellularInterfaceName(b->name);
    });
    const NetworkInterfaceState* best = candidates.front();
    return {true, !usable(best), isCellularInterfaceName(best->name)};
}

Reachability::Status Reachability::statusFromFlags(const std::optional<ReachabilityFlags>& flags) {
    if (!flags || !flags->reachable) return Status::NotReachable;
    // Tested before connectionRequired, so a mobile link that still has to come up counts as WWAN,
    // whereas any other link in that state is not reachable.
    if (flags->cellular) return Status::ReachableViaWWAN;
    if (flags->connectionRequired) return Status::NotReachable;
    return Status::ReachableViaWiFi;
}

const char* Reachability::nameOf(Status status) {
    switch (status) {
        case Status::Unknown: return "unknown";
        case Status::NotReachable: return "not reachable";
        case Status::ReachableViaWWAN: return "reachable via WWAN";
        case Status::ReachableViaWiFi: return "reachable via Wi-Fi";
    }
    return "unknown";
}

void Reachability::startMonitoring() {
    if (timer_) return;
    // The timer and the queued first look hold only a weak reference, so monitoring does not keep
    // the instance alive.
    std::weak_ptr<Reachability> weak = self<Reachability>();
    timer_ = Timer::scheduled(
        kPollInterval, true,
        [weak](Timer&) {
            if (auto reachability = weak.lock()) reachability->evaluate();
        },
        weak);
    dispatchMain([weak] {
        // Monitoring may have been stopped before this turn of the loop, in which case nothing is
        // reported.
        if (auto reachability = weak.lock(); reachability && reachability->isMonitoring()) reachability->evaluate();
    });
}

void Reachability::stopMonitoring() {
    if (timer_) timer_->invalidate();
    // An empty timer_ is what isMonitoring() tests and what lets monitoring start again. status_
    // is kept, so a restart reports only a status that differs from the last one.
    timer_.reset();
}

void Reachability::setOverride(std::optional<ReachabilityFlags> flags) {
    // Comes before evaluate(), so the session generation has moved on by the time handlers hear of
    // the change. Removing the override counts as well as going offline.
    if (!flags || !flags->reachable) NetworkSession::moveSessionGenerationOn();
    override_ = flags;
    // An instance that has never reported and is not monitoring stays silent; one that has
    // reported before still does so after its monitor stopped.
    if (isMonitoring() || status_ != Status::Unknown) evaluate();
}

void Reachability::evaluate() {
    Status now = currentStatus();
    if (now == status_) return;
    // Set before anyone is told, so a handler that leads back here with the same status returns at
    // once instead of reporting again.
    status_ = now;
    // Keeps the instance alive until the notification is posted, even if the handler drops the
    // last other reference.
    auto self = this->self<Reachability>();
    if (statusHandler_) {
        // The copy lets the handler replace itself through setStatusHandler while it is running.
        auto handler = statusHandler_;
        handler(now);
    }
    NotificationCenter::defaultCenter().post(kChangedNotification, self);
}

}  // namespace platform
