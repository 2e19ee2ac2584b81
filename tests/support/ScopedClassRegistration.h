#pragma once
#include <string>

#include "platform/foundation/ClassRegistry.h"

namespace testsupport {

// Registers `T` under `name` for the length of a scope and then puts back what the program registered there
// (or nothing), so that a stand-in under a real class name never outlives its test in a shared process.
template <class T>
class ScopedClassRegistration {
public:
    explicit ScopedClassRegistration(std::string name)
        : name_(std::move(name)), previous_(platform::ClassRegistry::shared().factory(name_)) {
        platform::ClassRegistry::shared().registerClass<T>(name_);
    }
    ~ScopedClassRegistration() {
        auto& registry = platform::ClassRegistry::shared();
        if (previous_) registry.registerClass(name_, previous_);
        else
            registry.unregisterClass(name_);
    }
    ScopedClassRegistration(const ScopedClassRegistration&) = delete;
    ScopedClassRegistration& operator=(const ScopedClassRegistration&) = delete;

private:
    std::string name_;
    platform::ClassRegistry::Factory previous_;
};

}  // namespace testsupport
