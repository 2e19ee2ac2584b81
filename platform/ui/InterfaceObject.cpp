/*
 * Passes a loaded object or list to the setter declared under a name; single outlets and
 * collections are looked up separately, so a name of one kind is unknown to the other.
 */
#include "platform/ui/InterfaceObject.h"

namespace platform {

bool InterfaceObject::connectOutlet(const std::string& name, const std::shared_ptr<Object>& value) {
    auto it = outlets_.find(name);
    if (it == outlets_.end()) return false;
    // True means only that the name exists: a typed slot becomes null when the object is of
    // another class.
    it->second(value);
    return true;
}

bool InterfaceObject::connectOutletCollection(const std::string& name,
                                              const std::vector<std::shared_ptr<Object>>& values) {
    auto it = collections_.find(name);
    if (it == collections_.end()) return false;
    it->second(values);
    return true;
}

}  // namespace platform
