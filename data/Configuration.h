#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class AppData;

// The settings of the operator's configuration file, as one dictionary.
class Configuration : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "Configuration";
    static std::shared_ptr<Configuration> create();

    const platform::Value& configurations() const { return value("configurations"); }
    void setConfigurations(platform::Value value) { setValue("configurations", std::move(value)); }

    std::shared_ptr<AppData> appData() const;
    void setAppData(const std::shared_ptr<AppData>& object);

protected:
    Configuration() = default;
};
