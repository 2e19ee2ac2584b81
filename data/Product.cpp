/*
 * Implements a product's relationships: many product quotas, one subscription and one usage quota.
 * Each call passes a relationship name to the managed object, which keeps the links.
 */
#include "data/Product.h"

#include "data/ProductQuota.h"
#include "data/Quota.h"
#include "data/Subscription.h"

std::shared_ptr<Product> Product::create() { return std::shared_ptr<Product>(new Product()); }

std::vector<std::shared_ptr<ProductQuota>> Product::productQuotas() const {
    return toMany<ProductQuota>("productQuotas");
}
void Product::addProductQuotasObject(const std::shared_ptr<ProductQuota>& object) {
    addToMany("productQuotas", object);
}
// clearProductQuotas calls this first and then deletes the quota from the context.
void Product::removeProductQuotasObject(const std::shared_ptr<ProductQuota>& object) {
    removeFromMany("productQuotas", object);
}
void Product::addProductQuotas(const std::vector<std::shared_ptr<ProductQuota>>& objects) {
    // Copied into a vector of base pointers, as the generic call takes no list of a derived type.
    addToMany("productQuotas", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void Product::removeProductQuotas(const std::vector<std::shared_ptr<ProductQuota>>& objects) {
    removeFromMany("productQuotas",
                   std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

std::shared_ptr<Subscription> Product::subscription() const { return toOne<Subscription>("subscription"); }
void Product::setSubscription(const std::shared_ptr<Subscription>& object) { setToOne("subscription", object); }

std::shared_ptr<Quota> Product::RelatedQuota() const { return toOne<Quota>("RelatedQuota"); }
// Null removes the link; the product and balance mappings both pass it to drop a link that must be
// made again.
void Product::setRelatedQuota(const std::shared_ptr<Quota>& object) { setToOne("RelatedQuota", object); }
