/*
 * Gives typed access to one usage record whose values live in the ManagedObject base under string
 * keys; the class declares no data members of its own. Text attributes are read and written
 * inline, while relations go through the source file. The mapping methods at the end work from
 * back-end data and day counts.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

// Only declared here, since pointers in signatures need no more; the source file includes the full
// classes, which the conversion to ManagedObject pointers requires.
class DataPoint;
class Subscription;

// The daily usage of one service of a subscription.
class GraphDataGroup : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "GraphDataGroup";
    static std::shared_ptr<GraphDataGroup> create();

    std::optional<std::string> name() const { return stringValue("name"); }
    // The same key string must stand in the getter and the setter of a pair: if the two differed,
    // a written value would not be read back.
    void setName(std::optional<std::string> value) { record::setText(*this, "name", std::move(value)); }
    std::optional<std::string> unit() const { return stringValue("unit"); }
    void setUnit(std::optional<std::string> value) { record::setText(*this, "unit", std::move(value)); }
    std::optional<std::string> currency() const { return stringValue("currency"); }
    void setCurrency(std::optional<std::string> value) { record::setText(*this, "currency", std::move(value)); }
    std::optional<std::string> msisdn() const { return stringValue("msisdn"); }
    void setMsisdn(std::optional<std::string> value) { record::setText(*this, "msisdn", std::move(value)); }

    std::vector<std::shared_ptr<DataPoint>> dataPoints() const;
    void addDataPointsObject(const std::shared_ptr<DataPoint>& object);
    void removeDataPointsObject(const std::shared_ptr<DataPoint>& object);
    void addDataPoints(const std::vector<std::shared_ptr<DataPoint>>& objects);
    void removeDataPoints(const std::vector<std::shared_ptr<DataPoint>>& objects);
    std::shared_ptr<Subscription> subscription() const;
    void setSubscription(const std::shared_ptr<Subscription>& object);

protected:
    GraphDataGroup() = default;

    // Back-end record mapping
public:
    // One data point per calendar day from the first day of the earliest point's month up to today.
    void mapGraphDataGroupWithData(const platform::Value& data);
    void fillEmptyDataFromMonthBeginingWithNumbers(double start, int count);
    void fillEmptyDataPointsNumberFromDate(int count, double date);
    void addDataPointwithDifferenceDaysToDate(int days, double date);
};
