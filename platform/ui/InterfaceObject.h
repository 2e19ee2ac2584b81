#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

namespace platform {

// What an object needs to live in an interface file: named outlets that a load connects (a map of
// outlet name -> setter) and the wake-up call made once every object of the load is connected.
// Views, view controllers, bar items and gesture recognisers are interface objects; any other class that
// owns a file (is "File's Owner") derives from it too.
class InterfaceObject {
public:
    using OutletSetter = std::function<void(const std::shared_ptr<Object>&)>;
    using CollectionSetter = std::function<void(const std::vector<std::shared_ptr<Object>>&)>;

    virtual ~InterfaceObject() = default;

    // Called on every object made by an interface-file load, after all outlets are connected.
    virtual void awakeFromNib() {}

    bool hasOutlet(const std::string& name) const { return outlets_.count(name) || collections_.count(name); }
    // Connects one outlet; false when the object has no outlet of that name.
    bool connectOutlet(const std::string& name, const std::shared_ptr<Object>& value);
    bool connectOutletCollection(const std::string& name, const std::vector<std::shared_ptr<Object>>& values);

protected:
    // Declares an outlet. Typical use in a constructor: outlet("tableView", tableView_);
    void outlet(const std::string& name, OutletSetter setter) { outlets_[name] = std::move(setter); }
    template <class T>
    void outlet(const std::string& name, std::shared_ptr<T>& slot) {
        outlets_[name] = [&slot](const std::shared_ptr<Object>& o) { slot = std::dynamic_pointer_cast<T>(o); };
    }
    template <class T>
    void outlet(const std::string& name, std::weak_ptr<T>& slot) {
        outlets_[name] = [&slot](const std::shared_ptr<Object>& o) { slot = std::dynamic_pointer_cast<T>(o); };
    }
    // An outlet collection receives its objects in the order the file lists them.
    template <class T>
    void outletCollection(const std::string& name, std::vector<std::shared_ptr<T>>& slot) {
        collections_[name] = [&slot](const std::vector<std::shared_ptr<Object>>& list) {
            slot.clear();
            for (auto& o : list)
                if (auto t = std::dynamic_pointer_cast<T>(o)) slot.push_back(t);
        };
    }

private:
    std::map<std::string, OutletSetter> outlets_;
    std::map<std::string, CollectionSetter> collections_;
};

}  // namespace platform
