/*
 * Declares a cost row with two texts, a free-form value of service identifiers and a link to its
 * detail line.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class BalanceDetail;

// One cost row of a balance detail line.
class BalanceDetailRow : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "BalanceDetailRow";
    static std::shared_ptr<BalanceDetailRow> create();

    std::optional<std::string> amount() const { return stringValue("amount"); }
    void setAmount(std::optional<std::string> value) { record::setText(*this, "amount", std::move(value)); }
    std::optional<std::string> rowDescription() const { return stringValue("rowDescription"); }
    void setRowDescription(std::optional<std::string> value) {
        record::setText(*this, "rowDescription", std::move(value));
    }
    // Returns a reference to the stored value, not a copy. Take a copy if it has to outlast this
    // row or a later setServiceIDs.
    const platform::Value& serviceIDs() const { return value("serviceIDs"); }
    // Takes its argument by value and moves it on, so a caller that is done with a large list can
    // move it in and save a copy.
    void setServiceIDs(platform::Value value) { setValue("serviceIDs", std::move(value)); }

    std::shared_ptr<BalanceDetail> relatedBalanceDetail() const;
    void setRelatedBalanceDetail(const std::shared_ptr<BalanceDetail>& object);

protected:
    BalanceDetailRow() = default;
};
