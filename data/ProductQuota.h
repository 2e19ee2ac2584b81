/*
 * Describes one allowance included in a product, as four texts and a link to that product.
 * Product's mapping inserts one for each quota record, fills it here and then adds it to the
 * product; the next mapping deletes and replaces it.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class Product;

// What a product includes of one quota category.
class ProductQuota : public platform::ManagedObject {
public:
    // The product mapping passes this name to the context when it inserts a quota.
    static constexpr const char* kEntityName = "ProductQuota";
    static std::shared_ptr<ProductQuota> create();

    // Comes from the reply's "Type" and limit from its "Value": {"Type": "DATA", "Unit": "GB",
    // "Value": "5"} gives category "DATA", unit "GB" and limit "5".
    std::optional<std::string> category() const { return stringValue("category"); }
    void setCategory(std::optional<std::string> value) { record::setText(*this, "category", std::move(value)); }
    std::optional<std::string> unit() const { return stringValue("unit"); }
    void setUnit(std::optional<std::string> value) { record::setText(*this, "unit", std::move(value)); }
    std::optional<std::string> limit() const { return stringValue("limit"); }
    void setLimit(std::optional<std::string> value) { record::setText(*this, "limit", std::move(value)); }
    std::optional<std::string> allowanceType() const { return stringValue("allowanceType"); }
    void setAllowanceType(std::optional<std::string> value) {
        record::setText(*this, "allowanceType", std::move(value));
    }

    std::shared_ptr<Product> relatedProduct() const;
    void setRelatedProduct(const std::shared_ptr<Product>& object);

protected:
    ProductQuota() = default;

    // Back-end record mapping
public:
    // Copies `data` and runs the overload below on the copy, so the caller's record stays intact.
    void mapQuotaForProduct(const platform::Value& data);
    // The same, taking the texts out of `data` rather than copying them (a reply read no more).
    void mapQuotaForProduct(platform::Value&& data);
};
