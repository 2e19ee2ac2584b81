/*
 * Gives typed access to a day's date, usage and amount, which the managed object base holds under
 * string keys. Those keys must match the DataPoint row in DataModelSchema; the numbers are
 * optional, so a missing value stays distinct from zero.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class GraphDataGroup;

// The usage of one day.
class DataPoint : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "DataPoint";
    static std::shared_ptr<DataPoint> create();

    // Seconds since 1970.
    std::optional<double> date() const { return dateValue("date"); }
    // The base class must be named, because this setter hides the inherited two-argument setDate.
    void setDate(std::optional<double> value) { platform::ManagedObject::setDate("date", value); }
    std::optional<double> usage() const { return numberValue("usage"); }
    void setUsage(std::optional<double> value) { record::setNumber(*this, "usage", value); }
    std::optional<double> amount() const { return numberValue("amount"); }
    void setAmount(std::optional<double> value) { record::setNumber(*this, "amount", value); }

    std::shared_ptr<GraphDataGroup> graphDataGroup() const;
    void setGraphDataGroup(const std::shared_ptr<GraphDataGroup>& object);

protected:
    DataPoint() = default;

    // Back-end record mapping
public:
    void mapDataPointWithData(const platform::Value& data);
};
