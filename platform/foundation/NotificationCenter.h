#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform {

struct Notification {
    std::string name;
    std::shared_ptr<Object> object;  // the sender, may be none
    Value userInfo;                  // null when there is none
};

// The process-wide notification centre. Observers are held weakly: one that is gone is never called.
// Posting is synchronous, on the posting thread, in registration order.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Observe `name` ("" for every name) from any sender, or only from `sender` when one is given.
    void addObserver(std::weak_ptr<const void> observer, const std::string& name, Callback callback,
                     std::weak_ptr<Object> sender = {});
    // Removes the observer's registrations (all, or for one name).
    void removeObserver(const void* observer, const std::string& name = "");

    void post(const std::string& name, std::shared_ptr<Object> object = nullptr, Value userInfo = nullptr);
    // Whether a post of `name` now would reach an observer (of any sender): a poster may then skip making a
    // user info that nobody reads.
    bool hasObservers(const std::string& name);
    void post(const Notification& notification);

    size_t observerCount() const;
    void reset();

private:
    struct Registration {
        std::weak_ptr<const void> observer;
        const void* observerKey;
        std::string name;
        std::weak_ptr<Object> sender;
        const Object* senderKey;  // null: any sender
        std::shared_ptr<Callback> callback;
    };
    mutable std::mutex mutex_;
    std::vector<Registration> registrations_;
};

}  // namespace platform
