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
    static constexpr const char* kEntityName = "ProductQuota";
    static std::shared_ptr<ProductQuota> create();

    std::optional<std::string> category() const { return stringValue("category"); }
    void setCategory(const std::optional<std::string>& value) { record::setText(*this, "category", value); }
    std::optional<std::string> unit() const { return stringValue("unit"); }
    void setUnit(const std::optional<std::string>& value) { record::setText(*this, "unit", value); }
    std::optional<std::string> limit() const { return stringValue("limit"); }
    void setLimit(const std::optional<std::string>& value) { record::setText(*this, "limit", value); }
    std::optional<std::string> allowanceType() const { return stringValue("allowanceType"); }
    void setAllowanceType(const std::optional<std::string>& value) { record::setText(*this, "allowanceType", value); }

    std::shared_ptr<Product> relatedProduct() const;
    void setRelatedProduct(const std::shared_ptr<Product>& object);

protected:
    ProductQuota() = default;

    // Back-end record mapping
public:
    void mapQuotaForProduct(const platform::Value& data);
};
