/*
 * Keeps a list of settings and runs on an object those that match its class, remembering the
 * matches per kind of object.
 */
#include "platform/ui/Appearance.h"

#include <typeinfo>

#include "platform/foundation/SharedInstance.h"

namespace platform {

std::shared_ptr<Appearance> Appearance::shared() {
    static SharedInstance<Appearance> instance;
    return instance.get([] { return std::make_shared<Appearance>(); });
}

void Appearance::replaceEntries(std::shared_ptr<const std::vector<Entry>> entries) {
    entries_ = std::move(entries);
    // The cached answers are positions in the old list, so they must go whenever the list is
    // replaced.
    entriesByKind_.clear();
}

std::shared_ptr<const Appearance::Indices> Appearance::entriesFor(Object& object) const {
    // Casting to void gives the start of the complete object, so the difference below is the
    // offset of this Object part within it.
    const auto* whole = static_cast<const char*>(dynamic_cast<const void*>(&object));
    const Kind kind{std::type_index(typeid(object)), reinterpret_cast<const char*>(&object) - whole};
    auto found = entriesByKind_.find(kind);
    if (found != entriesByKind_.end()) return found->second;
    auto indices = std::make_shared<Indices>();
    for (size_t i = 0; i < entries_->size(); ++i)
        if ((*entries_)[i].matches(object)) indices->push_back(i);
    entriesByKind_.emplace(kind, indices);
    return indices;
}

void Appearance::applyTo(Object& object) const {
    // Both kept for the whole pass: a setter may change the settings, which then apply to objects made later.
    const auto entries = entries_;
    const auto indices = entriesFor(object);
    for (size_t i : *indices) (*entries)[i].apply(object);
}

}  // namespace platform
