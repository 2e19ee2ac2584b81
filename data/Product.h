/*
 * Holds one product as a managed object, with typed access to attributes kept by name and the
 * mapping that fills them from a back-end record. A full mapping writes the texts first, then the
 * identifier and the quota type, and last rebuilds the product quotas from the same record.
 * Several names change on the way: the reply's "IsHidden" becomes "hide" and "ShortDescription"
 * becomes "shortDescr".
 */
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

    // Read from the reply's "@id". It is handed to record::takeText even when missing, whereas the
    // mapping skips the other missing texts.
    std::optional<std::string> ID() const { return stringValue("ID"); }
    void setID(std::optional<std::string> value) { record::setText(*this, "ID", std::move(value)); }
    std::optional<std::string> name() const { return stringValue("name"); }
    void setName(std::optional<std::string> value) { record::setText(*this, "name", std::move(value)); }
    std::optional<std::string> type() const { return stringValue("type"); }
    void setType(std::optional<std::string> value) { record::setText(*this, "type", std::move(value)); }
    // This and the next three flags are texts, not booleans: a JSON boolean or number is stored as
    // its text when the record is mapped.
    std::optional<std::string> active() const { return stringValue("active"); }
    void setActive(std::optional<std::string> value) { record::setText(*this, "active", std::move(value)); }
    std::optional<std::string> hide() const { return stringValue("hide"); }
    void setHide(std::optional<std::string> value) { record::setText(*this, "hide", std::move(value)); }
    std::optional<std::string> orderable() const { return stringValue("orderable"); }
    void setOrderable(std::optional<std::string> value) { record::setText(*this, "orderable", std::move(value)); }
    std::optional<std::string> mandatory() const { return stringValue("mandatory"); }
    void setMandatory(std::optional<std::string> value) { record::setText(*this, "mandatory", std::move(value)); }
    std::optional<std::string> shortDescr() const { return stringValue("shortDescr"); }
    void setShortDescr(std::optional<std::string> value) { record::setText(*this, "shortDescr", std::move(value)); }
    std::optional<std::string> longDescr() const { return stringValue("longDescr"); }
    void setLongDescr(std::optional<std::string> value) { record::setText(*this, "longDescr", std::move(value)); }
    // Kept as text; the mapping neither parses nor rounds it.
    std::optional<std::string> price() const { return stringValue("price"); }
    void setPrice(std::optional<std::string> value) { record::setText(*this, "price", std::move(value)); }
    std::optional<std::string> pictureURL() const { return stringValue("pictureURL"); }
    void setPictureURL(std::optional<std::string> value) { record::setText(*this, "pictureURL", std::move(value)); }
    std::optional<std::string> iconURL() const { return stringValue("iconURL"); }
    void setIconURL(std::optional<std::string> value) { record::setText(*this, "iconURL", std::move(value)); }
    std::optional<std::string> category() const { return stringValue("category"); }
    void setCategory(std::optional<std::string> value) { record::setText(*this, "category", std::move(value)); }
    // The four confirmation and success texts have the same names in the reply as here. One that
    // the reply lacks, or sends as null, keeps its earlier value.
    std::optional<std::string> subscribeConfirm() const { return stringValue("subscribeConfirm"); }
    void setSubscribeConfirm(std::optional<std::string> value) {
        record::setText(*this, "subscribeConfirm", std::move(value));
    }
    std::optional<std::string> unsubscribeConfirm() const { return stringValue("unsubscribeConfirm"); }
    void setUnsubscribeConfirm(std::optional<std::string> value) {
        record::setText(*this, "unsubscribeConfirm", std::move(value));
    }
    std::optional<std::string> subscribeSuccess() const { return stringValue("subscribeSuccess"); }
    void setSubscribeSuccess(std::optional<std::string> value) {
        record::setText(*this, "subscribeSuccess", std::move(value));
    }
    std::optional<std::string> unsubscribeSuccess() const { return stringValue("unsubscribeSuccess"); }
    void setUnsubscribeSuccess(std::optional<std::string> value) {
        record::setText(*this, "unsubscribeSuccess", std::move(value));
    }
    // The type of the first record in the reply's "Quotas": with "DATA" followed by "VOICE" this
    // is "DATA", and with no quotas there is no value. Only the full mapping sets it;
    // mapQuotasWithData alone leaves it as it was.
    std::optional<std::string> quotaType() const { return stringValue("quotaType"); }
    void setQuotaType(std::optional<std::string> value) { record::setText(*this, "quotaType", std::move(value)); }
    // Not written by the record mapping, so a value set here outlives a new mapping of the
    // product.
    std::optional<std::string> subscriptionNameOverride() const { return stringValue("subscriptionNameOverride"); }
    void setSubscriptionNameOverride(std::optional<std::string> value) {
        record::setText(*this, "subscriptionNameOverride", std::move(value));
    }
    // Also left alone by the record mapping.
    std::optional<std::int64_t> sortIndex() const { return integerValue("sortIndex"); }
    void setSortIndex(std::optional<std::int64_t> value) { record::setNumber(*this, "sortIndex", value); }

    // What the product includes, rebuilt by every mapping. The earlier quotas are deleted then, so
    // do not keep pointers to them across a mapping.
    std::vector<std::shared_ptr<ProductQuota>> productQuotas() const;
    void addProductQuotasObject(const std::shared_ptr<ProductQuota>& object);
    void removeProductQuotasObject(const std::shared_ptr<ProductQuota>& object);
    void addProductQuotas(const std::vector<std::shared_ptr<ProductQuota>>& objects);
    void removeProductQuotas(const std::vector<std::shared_ptr<ProductQuota>>& objects);
    std::shared_ptr<Subscription> subscription() const;
    void setSubscription(const std::shared_ptr<Subscription>& object);
    // A usage quota of a balance, unlike productQuotas. Mapping this product clears the link, and
    // so does mapping a balance of its subscription, so it has to be set after both.
    std::shared_ptr<Quota> RelatedQuota() const;
    void setRelatedQuota(const std::shared_ptr<Quota>& object);

protected:
    // Protected, so outside code gets a product from create() or through the store.
    Product() = default;

    // Back-end record mapping
public:
    // Works on a copy, so `data` stays whole for the caller. A missing or null text field leaves
    // its attribute unchanged, which lets a partial record update a product.
    void mapProductFormAPIWithData(const platform::Value& data);
    // The same, taking the record's texts out of `data` rather than copying them (a reply read no more).
    void mapProductFormAPIWithData(platform::Value&& data);
    // Replaces the product quotas with those of the "Quotas" field, a list or a single record;
    // without that field the product ends up with none. The product must already be in a context,
    // because new quotas are inserted through it.
    void mapQuotasWithData(const platform::Value& data);
    // Moves the quota records out of `data`. The full mapping therefore calls it last, after
    // reading the first quota's type.
    void mapQuotasWithData(platform::Value&& data);
    // Unlinks each quota, then deletes it if the product has a context. The loop runs over the
    // list that productQuotas() returns by value, so unlinking does not disturb it.
    void clearProductQuotas();
};
