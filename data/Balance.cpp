/*
 * Connects a balance to its quotas and detail lines, and to the subscription, user and root record
 * it refers to. Like the other records, it holds no pointers itself: the typed methods turn into
 * keyed calls on the managed object base. The two collections are independent of each other, so
 * changing the quotas does not touch the detail lines.
 */
#include "data/Balance.h"

#include "data/AppData.h"
#include "data/BalanceDetail.h"
#include "data/Quota.h"
#include "data/Subscription.h"
#include "data/User.h"

// The protected constructor can be reached from this member, but not from std::make_shared.
std::shared_ptr<Balance> Balance::create() { return std::shared_ptr<Balance>(new Balance()); }

std::vector<std::shared_ptr<Quota>> Balance::Quotas() const { return toMany<Quota>("Quotas"); }
void Balance::addQuotasObject(const std::shared_ptr<Quota>& object) { addToMany("Quotas", object); }
void Balance::removeQuotasObject(const std::shared_ptr<Quota>& object) { removeFromMany("Quotas", object); }
void Balance::addQuotas(const std::vector<std::shared_ptr<Quota>>& objects) {
    // Builds a temporary vector of base pointers, because the helper cannot take a vector of Quota
    // pointers. The copied shared pointers refer to the same quotas; no quota is duplicated.
    addToMany("Quotas", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void Balance::removeQuotas(const std::vector<std::shared_ptr<Quota>>& objects) {
    removeFromMany("Quotas", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

std::vector<std::shared_ptr<BalanceDetail>> Balance::BalanceDetails() const {
    return toMany<BalanceDetail>("BalanceDetails");
}
void Balance::addBalanceDetailsObject(const std::shared_ptr<BalanceDetail>& object) {
    addToMany("BalanceDetails", object);
}
void Balance::removeBalanceDetailsObject(const std::shared_ptr<BalanceDetail>& object) {
    removeFromMany("BalanceDetails", object);
}
void Balance::addBalanceDetails(const std::vector<std::shared_ptr<BalanceDetail>>& objects) {
    addToMany("BalanceDetails", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void Balance::removeBalanceDetails(const std::vector<std::shared_ptr<BalanceDetail>>& objects) {
    // The key has to be the one used by addBalanceDetails and the getter, otherwise the removal
    // would address another relation.
    removeFromMany("BalanceDetails",
                   std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

std::shared_ptr<Subscription> Balance::subscription() const { return toOne<Subscription>("subscription"); }
void Balance::setSubscription(const std::shared_ptr<Subscription>& object) { setToOne("subscription", object); }

std::shared_ptr<User> Balance::user() const { return toOne<User>("user"); }
void Balance::setUser(const std::shared_ptr<User>& object) { setToOne("user", object); }

// The key starts with a capital here, unlike "subscription" and "user"; keep the case as it is in
// both getter and setter.
std::shared_ptr<AppData> Balance::RelatedAppData() const { return toOne<AppData>("RelatedAppData"); }
void Balance::setRelatedAppData(const std::shared_ptr<AppData>& object) { setToOne("RelatedAppData", object); }
