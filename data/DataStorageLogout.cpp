// DataStorage: what a log-out takes with it, and the end of the session when no user is left.
#include "data/Balance.h"
#include "data/BalanceDetail.h"
#include "data/BalanceDetailRow.h"
#include "data/DataPoint.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/GraphDataGroup.h"
#include "data/Info.h"
#include "data/Invoice.h"
#include "data/Payment.h"
#include "data/Product.h"
#include "data/ProductQuota.h"
#include "data/Quota.h"
#include "data/RequestFactory.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace {

using Doomed = std::vector<std::shared_ptr<platform::ManagedObject>>;

// The entities whose records come from a person's log-in and loads (not the configuration, the content, the
// read marks or the picture cache, which belong to the device).
constexpr const char* kPersonalEntities[] = {"Subscription", "Info", "Balance", "BalanceDetail", "BalanceDetailRow",
                                             "Quota", "Product", "ProductQuota", "Invoice", "Payment",
                                             "GraphDataGroup", "DataPoint"};

template <class T>
void add(Doomed& doomed, const std::vector<std::shared_ptr<T>>& objects) {
    for (auto& object : objects)
        if (object) doomed.push_back(object);
}

void addBalance(Doomed& doomed, const std::shared_ptr<Balance>& balance) {
    if (!balance) return;
    add(doomed, balance->Quotas());
    for (auto& detail : balance->BalanceDetails()) {
        if (!detail) continue;
        add(doomed, detail->balanceDetailRows());
        doomed.push_back(detail);
    }
    doomed.push_back(balance);
}

}  // namespace

void DataStorage::removeRecordsOfSubscription(const std::shared_ptr<Subscription>& subscription) {
    if (!subscription) return;
    Doomed doomed;
    for (auto& info : {subscription->User(), subscription->LegalResponsible(), subscription->InvoiceReceviver()})
        if (info) doomed.push_back(info);
    addBalance(doomed, subscription->balance());
    add(doomed, subscription->invoices());
    add(doomed, subscription->payments());
    for (auto& product : subscription->products()) {
        if (!product) continue;
        add(doomed, product->productQuotas());
        doomed.push_back(product);
    }
    for (auto& group : subscription->graphDataGroups()) {
        if (!group) continue;
        add(doomed, group->dataPoints());
        doomed.push_back(group);
    }
    managedObjectContext()->deleteObjects(doomed);
}

void DataStorage::removeRecordsOfUser(const std::shared_ptr<User>& user) {
    if (!user) return;
    Doomed doomed;
    addBalance(doomed, user->balance());
    add(doomed, user->invoices());
    add(doomed, user->payments());
    managedObjectContext()->deleteObjects(doomed);
}

void DataStorage::endSessionWhenNoUserIsLeft() {
    if (!EntitiesAggregator::shared()->users().empty()) return;
    // With nobody logged in, no record of a person's account has a reason to stay: also none that an earlier
    // refresh left behind without its subscription.
    auto context = managedObjectContext();
    Doomed doomed;
    for (auto entity : kPersonalEntities) add(doomed, context->executeFetchRequest(platform::FetchRequest(entity)));
    if (!doomed.empty()) context->deleteObjects(doomed);
    // Nothing of the person stays in the store's log either: the log is copied into the file and emptied.
    if (saveContext() && !persistentStoreCoordinator()->checkpointLog())
        platform::Log::error("DataStorage: the store's log could not be emptied after the last log-out");
    auth_ = false;
    balanceLoaded_.clear();
    backgroundLogins_.clear();
    lastSkipReport_.reset();
    lastLoginReply_.clear();
    pendingOrderNumbers_.clear();
    chainsNotKept_.clear();
    loginNumbersLeft_.reset();
    allSubscriptionsToDownload_.clear();
    auto factory = RequestFactory::shared();
    factory->setSts_tiket("");
    factory->setSts_tiket_name("");
    factory->setUser("");

    platform::SecretStore::shared().remove(kSessionSecretService, kTicketKey);
    auto defaults = platform::UserDefaults::standard();
    // The hashes of the people seen go too (they turn back into numbers at once); the read marks stay.
    for (const char* key : {kTicketKey, kTicketNameKey, kTokenTimeoutKey, kLoginKey, kPasswordKey, kPhoneNumberKey,
                            kUpdatingNumberKey, kReadMarksPeopleKey, kLoginCutShortKey})
        defaults->removeObjectForKey(key);
    defaults->synchronize();
    platform::Log::info("DataStorage: the last user logged out; the session has ended");
}
