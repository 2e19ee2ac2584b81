/*
 * Declares a detail line whose plain fields are read and written inline by key, while its
 * relations are implemented in the source file, where the related classes are complete. The fields
 * live in the managed object base rather than in members, so getters read the stored value at each
 * call. Optional types let a field without a value differ from an empty text or a zero.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class Balance;
class BalanceDetailRow;

// One balance detail line with its cost rows.
class BalanceDetail : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "BalanceDetail";
    static std::shared_ptr<BalanceDetail> create();

    std::optional<std::string> Description() const { return stringValue("Description"); }
    void setDescription(std::optional<std::string> value) { record::setText(*this, "Description", std::move(value)); }
    std::optional<std::string> Category() const { return stringValue("Category"); }
    void setCategory(std::optional<std::string> value) { record::setText(*this, "Category", std::move(value)); }
    // The amount is text, not a number, so code that adds amounts up has to parse it first.
    std::optional<std::string> Amount() const { return stringValue("Amount"); }
    void setAmount(std::optional<std::string> value) { record::setText(*this, "Amount", std::move(value)); }
    // A line numbered 0 and a line without a number are different results; test the optional
    // before comparing or sorting.
    std::optional<std::int64_t> orderNumber() const { return integerValue("orderNumber"); }
    void setOrderNumber(std::optional<std::int64_t> value) { record::setNumber(*this, "orderNumber", value); }

    std::vector<std::shared_ptr<BalanceDetailRow>> balanceDetailRows() const;
    void addBalanceDetailRowsObject(const std::shared_ptr<BalanceDetailRow>& object);
    void removeBalanceDetailRowsObject(const std::shared_ptr<BalanceDetailRow>& object);
    void addBalanceDetailRows(const std::vector<std::shared_ptr<BalanceDetailRow>>& objects);
    void removeBalanceDetailRows(const std::vector<std::shared_ptr<BalanceDetailRow>>& objects);
    std::shared_ptr<Balance> RelatedBalance() const;
    void setRelatedBalance(const std::shared_ptr<Balance>& object);

protected:
    BalanceDetail() = default;

    // Back-end record mapping
public:
    void mapBalanceDetailWithData(const platform::Value& data);
};
