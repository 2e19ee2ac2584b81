/*
 * Creates invoice records and connects each to a subscription and a user by two separate
 * relations; neither setter here derives the other link.
 */
#include "data/Invoice.h"

#include "data/Subscription.h"
#include "data/User.h"

std::shared_ptr<Invoice> Invoice::create() { return std::shared_ptr<Invoice>(new Invoice()); }

std::shared_ptr<Subscription> Invoice::subscription() const { return toOne<Subscription>("subscription"); }
void Invoice::setSubscription(const std::shared_ptr<Subscription>& object) { setToOne("subscription", object); }

std::shared_ptr<User> Invoice::user() const { return toOne<User>("user"); }
void Invoice::setUser(const std::shared_ptr<User>& object) { setToOne("user", object); }
