#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Object.h"

namespace platform {

// Creates objects by class name with their plain initialiser ("create a class by name").
// Classes register themselves; an unknown name answers none.
class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;

    static ClassRegistry& shared();

    void registerClass(const std::string& name, Factory factory);
    bool isRegistered(const std::string& name) const;
    std::shared_ptr<Object> create(const std::string& name) const;

    template <class T>
    void registerClass(const std::string& name) {
        registerClass(name, [] { return std::static_pointer_cast<Object>(T::create()); });
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Factory> factories_;
};

// Registers T under `name` at static initialisation: `static platform::ClassRegistration<Foo> reg("Foo");`
// Executables that create classes by name link their libraries whole so that these registrations stay.
template <class T>
struct ClassRegistration {
    explicit ClassRegistration(const std::string& name) { ClassRegistry::shared().registerClass<T>(name); }
};

}  // namespace platform
