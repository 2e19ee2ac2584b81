/*
 * Keeps a list of registrations and delivers each post to those whose name and sender match. A
 * post copies the matching callbacks under the mutex and calls them after releasing it, so a
 * callback may itself add or remove observers or post again. Registrations of observers that are
 * gone stay in the list until the next post sweeps them out.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: objects that static objects hold may remove themselves as observers at exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(std::weak_ptr<const void> observer, const std::string& name, Callback callback,
                                     std::weak_ptr<Object> sender) {
    // The raw addresses taken here serve only for comparison: removeObserver must get the same
    // address that this lock yields. Adding the same observer twice for a name is not filtered
    // out, so it is then called twice per post.
    auto key = observer.lock();
    auto senderStrong = sender.lock();
    std::lock_guard lock(mutex_);
    registrations_.push_back(Registration{observer, key.get(), name, sender, senderStrong.get(),
                                          std::make_shared<Callback>(std::move(callback))});
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::lock_guard lock(mutex_);
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                        [&](const Registration& r) {
                                            return r.observerKey == observer && (name.empty() || r.name == name);
                                        }),
                         registrations_.end());
}

void NotificationCenter::post(const std::string& name, std::shared_ptr<Object> object, Value userInfo) {
    post(Notification{name, std::move(object), std::move(userInfo)});
}

bool NotificationCenter::hasObservers(const std::string& name) {
    std::lock_guard lock(mutex_);
    return std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
        return (r.name.empty() || r.name == name) && !r.observer.expired();
    });
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::pair<std::weak_ptr<const void>, std::shared_ptr<Callback>>> targets;
    {
        std::lock_guard lock(mutex_);
        // Forget registrations whose observer is gone.
        registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                            [](const Registration& r) { return r.observer.expired(); }),
                             registrations_.end());
        for (auto& r : registrations_) {
            if (!r.name.empty() && r.name != notification.name) continue;
            if (r.senderKey) {
                // Comparing addresses alone is not enough: once the sender is destroyed, a new
                // object may get the same address and pass for it.
                if (r.sender.expired() || r.senderKey != notification.object.get()) continue;
            }
            targets.emplace_back(r.observer, r.callback);
        }
    }
    for (auto& target : targets) {
        const auto& callback = target.second;
        // The observer may have gone, or been removed, by an earlier callback of this post.
        auto alive = target.first.lock();
        // The strong reference lasts until the end of this round, so the observer cannot be
        // destroyed while its callback runs.
        if (!alive) continue;
        bool stillRegistered;
        {
            std::lock_guard lock(mutex_);
            // The shared callback pointer identifies one registration, even when an observer has
            // several for the same name.
            stillRegistered = std::any_of(registrations_.begin(), registrations_.end(),
                                          [&](const Registration& r) { return r.callback == callback; });
        }
        if (stillRegistered) (*callback)(notification);
    }
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(registrations_.begin(), registrations_.end(),
                                             [](const Registration& r) { return !r.observer.expired(); }));
}

void NotificationCenter::reset() {
    // Swapped out so that the callbacks are destroyed after the mutex is released: what they
    // captured may call removeObserver from its destructor, which locks the same mutex.
    std::vector<Registration> old;
    {
        std::lock_guard lock(mutex_);
        old.swap(registrations_);
    }
}

}  // namespace platform
