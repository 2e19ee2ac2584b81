/*
 * Checks how network interfaces and default routes become reachability flags, and how flags become
 * a status. The first test feeds made-up snapshots through both conversions, so its results do not
 * depend on the machine's network. The second reads the real machine, and the last drives the
 * shared Reachability object through overrides. That last test depends on order: its handler and
 * observer are registered before monitoring starts, and pending work is run before the first
 * report is expected.
 */
#include "platform/net/Reachability.h"

#include "platform/foundation/NotificationCenter.h"
#include "tests/support/PlatformTest.h"

using platform::NetworkInterfaceState;
using platform::NetworkSnapshot;
using platform::Reachability;
using platform::ReachabilityFlags;

namespace {

class ReachabilityTest : public testsupport::PlatformTest {};

// Builds an interface that is not a loopback: the fixed false is the fourth field, which the
// loopback entry in the table below sets to true.
NetworkInterfaceState interface(std::string name, bool up, bool running, bool address) {
    return {std::move(name), up, running, false, address};
}

// Both conversions are checked for each case, so a failure shows which one broke. The second flag
// is set when the routed interface is up but not running, the third when it is cellular. A
// cellular link keeps its status while coming up, so {true, true, true} gives ReachableViaWWAN but
// {true, true, false} gives NotReachable.
TEST_F(ReachabilityTest, FlagsFollowTheDefaultRouteAndItsInterface) {
    const NetworkInterfaceState loopback{"lo", true, true, true, true};
    struct Case {
        const char* name;
        NetworkSnapshot snapshot;
        ReachabilityFlags flags;
        Reachability::Status status;
    };
    const std::vector<Case> cases = {
        {"flight mode: only loopback", {{loopback}, {}}, {}, Reachability::Status::NotReachable},
        {"interface up but no default route",
         {{loopback, interface("eth0", true, true, true)}, {}},
         {},
         Reachability::Status::NotReachable},
        {"wired default route",
         {{loopback, interface("eth0", true, true, true)}, {"eth0"}},
         {true, false, false},
         Reachability::Status::ReachableViaWiFi},
        {"cellular default route",
         {{loopback, interface("wwan0", true, true, true)}, {"wwan0"}},
         {true, false, true},
         Reachability::Status::ReachableViaWWAN},
        {"cellular link still coming up",
         {{loopback, interface("rmnet0", true, false, false)}, {"rmnet0"}},
         {true, true, true},
         Reachability::Status::ReachableViaWWAN},
        {"Wi-Fi without carrier",
         {{loopback, interface("wlan0", true, false, true)}, {"wlan0"}},
         {true, true, false},
         Reachability::Status::NotReachable},
        {"route through an interface that is down",
         {{loopback, interface("eth0", false, false, true)}, {"eth0"}},
         {},
         Reachability::Status::NotReachable},
        {"route through a vanished interface", {{loopback}, {"eth9"}}, {}, Reachability::Status::NotReachable},
        {"Wi-Fi preferred over cellular",
         {{loopback, interface("wwan0", true, true, true), interface("wlan0", true, true, true)}, {"wwan0", "wlan0"}},
         {true, false, false},
         Reachability::Status::ReachableViaWiFi},
        {"a working cellular link beats a dead Wi-Fi",
         {{loopback, interface("wlan0", true, false, false), interface("wwan0", true, true, true)}, {"wlan0", "wwan0"}},
         {true, false, true},
         Reachability::Status::ReachableViaWWAN},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto flags = Reachability::flagsFromSnapshot(c.snapshot);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(Reachability::statusFromFlags(flags), c.status);
    }
    // Having no flags at all is valid input too and gives the same status as flags that are all
    // unset.
    EXPECT_EQ(Reachability::statusFromFlags(std::nullopt), Reachability::Status::NotReachable);
}

TEST_F(ReachabilityTest, TheMachineSnapshotListsTheLoopbackInterface) {
    auto snapshot = Reachability::readSnapshot();
    // Ends the test on an empty optional, which the next check would otherwise dereference.
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(std::any_of(snapshot->interfaces.begin(), snapshot->interfaces.end(),
                            [](const NetworkInterfaceState& state) { return state.loopback; }));
    EXPECT_TRUE(Reachability::shared()->flags().has_value());
}

TEST_F(ReachabilityTest, TheOverrideForcesOfflineAndOnlineAndTheMonitorReportsChanges) {
    auto reachability = Reachability::shared();
    std::vector<Reachability::Status> reported;
    reachability->setStatusHandler([&](Reachability::Status status) { reported.push_back(status); });
    int notifications = 0;
    auto observer = std::make_shared<int>();
    platform::NotificationCenter::defaultCenter().addObserver(observer, Reachability::kChangedNotification,
                                                              [&](const platform::Notification&) { ++notifications; });

    // The override is in place before monitoring starts, so the first report is the forced offline
    // state whatever network the machine has.
    reachability->setOnline(false);
    EXPECT_EQ(reachability->flags(), Reachability::offlineFlags());
    EXPECT_TRUE(reported.empty()) << "nothing is reported before the monitor starts";

    reachability->startMonitoring();
    EXPECT_EQ(reachability->status(), Reachability::Status::Unknown) << "the first report comes on a later turn";
    runUntilIdle();
    EXPECT_EQ(reachability->status(), Reachability::Status::NotReachable);

    // Once monitoring runs, an override changes the status within the call, so no runUntilIdle is
    // needed here.
    reachability->setOnline(true);
    EXPECT_EQ(reachability->status(), Reachability::Status::ReachableViaWiFi);
    reachability->setOverride(ReachabilityFlags{true, true, true});
    EXPECT_EQ(reachability->status(), Reachability::Status::ReachableViaWWAN);
    reachability->setOverride(ReachabilityFlags{true, true, true});  // no change, no report
    advance(Reachability::kPollInterval * 3);                        // polling sees the same flags

    // One entry for each change of status: the first report, setOnline(true) and the first
    // cellular override. The repeated override and three poll intervals add none.
    EXPECT_EQ(reported, (std::vector<Reachability::Status>{Reachability::Status::NotReachable,
                                                           Reachability::Status::ReachableViaWiFi,
                                                           Reachability::Status::ReachableViaWWAN}));
    EXPECT_EQ(notifications, 3);
    reachability->stopMonitoring();
    EXPECT_FALSE(reachability->isMonitoring());
}

}  // namespace
