/*
 * Picks the lane a new transfer starts on, from a record per origin of connections left open,
 * lanes already tried and whether the origin multiplexes. laneFor looks for an open connection
 * first, then for a lane that has yet to connect, and falls back to load alone. Replies and
 * failures correct the record through noteReply and noteFailure, all under one mutex. The same
 * shared object owns the libcurl share handle for TLS sessions and DNS.
 */
#include "platform/net/NetworkSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <optional>

#include "platform/net/NetworkSessionParts.h"

// Connection routing: which lane a transfer starts on, from what the lanes share about the origins' connections.

namespace platform {

// Where a connection to the origin waits, else (https) a lane with no connection to it, else the started lane with
// the fewest under way (the first of those tied); the first lane not started yet instead when none has started or each
// has kTransfersBeforeANewLane under way.
size_t NetworkSession::laneFor(const std::string& origin) const {
    std::array<size_t, kMostLanes> active{};
    for (size_t i = 0; i < lanes_.size(); ++i) active[i] = lanes_[i]->activeCount();
    // Both questions may change the shared record (a connection is claimed, a lane is marked as
    // reached), so ask once per transfer, not just to look.
    if (auto lane = shared_->laneWithConnection(origin, active, lanes_.size())) return *lane;
    if (auto lane = shared_->laneToConnect(origin, lanes_.size())) return *lane;
    std::optional<size_t> started, unstarted;
    for (size_t i = 0; i < lanes_.size(); ++i) {
        if (!lanes_[i]->started()) {
            if (!unstarted) unstarted = i;
        } else if (!started || active[i] < active[*started]) {
            started = i;
        }
    }
    // With lanes 0 and 1 started at 5 and 3 transfers and lane 2 not started, lane 1 is taken
    // while 3 is below the limit, otherwise lane 2.
    if (started && (!unstarted || active[*started] < kTransfersBeforeANewLane)) return *started;
    return unstarted.value_or(0);
}

NetworkSession::Shared::Shared() {
    share_ = curl_share_init();
    // Without a share handle the options below have nothing to act on, and share_ stays null for
    // the destructor's check.
    if (!share_) return;
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Shared::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

NetworkSession::Shared::~Shared() {
    if (share_) curl_share_cleanup(share_);  // after every lane's handles are gone
}

bool NetworkSession::Shared::multiplexes(const std::string& origin) const {
    std::lock_guard lock(originsMutex_);
    auto found = origins_.find(origin);
    return found != origins_.end() && found->second.multiplexes;
}

std::optional<size_t> NetworkSession::Shared::laneWithConnection(const std::string& origin,
                                                                 const std::array<size_t, kMostLanes>& active,
                                                                 size_t lanes) {
    std::lock_guard lock(originsMutex_);
    auto found = origins_.find(origin);
    if (found == origins_.end()) return std::nullopt;
    auto& state = found->second;
    std::optional<size_t> best;
    for (size_t lane = 0; lane < lanes && lane < state.open.size(); ++lane)
        if (state.open[lane] > 0 && (!best || active[lane] < active[*best])) best = lane;
    if (!best) return std::nullopt;
    if (state.multiplexes) {
        // The best lane has the fewest transfers, so if it is full, every other lane with a
        // connection is full too.
        if (active[*best] >= kStreamsPerConnection) return std::nullopt;
    } else {
        // A connection without multiplexing serves one transfer at a time, so it is claimed here;
        // noteReply counts it again if it is left open.
        --state.open[*best];
    }
    return best;
}

std::optional<size_t> NetworkSession::Shared::laneToConnect(const std::string& origin, size_t lanes) {
    if (origin.rfind("https:", 0) != 0) return std::nullopt;
    std::lock_guard lock(originsMutex_);
    auto& state = origins_[origin];
    for (size_t lane = 0; lane < lanes && lane < state.reached.size(); ++lane) {
        if (state.reached[lane]) continue;
        // Marked before the connection exists, so that a burst spreads out: with three lanes, the
        // first three calls get 0, 1 and 2, and the fourth gets none.
        state.reached[lane] = true;
        return lane;
    }
    return std::nullopt;
}

void NetworkSession::Shared::noteReply(const std::string& origin, size_t lane, bool multiplexed, bool leftOpen) {
    if (origin.empty() || lane >= kMostLanes) return;
    std::lock_guard lock(originsMutex_);
    auto& state = origins_[origin];
    state.multiplexes = multiplexed;
    state.reached[lane] = true;
    // One multiplexed connection carries many transfers, so it is set to 1 rather than counted up
    // per reply.
    if (multiplexed) state.open[lane] = 1;
    else if (leftOpen && state.open[lane] < kMostOpenCounted)
        ++state.open[lane];
}

void NetworkSession::Shared::noteFailure(const std::string& origin, size_t lane) {
    std::lock_guard lock(originsMutex_);
    if (auto found = origins_.find(origin); found != origins_.end() && lane < kMostLanes) {
        // Forgets the lane's connections to this origin and lets laneToConnect offer the lane
        // again.
        found->second.open[lane] = 0;
        found->second.reached[lane] = false;
    }
}

void NetworkSession::Shared::lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks_[index(data)].lock();
}

}  // namespace platform
