#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/foundation/Object.h"

namespace platform {

// The appearance store: defaults per class, applied to instances made later. A view gets them when it
// first moves into a window; bar button items and tab-bar items when they are created. Settings apply in
// registration order, so a later setting for the same property wins.
//   Appearance::shared()->set<NavigationBar>([](NavigationBar& bar) { bar.setBarTintColor(purple); });
//
// Which settings apply to an object depends only on its class, so the store finds them once per class (and per
// place of the object within it) and keeps the answer until the settings change: a view entering a window runs
// the settings for its class and tests no others.
class Appearance {
public:
    static std::shared_ptr<Appearance> shared();

    template <class T>
    void set(std::function<void(T&)> setter) {
        auto entries = std::make_shared<std::vector<Entry>>(*entries_);
        entries->push_back({[](Object& object) { return dynamic_cast<T*>(&object) != nullptr; },
                            [setter = std::move(setter)](Object& object) {
                                if (auto* typed = dynamic_cast<T*>(&object)) setter(*typed);
                            }});
        replaceEntries(std::move(entries));
    }

    void applyTo(Object& object) const;
    size_t count() const { return entries_->size(); }
    void clear() { replaceEntries(std::make_shared<std::vector<Entry>>()); }

private:
    struct Entry {
        bool (*matches)(Object&);
        std::function<void(Object&)> apply;
    };
    // An object's class and where its Object part lies within it: what a cast from that part answers.
    using Kind = std::pair<std::type_index, std::ptrdiff_t>;
    using Indices = std::vector<size_t>;

    void replaceEntries(std::shared_ptr<const std::vector<Entry>> entries);
    std::shared_ptr<const Indices> entriesFor(Object& object) const;

    // Replaced whole by a change, so that a setting being applied stays alive while a setter adds another.
    std::shared_ptr<const std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
    // The entries that apply to each kind of object seen since the last change, in registration order.
    mutable std::map<Kind, std::shared_ptr<const Indices>> entriesByKind_;
};

}  // namespace platform
