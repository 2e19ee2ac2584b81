/*
 * Keeps a process-wide registry of builder functions and turns one of them into connected objects
 * on each load. The builder only records objects and connections in an InterfaceBuilder; the load
 * then connects the outlets, wakes the objects and answers the top-level list, in that order. One
 * mutex guards the registry, not the loading.
 */
#include "platform/ui/InterfaceFile.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Log.h"

namespace platform {

// The templates make and addView already call this; adding their object again would wake it twice.
void InterfaceBuilder::add(const std::shared_ptr<Object>& object) {
    if (object) objects_.push_back(object);
}

void InterfaceBuilder::addTopLevel(const std::shared_ptr<Object>& object) {
    // Only lists the object for the answer. Waking goes by objects_, so an object made without
    // make needs add as well.
    if (object) topLevel_.push_back(object);
}

void InterfaceBuilder::connect(const std::string& outlet, const std::shared_ptr<Object>& destination) {
    // The null source stands for the owner, which the load fills in.
    connections_.push_back({nullptr, outlet, {destination}, false});
}

void InterfaceBuilder::connectCollection(const std::string& outlet, std::vector<std::shared_ptr<Object>> destinations) {
    connections_.push_back({nullptr, outlet, std::move(destinations), true});
}

void InterfaceBuilder::connect(const std::shared_ptr<Object>& source, const std::string& outlet,
                               const std::shared_ptr<Object>& destination) {
    connections_.push_back({source, outlet, {destination}, false});
}

std::mutex& InterfaceFile::mutex() {
    // A local static is built on first use, so registrations that run during static initialisation
    // find it ready whatever the order of the .cpp files.
    static std::mutex m;
    return m;
}

std::map<std::pair<std::string, std::string>, InterfaceFile::Builder>& InterfaceFile::files() {
    static std::map<std::pair<std::string, std::string>, Builder> map;
    return map;
}

void InterfaceFile::registerFile(const std::string& bundle, const std::string& name, Builder builder) {
    std::lock_guard lock(mutex());
    files()[{bundle, name}] = std::move(builder);
}

void InterfaceFile::unregisterFile(const std::string& bundle, const std::string& name) {
    std::lock_guard lock(mutex());
    files().erase({bundle, name});
}

bool InterfaceFile::exists(const std::string& name, const std::string& bundle) {
    std::lock_guard lock(mutex());
    return files().count({bundle, name}) > 0;
}

std::optional<std::vector<std::shared_ptr<Object>>> InterfaceFile::load(const std::string& name,
                                                                        const std::shared_ptr<Object>& owner,
                                                                        const std::string& bundle) {
    Builder builder;
    {
        // The builder is copied and the lock released before it runs. A builder or awakeFromNib
        // may load another file, which would deadlock on this non-recursive mutex if it were still
        // held.
        std::lock_guard lock(mutex());
        auto it = files().find({bundle, name});
        if (it != files().end()) builder = it->second;
    }
    if (!builder) {
        Log::error("No interface file named \"" + name + "\"" +
                   (bundle.empty() ? "" : " in the bundle \"" + bundle + "\""));
        return std::nullopt;
    }
    InterfaceBuilder context(owner);
    builder(context);

    for (auto& connection : context.connections_) {
        std::shared_ptr<Object> source = connection.source ? connection.source : owner;
        if (!source) continue;
        auto* target = dynamic_cast<InterfaceObject*>(source.get());
        bool connected = false;
        if (target) {
            // A single connection is recorded with exactly one destination, possibly null, so
            // front() has an element to read.
            connected = connection.collection
                            ? target->connectOutletCollection(connection.outlet, connection.destinations)
                            : target->connectOutlet(connection.outlet, connection.destinations.front());
        }
        // A source that is no InterfaceObject ends here too. Raising leaves the load before any
        // object is woken.
        if (!connected)
            raise("UnknownKeyException", "Interface file \"" + name + "\": " + source->className() +
                                             " has no outlet named \"" + connection.outlet + "\"");
    }
    // A separate pass, so awakeFromNib can rely on the outlets of all the objects. The owner is
    // not woken unless the builder added it.
    for (auto& object : context.objects_)
        if (auto* woken = dynamic_cast<InterfaceObject*>(object.get())) woken->awakeFromNib();
    return context.topLevel_;
}

}  // namespace platform
