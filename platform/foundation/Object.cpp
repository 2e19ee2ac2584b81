/*
 * Derives short class names from runtime type information, falling back to the raw name when
 * demangling fails.
 */
#include "platform/foundation/Object.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace platform {

std::string Object::className() const { return demangledClassName(typeid(*this)); }

std::string demangledClassName(const std::type_info& type) {
    int status = 0;
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && raw) ? raw : type.name();
    std::free(raw);
    // Drop namespaces and template arguments' outer qualification: keep the last component.
    auto templateStart = name.find('<');
    // Searching back from the '<' leaves the arguments alone: "platform::Box<platform::Item>"
    // becomes "Box<platform::Item>", not "Item>".
    auto searchEnd = templateStart == std::string::npos ? name.size() : templateStart;
    auto lastColon = name.rfind("::", searchEnd);
    if (lastColon != std::string::npos) name = name.substr(lastColon + 2);
    return name;
}

}  // namespace platform
