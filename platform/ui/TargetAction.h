#pragma once
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// A list of "target and action" pairs: the action is a function, the target its owner, held weakly. An action
// given without a target always runs; one whose target is gone is skipped.
template <class Sender>
class TargetActionList {
public:
    using Action = std::function<void(Sender&)>;

    static bool isEmptyWeak(const std::weak_ptr<void>& target) {
        std::weak_ptr<void> none;
        return !target.owner_before(none) && !none.owner_before(target);
    }

    void add(std::weak_ptr<void> target, Action action, unsigned events = 0) {
        if (!action) return;
        bool has = !isEmptyWeak(target);
        entries_.push_back({std::move(target), has, std::move(action), events});
    }
    // Removes the pairs of `target` (null: every pair) for the given events (0: all events).
    void remove(const void* target, unsigned events = 0) {
        std::erase_if(entries_, [&](const Entry& e) {
            bool targetMatches = !target || (e.hasTarget && e.target.lock().get() == target);
            bool eventMatches = events == 0 || (e.events & events);
            return targetMatches && eventMatches;
        });
    }
    // Runs the actions registered for any of `events` (0: every action), in registration order.
    void send(Sender& sender, unsigned events = 0) const {
        auto copy = entries_;
        for (auto& e : copy) {
            if (events != 0 && !(e.events & events)) continue;
            std::shared_ptr<void> target;
            if (e.hasTarget) {
                target = e.target.lock();
                if (!target) continue;
            }
            e.action(sender);
        }
    }
    bool has(unsigned events) const {
        for (auto& e : entries_)
            if (events == 0 || (e.events & events)) return true;
        return false;
    }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<void> target;
        bool hasTarget;
        Action action;
        unsigned events;
    };
    std::vector<Entry> entries_;
};

}  // namespace platform
