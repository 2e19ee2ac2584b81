#pragma once
#include <cstdint>
#include <optional>
#include <string>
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

    // Configuration file mapping (the key table lives in ConfigurationMapping.cpp)
public:
    // Builds the dictionary of the key table from the file's "configuration" element and stores it as a whole.
    void mapConfigurationWithData(const platform::Value& data);
    // The dictionary of the key table for the "configuration" element (an "application" entry that is no
    // dictionary counts as empty).
    static platform::Value configurationsFromData(const platform::Value& data);
    // One boolean entry, default false / default true.
    static void booleanForKey(const std::string& key, const platform::Value& from, platform::Value& to);
    static void setDefaultBooleanForKey(const std::string& key, const platform::Value& from, platform::Value& to);
    // "unlimitedQuotas": category to the list of product identifiers.
    static platform::Value saveUnlimitedQuotasIDsFromData(const platform::Value& application);
};
