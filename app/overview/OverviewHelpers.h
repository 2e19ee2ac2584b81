#pragma once
// Small helpers that several of the overview's cells and screens share.

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/InterfaceObject.h"

// The text in ASCII capitals, as the quota captions show it.
inline std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// An interface file's outlet that fills a weak slot with the object when it is of the slot's class.
template <class T>
platform::InterfaceObject::OutletSetter weakOutlet(std::weak_ptr<T>& slot) {
    return [&slot](const std::shared_ptr<platform::Object>& o) { slot = std::dynamic_pointer_cast<T>(o); };
}

// The brand the application runs as ("BRAND_NAME" in the defaults), empty when none is set.
inline std::string brand() { return platform::UserDefaults::standard()->stringForKey("BRAND_NAME").value_or(""); }

// Whether a stored object still belongs to a context and has not been deleted.
template <class T>
bool isLive(const std::shared_ptr<T>& object) {
    return object && !object->isDeleted() && object->managedObjectContext();
}
