#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Object.h"

namespace platform {

// The appearance store: defaults per class, applied to instances made later. A view gets them when it
// first moves into a window; bar button items and tab-bar items when they are created. Settings apply in
// registration order, so a later setting for the same property wins.
//   Appearance::shared()->set<NavigationBar>([](NavigationBar& bar) { bar.setBarTintColor(purple); });
class Appearance {
public:
    static std::shared_ptr<Appearance> shared();

    template <class T>
    void set(std::function<void(T&)> setter) {
        entries_.push_back([setter = std::move(setter)](Object& object) {
            if (auto* typed = dynamic_cast<T*>(&object)) setter(*typed);
        });
    }

    void applyTo(Object& object) const;
    size_t count() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    std::vector<std::function<void(Object&)>> entries_;
};

}  // namespace platform
