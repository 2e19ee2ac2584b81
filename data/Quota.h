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
    void setCategory(std::optional<std::string> value) { record::setText(*this, "Category", std::move(value)); }
    std::optional<std::string> CategoryDetail() const { return stringValue("CategoryDetail"); }
    void setCategoryDetail(std::optional<std::string> value) {
        record::setText(*this, "CategoryDetail", std::move(value));
    }
    std::optional<std::string> Description() const { return stringValue("Description"); }
    void setDescription(std::optional<std::string> value) { record::setText(*this, "Description", std::move(value)); }
    std::optional<std::string> Unit() const { return stringValue("Unit"); }
    void setUnit(std::optional<std::string> value) { record::setText(*this, "Unit", std::move(value)); }
    std::optional<std::string> Used() const { return stringValue("Used"); }
    void setUsed(std::optional<std::string> value) { record::setText(*this, "Used", std::move(value)); }
    std::optional<std::string> Remaining() const { return stringValue("Remaining"); }
    void setRemaining(std::optional<std::string> value) { record::setText(*this, "Remaining", std::move(value)); }
    std::optional<std::string> Limit() const { return stringValue("Limit"); }
    void setLimit(std::optional<std::string> value) { record::setText(*this, "Limit", std::move(value)); }
    std::optional<std::string> topupLimit() const { return stringValue("topupLimit"); }
    void setTopupLimit(std::optional<std::string> value) { record::setText(*this, "topupLimit", std::move(value)); }
    std::optional<std::string> chargedAmount() const { return stringValue("chargedAmount"); }
    void setChargedAmount(std::optional<std::string> value) {
        record::setText(*this, "chargedAmount", std::move(value));
    }
    std::optional<std::string> ExpireDate() const { return stringValue("ExpireDate"); }
    void setExpireDate(std::optional<std::string> value) { record::setText(*this, "ExpireDate", std::move(value)); }
    std::optional<std::string> allowanceType() const { return stringValue("allowanceType"); }
    void setAllowanceType(std::optional<std::string> value) {
        record::setText(*this, "allowanceType", std::move(value));
    }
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
    // The same, taking the record's texts out of `data` rather than copying them (a reply read no more).
    void mapQuotaWithData(platform::Value&& data);
    // The expiry as a date: the text read as a back-end date, else its first ten characters plus one day.
    std::optional<double> expireDateParsed() const;
    // Days left as a float: 0 for the no-expiry date and for an expiry that does not read as a date (or is
    // missing), 1 within a day after expiry, 2 within a day before it, else the days left plus one.
    float remindDays() const;
};
