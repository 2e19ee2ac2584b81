/*
 * Connects a subscription with its related records. The accessors hold no state of their own: each
 * passes a relationship name to helpers inherited from ManagedObject. Single links go through
 * toOne and setToOne, collections through toMany, addToMany and removeFromMany. All methods of one
 * relationship must pass the same name, and as the names are plain strings, the compiler does not
 * notice one that differs. The related classes are included in full because converting their
 * pointers to ManagedObject pointers needs the complete types.
 */
#include "data/Subscription.h"

#include "data/AppData.h"
#include "data/Balance.h"
#include "data/GraphDataGroup.h"
#include "data/Info.h"
#include "data/Invoice.h"
#include "data/Payment.h"
#include "data/Product.h"
#include "data/User.h"

// Uses new rather than std::make_shared, which could not reach the protected constructor. The
// method takes no context and sets no attribute; filling the record is left to the caller.
std::shared_ptr<Subscription> Subscription::create() { return std::shared_ptr<Subscription>(new Subscription()); }

// The "User" relationship leads to an Info record, not to a ::User; the accounts are under
// "userAccounts". Three relationships share the type Info, so only the name passed here tells them
// apart.
std::shared_ptr<Info> Subscription::User() const { return toOne<Info>("User"); }
void Subscription::setUser(const std::shared_ptr<Info>& object) { setToOne("User", object); }

std::shared_ptr<Info> Subscription::LegalResponsible() const { return toOne<Info>("LegalResponsible"); }
void Subscription::setLegalResponsible(const std::shared_ptr<Info>& object) { setToOne("LegalResponsible", object); }

// The spelling "InvoiceReceviver" is the relationship's name as data. Changing it in the getter
// alone would make reading and writing address different names.
std::shared_ptr<Info> Subscription::InvoiceReceviver() const { return toOne<Info>("InvoiceReceviver"); }
void Subscription::setInvoiceReceviver(const std::shared_ptr<Info>& object) { setToOne("InvoiceReceviver", object); }

// The leading :: is needed inside the class's scope, where plain User finds the member function
// User() instead of the class.
std::vector<std::shared_ptr<::User>> Subscription::userAccounts() const { return toMany<::User>("userAccounts"); }
void Subscription::addUserAccountsObject(const std::shared_ptr<::User>& object) { addToMany("userAccounts", object); }
void Subscription::removeUserAccountsObject(const std::shared_ptr<::User>& object) {
    removeFromMany("userAccounts", object);
}
void Subscription::addUserAccounts(const std::vector<std::shared_ptr<::User>>& objects) {
    // A vector of ::User pointers does not convert to a vector of ManagedObject pointers, even
    // though the single pointers do. The range constructor converts them one by one; the new
    // vector shares the same objects and does not copy them. An empty input simply gives an empty
    // vector.
    addToMany("userAccounts", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void Subscription::removeUserAccounts(const std::vector<std::shared_ptr<::User>>& objects) {
    removeFromMany("userAccounts",
                   std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

std::shared_ptr<Balance> Subscription::balance() const { return toOne<Balance>("balance"); }
void Subscription::setBalance(const std::shared_ptr<Balance>& object) { setToOne("balance", object); }

// The list comes back by value, so adding to or erasing from it leaves the relationship alone;
// changes go through the add and remove methods.
std::vector<std::shared_ptr<Invoice>> Subscription::invoices() const { return toMany<Invoice>("invoices"); }
void Subscription::addInvoicesObject(const std::shared_ptr<Invoice>& object) { addToMany("invoices", object); }
void Subscription::removeInvoicesObject(const std::shared_ptr<Invoice>& object) { removeFromMany("invoices", object); }
void Subscription::addInvoices(const std::vector<std::shared_ptr<Invoice>>& objects) {
    addToMany("invoices", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void Subscription::removeInvoices(const std::vector<std::shared_ptr<Invoice>>& objects) {
    removeFromMany("invoices", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

std::vector<std::shared_ptr<Product>> Subscription::products() const { return toMany<Product>("products"); }
void Subscription::addProductsObject(const std::shared_ptr<Product>& object) { addToMany("products", object); }
void Subscription::removeProductsObject(const std::shared_ptr<Product>& object) { removeFromMany("products", object); }
void Subscription::addProducts(const std::vector<std::shared_ptr<Product>>& objects) {
    addToMany("products", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void Subscription::removeProducts(const std::vector<std::shared_ptr<Product>>& objects) {
    removeFromMany("products", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

// ::Payment is the record class; unqualified, Payment would mean the text attribute's getter of
// this class.
std::vector<std::shared_ptr<::Payment>> Subscription::payments() const { return toMany<::Payment>("payments"); }
void Subscription::addPaymentsObject(const std::shared_ptr<::Payment>& object) { addToMany("payments", object); }
void Subscription::removePaymentsObject(const std::shared_ptr<::Payment>& object) {
    removeFromMany("payments", object);
}
void Subscription::addPayments(const std::vector<std::shared_ptr<::Payment>>& objects) {
    addToMany("payments", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void Subscription::removePayments(const std::vector<std::shared_ptr<::Payment>>& objects) {
    removeFromMany("payments", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

std::vector<std::shared_ptr<GraphDataGroup>> Subscription::graphDataGroups() const {
    return toMany<GraphDataGroup>("graphDataGroups");
}
void Subscription::addGraphDataGroupsObject(const std::shared_ptr<GraphDataGroup>& object) {
    addToMany("graphDataGroups", object);
}
void Subscription::removeGraphDataGroupsObject(const std::shared_ptr<GraphDataGroup>& object) {
    removeFromMany("graphDataGroups", object);
}
// Follows the same pattern as the other collections: the pointers are upcast into a temporary
// vector and handed over in one call instead of one call per group.
void Subscription::addGraphDataGroups(const std::vector<std::shared_ptr<GraphDataGroup>>& objects) {
    addToMany("graphDataGroups", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void Subscription::removeGraphDataGroups(const std::vector<std::shared_ptr<GraphDataGroup>>& objects) {
    removeFromMany("graphDataGroups",
                   std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

// A single link like "balance", so setting it names one AppData record rather than adding to a
// list.
std::shared_ptr<AppData> Subscription::RelatedAppData() const { return toOne<AppData>("RelatedAppData"); }
void Subscription::setRelatedAppData(const std::shared_ptr<AppData>& object) { setToOne("RelatedAppData", object); }
