#pragma once
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// Every process-wide shared instance registers how to drop itself, so that the test fixture can give
// each test a clean process state. Resets run in reverse order of registration.
class SharedInstances {
public:
    static void addReset(std::function<void()> reset);
    static void resetAll();
};

// A lazily created shared instance that the test fixture can reset:
//   static std::shared_ptr<Foo> shared() { static platform::SharedInstance<Foo> s; return s.get([] { return
//   Foo::create(); }); }
template <class T>
class SharedInstance {
public:
    template <class Make>
    std::shared_ptr<T> get(Make make) {
        std::lock_guard lock(mutex_);
        if (!instance_) {
            instance_ = make();
            if (!registered_) {
                registered_ = true;
                SharedInstances::addReset([this] { reset(); });
            }
        }
        return instance_;
    }
    std::shared_ptr<T> current() {
        std::lock_guard lock(mutex_);
        return instance_;
    }
    void reset() {
        std::shared_ptr<T> old;
        {
            std::lock_guard lock(mutex_);
            old.swap(instance_);
        }
        // `old` is released outside the lock: its destructor may reach other shared instances.
    }

private:
    std::recursive_mutex mutex_;
    std::shared_ptr<T> instance_;
    bool registered_ = false;
};

}  // namespace platform
