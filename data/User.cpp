/*
 * Implements the user record, whose secrets and relations are kept in different places. The secret
 * and setSecret methods choose between the secret store and the record's own attributes by the
 * current userName, so a change of name has to move the secrets across. The token method keeps the
 * store's last answer in memory, and setSecret drops it on every write. Relations are passed on to
 * the managed object under their attribute names.
 */
#include "data/User.h"

#include "platform/foundation/SecretStore.h"

#include "data/Balance.h"
#include "data/Invoice.h"
#include "data/Payment.h"
#include "data/Subscription.h"

// The constructor is protected, so std::make_shared could not call it.
std::shared_ptr<User> User::create() { return std::shared_ptr<User>(new User()); }

namespace {
// Pairs each store service with the attribute that holds the secret while there is no name. Both
// setUserName and forgetSecrets walk this table, and setUserName counts on exactly two rows: a
// further secret needs a row here and larger bounds there.
const char* const kSecrets[][2] = {{User::kPasswordService, "password"}, {User::kTokenService, "token"}};
}

void User::setUserName(const std::optional<std::string>& value) {
    // Secrets held under the old name (or in memory) follow the record to its new name.
    std::optional<std::string> kept[2];
    // The order matters, since secret and setSecret go by the name in force when they are called.
    // On a rename from "a" to "b" the password is read and removed under "a", and only after the
    // name has changed is it written under "b". If the new name is empty, the secrets move back
    // into the record's attributes.
    for (int i = 0; i < 2; ++i) kept[i] = secret(kSecrets[i][0], kSecrets[i][1]);
    forgetSecrets();
    record::setText(*this, "userName", value);
    for (int i = 0; i < 2; ++i)
        if (kept[i]) setSecret(kSecrets[i][0], kSecrets[i][1], kept[i]);
}

void User::forgetSecrets() {
    for (auto& [service, memoryKey] : kSecrets) setSecret(service, memoryKey, std::nullopt);
}

std::optional<std::string> User::token() const {
    auto name = userName();
    if (!name || name->empty()) return secret(kTokenService, "token");
    // The stamp before the look-up: a change made meanwhile leaves the kept answer older than the store's.
    const auto stamp = platform::SecretStore::changeStamp();
    auto& kept = keptTicket_;
    // The name is compared as well as the stamp, because the store's answer belongs to one
    // account. The held flag tells "never asked" from "asked and found nothing", so a user without
    // a ticket is not looked up again either.
    if (kept.held && kept.stamp == stamp && kept.account == *name) return kept.value;
    auto value = platform::SecretStore::shared().get(kTokenService, *name);
    kept = {true, stamp, std::move(*name), value};
    return value;
}

std::optional<std::string> User::secret(const char* service, const char* memoryKey) const {
    auto name = userName();
    if (!name || name->empty()) return stringValue(memoryKey);
    return platform::SecretStore::shared().get(service, *name);
}

void User::setSecret(const char* service, const char* memoryKey, const std::optional<std::string>& value) {
    // Dropped before either branch below, so that token cannot return a value older than this
    // write. A password change passes here too and costs the next token call one more look-up.
    keptTicket_ = KeptTicket();
    auto name = userName();
    if (!name || name->empty()) {
        record::setText(*this, memoryKey, value);
        return;
    }
    // With a name, the store is the secret's only place, so a value left in the attribute is
    // cleared.
    record::setText(*this, memoryKey, std::nullopt);
    if (value) platform::SecretStore::shared().set(service, *name, *value);
    else
        platform::SecretStore::shared().remove(service, *name);
}

std::vector<std::shared_ptr<Subscription>> User::subscriptions() const { return toMany<Subscription>("subscriptions"); }
void User::addSubscriptionsObject(const std::shared_ptr<Subscription>& object) { addToMany("subscriptions", object); }
void User::removeSubscriptionsObject(const std::shared_ptr<Subscription>& object) {
    removeFromMany("subscriptions", object);
}
void User::addSubscriptions(const std::vector<std::shared_ptr<Subscription>>& objects) {
    // A vector of Subscription pointers does not convert to a vector of base pointers, so a new
    // one is built; the pointers are copied, the objects are shared. Invoices and payments do the
    // same.
    addToMany("subscriptions", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void User::removeSubscriptions(const std::vector<std::shared_ptr<Subscription>>& objects) {
    removeFromMany("subscriptions",
                   std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

std::shared_ptr<Balance> User::balance() const { return toOne<Balance>("balance"); }
void User::setBalance(const std::shared_ptr<Balance>& object) { setToOne("balance", object); }

std::vector<std::shared_ptr<Invoice>> User::invoices() const { return toMany<Invoice>("invoices"); }
void User::addInvoicesObject(const std::shared_ptr<Invoice>& object) { addToMany("invoices", object); }
void User::removeInvoicesObject(const std::shared_ptr<Invoice>& object) { removeFromMany("invoices", object); }
void User::addInvoices(const std::vector<std::shared_ptr<Invoice>>& objects) {
    // Converting to the base pointer needs the complete Invoice type, which the header only
    // forward-declares.
    addToMany("invoices", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void User::removeInvoices(const std::vector<std::shared_ptr<Invoice>>& objects) {
    removeFromMany("invoices", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

std::vector<std::shared_ptr<Payment>> User::payments() const { return toMany<Payment>("payments"); }
void User::addPaymentsObject(const std::shared_ptr<Payment>& object) { addToMany("payments", object); }
void User::removePaymentsObject(const std::shared_ptr<Payment>& object) { removeFromMany("payments", object); }
void User::addPayments(const std::vector<std::shared_ptr<Payment>>& objects) {
    addToMany("payments", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void User::removePayments(const std::vector<std::shared_ptr<Payment>>& objects) {
    removeFromMany("payments", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
