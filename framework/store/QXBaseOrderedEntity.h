#pragma once
#include <cstdint>
#include <optional>

#include "framework/store/QXBaseEntity.h"

// An entity kept in insertion order: each new object gets `orderID` = the current time in whole seconds
// plus a process-wide counter raised before each use, so objects inserted one after another in a run get
// increasing numbers. Locations count on their own; all other ordered entities share this class's counter.
class QXBaseOrderedEntity : public QXBaseEntity {
public:
    static constexpr const char* kEntityName = "QXBaseOrderedEntity";
    static constexpr const char* kOrderIDKey = "orderID";

    std::optional<std::int64_t> orderID() const { return integerValue(kOrderIDKey); }
    void setOrderID(std::int64_t orderID) { setValue(kOrderIDKey, orderID); }

    // The next value of the shared counter.
    static std::int64_t incrementalValue();

    void awakeFromInsert() override;

protected:
    QXBaseOrderedEntity() = default;
    // The counter of the object's class.
    virtual std::int64_t nextIncrementalValue() const { return incrementalValue(); }
};
