#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Object.h"

namespace platform {

// Creates objects by class name with their plain initialiser ("create a class by name").
// Classes register themselves, each with one ClassRegistration at namespace scope in its own .cpp; registering a
// name again replaces its factory (tests that stand in for a class put the original back). Creating an unknown
// name answers none and logs the miss; isRegistered is a silent query.
class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;

    static ClassRegistry& shared();

    void registerClass(const std::string& name, Factory factory);
    bool isRegistered(const std::string& name) const;
    // The factory registered under `name`, empty when there is none (silent, like isRegistered).
    Factory factory(const std::string& name) const;
    void unregisterClass(const std::string& name);
    std::shared_ptr<Object> create(const std::string& name) const;

    template <class T>
    void registerClass(const std::string& name) {
        registerClass(name, [] { return std::static_pointer_cast<Object>(T::create()); });
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Factory> factories_;
};

// Registers T under `name` at static initialisation, at namespace scope in T's own .cpp:
//     const platform::ClassRegistration<Foo> registration(Foo::kClassName);
// It only stores the factory, so it may run before any other static of the program. Programs link the libraries
// that hold registrations whole so that these objects stay.
// A class made otherwise than by T::create() (from its interface file, say) passes its factory.
template <class T>
struct ClassRegistration {
    explicit ClassRegistration(const std::string& name) { ClassRegistry::shared().registerClass<T>(name); }
    ClassRegistration(const std::string& name, ClassRegistry::Factory factory) {
        ClassRegistry::shared().registerClass(name, std::move(factory));
    }
};

}  // namespace platform
