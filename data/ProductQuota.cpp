/*
 * Creates product quotas and keeps the link back to the product that includes them, as a named
 * to-one relationship.
 */
#include "data/ProductQuota.h"

#include "data/Product.h"

std::shared_ptr<ProductQuota> ProductQuota::create() { return std::shared_ptr<ProductQuota>(new ProductQuota()); }

std::shared_ptr<Product> ProductQuota::relatedProduct() const { return toOne<Product>("relatedProduct"); }
void ProductQuota::setRelatedProduct(const std::shared_ptr<Product>& object) { setToOne("relatedProduct", object); }
