/*
 * Keeps a map from class names to factories behind one mutex, filled by registerClass and read by
 * create, which looks the factory up and calls it.
 */
#include "platform/foundation/ClassRegistry.h"

#include "platform/foundation/Log.h"

namespace platform {

ClassRegistry& ClassRegistry::shared() {
    // Registrations happen at static initialisation and must survive test resets: never reset.
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::registerClass(const std::string& name, Factory factory) {
    std::lock_guard lock(mutex_);
    factories_[name] = std::move(factory);
}

bool ClassRegistry::isRegistered(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return factories_.count(name) != 0;
}

ClassRegistry::Factory ClassRegistry::factory(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = factories_.find(name);
    // An empty Factory tests false, and calling it would throw std::bad_function_call.
    return it == factories_.end() ? Factory() : it->second;
}

void ClassRegistry::unregisterClass(const std::string& name) {
    std::lock_guard lock(mutex_);
    factories_.erase(name);
}

std::shared_ptr<Object> ClassRegistry::create(const std::string& name) const {
    // Copied out so that it runs without the lock: a factory may then use the registry itself, and
    // replacing its entry meanwhile does no harm.
    Factory factory;
    {
        std::lock_guard lock(mutex_);
        auto it = factories_.find(name);
        if (it != factories_.end()) factory = it->second;
    }
    if (!factory) {
        Log::error("No class registered under the name \"" + name + "\"");
        return nullptr;
    }
    return factory();
}

}  // namespace platform
