#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class ProductQuota;
class Quota;
class Subscription;

// A product or service of a subscription: price plans, data plans, services, top-ups.
class Product : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "Product";
    static std::shared_ptr<Product> create();

    std::optional<std::string> ID() const { return stringValue("ID"); }
    void setID(const std::optional<std::string>& value) { record::setText(*this, "ID", value); }
    std::optional<std::string> name() const { return stringValue("name"); }
    void setName(const std::optional<std::string>& value) { record::setText(*this, "name", value); }
    std::optional<std::string> type() const { return stringValue("type"); }
    void setType(const std::optional<std::string>& value) { record::setText(*this, "type", value); }
    std::optional<std::string> active() const { return stringValue("active"); }
    void setActive(const std::optional<std::string>& value) { record::setText(*this, "active", value); }
    std::optional<std::string> hide() const { return stringValue("hide"); }
    void setHide(const std::optional<std::string>& value) { record::setText(*this, "hide", value); }
    std::optional<std::string> orderable() const { return stringValue("orderable"); }
    void setOrderable(const std::optional<std::string>& value) { record::setText(*this, "orderable", value); }
    std::optional<std::string> mandatory() const { return stringValue("mandatory"); }
    void setMandatory(const std::optional<std::string>& value) { record::setText(*this, "mandatory", value); }
    std::optional<std::string> shortDescr() const { return stringValue("shortDescr"); }
    void setShortDescr(const std::optional<std::string>& value) { record::setText(*this, "shortDescr", value); }
    std::optional<std::string> longDescr() const { return stringValue("longDescr"); }
    void setLongDescr(const std::optional<std::string>& value) { record::setText(*this, "longDescr", value); }
    std::optional<std::string> price() const { return stringValue("price"); }
    void setPrice(const std::optional<std::string>& value) { record::setText(*this, "price", value); }
    std::optional<std::string> pictureURL() const { return stringValue("pictureURL"); }
    void setPictureURL(const std::optional<std::string>& value) { record::setText(*this, "pictureURL", value); }
    std::optional<std::string> iconURL() const { return stringValue("iconURL"); }
    void setIconURL(const std::optional<std::string>& value) { record::setText(*this, "iconURL", value); }
    std::optional<std::string> category() const { return stringValue("category"); }
    void setCategory(const std::optional<std::string>& value) { record::setText(*this, "category", value); }
    std::optional<std::string> subscribeConfirm() const { return stringValue("subscribeConfirm"); }
    void setSubscribeConfirm(const std::optional<std::string>& value) {
        record::setText(*this, "subscribeConfirm", value);
    }
    std::optional<std::string> unsubscribeConfirm() const { return stringValue("unsubscribeConfirm"); }
    void setUnsubscribeConfirm(const std::optional<std::string>& value) {
        record::setText(*this, "unsubscribeConfirm", value);
    }
    std::optional<std::string> subscribeSuccess() const { return stringValue("subscribeSuccess"); }
    void setSubscribeSuccess(const std::optional<std::string>& value) {
        record::setText(*this, "subscribeSuccess", value);
    }
    std::optional<std::string> unsubscribeSuccess() const { return stringValue("unsubscribeSuccess"); }
    void setUnsubscribeSuccess(const std::optional<std::string>& value) {
        record::setText(*this, "unsubscribeSuccess", value);
    }
    std::optional<std::string> quotaType() const { return stringValue("quotaType"); }
    void setQuotaType(const std::optional<std::string>& value) { record::setText(*this, "quotaType", value); }
    std::optional<std::string> subscriptionNameOverride() const { return stringValue("subscriptionNameOverride"); }
    void setSubscriptionNameOverride(const std::optional<std::string>& value) {
        record::setText(*this, "subscriptionNameOverride", value);
    }
    std::optional<std::int64_t> sortIndex() const { return integerValue("sortIndex"); }
    void setSortIndex(std::optional<std::int64_t> value) { record::setNumber(*this, "sortIndex", value); }

    std::vector<std::shared_ptr<ProductQuota>> productQuotas() const;
    void addProductQuotasObject(const std::shared_ptr<ProductQuota>& object);
    void removeProductQuotasObject(const std::shared_ptr<ProductQuota>& object);
    void addProductQuotas(const std::vector<std::shared_ptr<ProductQuota>>& objects);
    void removeProductQuotas(const std::vector<std::shared_ptr<ProductQuota>>& objects);
    std::shared_ptr<Subscription> subscription() const;
    void setSubscription(const std::shared_ptr<Subscription>& object);
    std::shared_ptr<Quota> RelatedQuota() const;
    void setRelatedQuota(const std::shared_ptr<Quota>& object);

protected:
    Product() = default;

    // Back-end record mapping
public:
    void mapProductFormAPIWithData(const platform::Value& data);
    void mapQuotasWithData(const platform::Value& data);
    void clearProductQuotas();
};
