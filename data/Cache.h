/*
 * Declares a cache entry that pairs a name with a block of bytes and points back to the root
 * record.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class AppData;

// One entry of the data cache: bytes under a name.
class Cache : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "Cache";
    static std::shared_ptr<Cache> create();

    std::optional<std::string> Name() const { return stringValue("Name"); }
    void setName(std::optional<std::string> value) { record::setText(*this, "Name", std::move(value)); }
    // The string serves as a byte container and may hold zero bytes, so take the length from
    // size() and not from a C string function.
    std::optional<std::string> Data() const { return dataValue("Data"); }
    // The base class name is required: this one-argument setData hides the inherited two-argument
    // one, and an unqualified call would not compile.
    void setData(std::optional<std::string> value) { platform::ManagedObject::setData("Data", std::move(value)); }

    std::shared_ptr<AppData> RelatedAppData() const;
    void setRelatedAppData(const std::shared_ptr<AppData>& object);

protected:
    Cache() = default;
};
