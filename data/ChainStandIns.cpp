/*
 * Reads settings out of the stored configuration, deletes the read-news records and copies texts
 * from back-end replies into records. Settings and news are both reached through the root record
 * of the shared DataStorage, and a missing root is tolerated. The mapping functions work only on
 * the record and reply they are given. Apart from mapProduct, they write a field only when the
 * reply has a text for it.
 */
#include "data/ChainStandIns.h"

#include "data/AppData.h"
#include "data/Balance.h"
#include "data/Configuration.h"
#include "data/DataStorage.h"
#include "data/Invoice.h"
#include "data/News.h"
#include "data/Payment.h"
#include "data/Product.h"
#include "data/SafeValues.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/store/ManagedObjectContext.h"

using platform::Value;

namespace chainstandin {

// A missing root, missing configuration, non-dictionary settings and an unknown key all give the
// same null value. The key must match the stored spelling exactly.
Value configurationForKey(const std::string& key) {
    auto root = DataStorage::sharedInstance()->cachedData();
    auto configuration = root ? root->configuration() : nullptr;
    if (!configuration) return Value();
    const Value& settings = configuration->configurations();
    if (!settings.is_object()) return Value();
    auto it = settings.find(key);
    return it == settings.end() ? Value() : *it;
}

bool excludeFromSubscription(const std::shared_ptr<Subscription>&) { return false; }

void connectQuotasWithServicesWithMSISDN(const std::string&) {}

void clearUserData() {
    auto storage = DataStorage::sharedInstance();
    auto root = storage->cachedData();
    if (!root) return;
    // ReadedNews returns a separate vector, so deleting records does not disturb the loop. This
    // deletes the news records themselves, whereas removeReadedNews addresses just the relation.
    for (auto& news : root->ReadedNews()) storage->managedObjectContext()->deleteObject(news);
}

void mapSubscription(Subscription& subscription, const Value& reply) {
    // These names serve both as reply keys and as field names, so a field named differently in the
    // record cannot simply be added to the list.
    for (const char* key : {"Name", "SubscriptionType", "TrafficStatusCode", "Payment", "CustomerType"})
        if (auto text = SafeValues::safeTextForKey(reply, key)) subscription.setValue(key, *text);
}

void mapBalance(Balance& balance, const Value& record) {
    if (auto amount = SafeValues::safeTextForKey(record, "Amount")) balance.setAmount(amount);
    if (auto bonus = SafeValues::safeTextForKey(record, "Bonus")) balance.setBonus(bonus);
}

void mapInvoice(Invoice& invoice, const Value& record) {
    for (const char* key : {"InvoiceDate", "DueDate", "Total", "SubTotal", "Vat", "Payed"})
        if (auto text = SafeValues::safeTextForKey(record, key)) invoice.setValue(key, *text);
}

void mapPayment(Payment& payment, const Value& record) {
    // The reply key and the setter are spelled differently; both spellings are needed.
    if (auto amount = SafeValues::safeTextForKey(record, "Amount")) payment.setAmmount(amount);
}

void mapProduct(Product& product, const Value& record) {
    // These three results go to the setters untested, so an absent text is passed on too instead
    // of being skipped as in mapInvoice.
    product.setID(SafeValues::plainTextForKey(record, "@id"));
    product.setName(SafeValues::safeTextForKey(record, "Name"));
    product.setActive(SafeValues::safeTextForKey(record, "Active"));
}

void mapUser(User& user, const Value& reply) {
    if (auto name = SafeValues::safeTextForKey(reply, "Name")) user.setOwnerName(name);
}

}  // namespace chainstandin
