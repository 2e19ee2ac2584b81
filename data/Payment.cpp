/*
 * Ties a payment to its subscription and its user, two independent to-one relationships that the
 * managed object keeps by name.
 */
#include "data/Payment.h"

#include "data/Subscription.h"
#include "data/User.h"

// Uses new directly because std::make_shared cannot reach the protected constructor.
std::shared_ptr<Payment> Payment::create() { return std::shared_ptr<Payment>(new Payment()); }

std::shared_ptr<Subscription> Payment::subscription() const { return toOne<Subscription>("subscription"); }
void Payment::setSubscription(const std::shared_ptr<Subscription>& object) { setToOne("subscription", object); }

std::shared_ptr<User> Payment::user() const { return toOne<User>("user"); }
void Payment::setUser(const std::shared_ptr<User>& object) { setToOne("user", object); }
