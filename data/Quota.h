#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class Balance;
class Product;

// One usage quota of a balance (data, voice, messages, money ...).
class Quota : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "Quota";
    static std::shared_ptr<Quota> create();

    std::optional<std::string> Category() const { return stringValue("Category"); }
    void setCategory(const std::optional<std::string>& value) { record::setText(*this, "Category", value); }
    std::optional<std::string> CategoryDetail() const { return stringValue("CategoryDetail"); }
    void setCategoryDetail(const std::optional<std::string>& value) { record::setText(*this, "CategoryDetail", value); }
    std::optional<std::string> Description() const { return stringValue("Description"); }
    void setDescription(const std::optional<std::string>& value) { record::setText(*this, "Description", value); }
    std::optional<std::string> Unit() const { return stringValue("Unit"); }
    void setUnit(const std::optional<std::string>& value) { record::setText(*this, "Unit", value); }
    std::optional<std::string> Used() const { return stringValue("Used"); }
    void setUsed(const std::optional<std::string>& value) { record::setText(*this, "Used", value); }
    std::optional<std::string> Remaining() const { return stringValue("Remaining"); }
    void setRemaining(const std::optional<std::string>& value) { record::setText(*this, "Remaining", value); }
    std::optional<std::string> Limit() const { return stringValue("Limit"); }
    void setLimit(const std::optional<std::string>& value) { record::setText(*this, "Limit", value); }
    std::optional<std::string> topupLimit() const { return stringValue("topupLimit"); }
    void setTopupLimit(const std::optional<std::string>& value) { record::setText(*this, "topupLimit", value); }
    std::optional<std::string> chargedAmount() const { return stringValue("chargedAmount"); }
    void setChargedAmount(const std::optional<std::string>& value) { record::setText(*this, "chargedAmount", value); }
    std::optional<std::string> ExpireDate() const { return stringValue("ExpireDate"); }
    void setExpireDate(const std::optional<std::string>& value) { record::setText(*this, "ExpireDate", value); }
    std::optional<std::string> allowanceType() const { return stringValue("allowanceType"); }
    void setAllowanceType(const std::optional<std::string>& value) { record::setText(*this, "allowanceType", value); }
    std::optional<std::int64_t> sortIndex() const { return integerValue("sortIndex"); }
    void setSortIndex(std::optional<std::int64_t> value) { record::setNumber(*this, "sortIndex", value); }
    const platform::Value& serviceIDs() const { return value("serviceIDs"); }
    void setServiceIDs(platform::Value value) { setValue("serviceIDs", std::move(value)); }
    std::optional<double> Aggregated() const { return numberValue("Aggregated"); }
    void setAggregated(std::optional<double> value) { record::setNumber(*this, "Aggregated", value); }

    std::shared_ptr<Balance> RelatedBalance() const;
    void setRelatedBalance(const std::shared_ptr<Balance>& object);
    std::shared_ptr<Product> RelatedProduct() const;
    void setRelatedProduct(const std::shared_ptr<Product>& object);

protected:
    Quota() = default;

    // Back-end record mapping and expiry
public:
    // Fills the quota from one quota record (fields read plainly, with the defaults of the back end's table).
    void mapQuotaWithData(const platform::Value& data);
    // The expiry as a date: the text read as a back-end date, else its first ten characters plus one day.
    std::optional<double> expireDateParsed() const;
    // Days left as a float: 0 for the no-expiry date and for an expiry that does not read as a date (or is
    // missing), 1 within a day after expiry, 2 within a day before it, else the days left plus one.
    float remindDays() const;
};
