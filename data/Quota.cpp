/*
 * Links a usage quota to the balance it was reported in and to a product. The two relationships
 * are independent: the balance mapping adds the quota to its balance but only clears product
 * links.
 */
#include "data/Quota.h"

#include "data/Balance.h"
#include "data/Product.h"

std::shared_ptr<Quota> Quota::create() { return std::shared_ptr<Quota>(new Quota()); }

std::shared_ptr<Balance> Quota::RelatedBalance() const { return toOne<Balance>("RelatedBalance"); }
void Quota::setRelatedBalance(const std::shared_ptr<Balance>& object) { setToOne("RelatedBalance", object); }

std::shared_ptr<Product> Quota::RelatedProduct() const { return toOne<Product>("RelatedProduct"); }
void Quota::setRelatedProduct(const std::shared_ptr<Product>& object) { setToOne("RelatedProduct", object); }
