// DataStorage: what a log-out takes with it, and the end of the session when no user is left. What goes follows the
// store's model: the records a subscription owns go by the Cascade rules of its relationships (with what they own
// in turn), and the entities marked personal in the schema are what no log-out leaves behind.
#include "data/DataModelSchema.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/RequestFactory.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace {

using Doomed = std::vector<std::shared_ptr<platform::ManagedObject>>;

// The records `owner` reaches through the relationships `follows` picks.
template <class Follows>
Doomed linkedRecords(platform::ManagedObject& owner, Follows follows) {
    Doomed doomed;
    for (auto* relationship : owner.entity().relationships()) {
        if (!follows(*relationship)) continue;
        if (relationship->toMany) {
            for (auto& member : owner.toMany(relationship->name))
                if (member) doomed.push_back(member);
        } else if (auto one = owner.toOne(relationship->name)) {
            doomed.push_back(std::move(one));
        }
    }
    return doomed;
}

bool isPersonal(const std::string& entityName) {
    auto* spec = datamodel::entity(entityName);
    return spec && spec->personal;
}

}  // namespace

void DataStorage::removeRecordsOfSubscription(const std::shared_ptr<Subscription>& subscription) {
    SELFSERVICE_MAIN_THREAD_ONLY("DataStorage::removeRecordsOfSubscription");
    if (!subscription) return;
    // What the subscription owns; what those own goes with them by their own Cascade rules.
    managedObjectContext()->deleteObjects(linkedRecords(*subscription, [](const platform::RelationshipDescription& r) {
        return r.deleteRule == platform::DeleteRule::Cascade;
    }));
}

void DataStorage::removeRecordsOfUser(const std::shared_ptr<User>& user) {
    SELFSERVICE_MAIN_THREAD_ONLY("DataStorage::removeRecordsOfUser");
    if (!user) return;
    // The personal records that are this user's alone (their link back names one user): the account-level balance
    // (with what it owns), invoices and payments. The subscriptions are shared with the numbers' other users.
    managedObjectContext()->deleteObjects(linkedRecords(*user, [](const platform::RelationshipDescription& r) {
        return r.inverse && !r.inverse->toMany && r.destination && isPersonal(r.destination->name());
    }));
}

void DataStorage::endSessionWhenNoUserIsLeft() {
    SELFSERVICE_MAIN_THREAD_ONLY("DataStorage::endSessionWhenNoUserIsLeft");
    if (!EntitiesAggregator::shared()->users().empty()) return;
    // With nobody logged in, no record of a person's account has a reason to stay: also none that an earlier
    // refresh left behind without its subscription.
    auto context = managedObjectContext();
    Doomed doomed;
    for (auto& entity : datamodel::personalEntityNames())
        for (auto& record : context->executeFetchRequest(platform::FetchRequest(entity)))
            if (record) doomed.push_back(record);
    if (!doomed.empty()) context->deleteObjects(doomed);
    // Nothing of the person stays in the store's log either: the log is copied into the file and emptied.
    platform::StoreError error;
    if (!saveContext(&error)) {
        // The records stay pending and go with the next save that succeeds; the person hears that data could not be
        // kept.
        platform::Log::error("DataStorage: the last user's records could not be removed from the store: " +
                             error.description());
        reportSaveFailed();
    } else if (!persistentStoreCoordinator()->checkpointLog()) {
        platform::Log::error("DataStorage: the store's log could not be emptied after the last log-out");
    }
    session_ = Session();
    auto factory = RequestFactory::shared();
    factory->setSts_tiket("");
    factory->setSts_tiket_name("");
    factory->setUser("");

    if (!platform::SecretStore::shared().remove(kSessionSecretService, kTicketKey))
        platform::Log::error("DataStorage: the session ticket could not be removed from the secret store");
    auto defaults = platform::UserDefaults::standard();
    // The hashes of the people seen go too (they turn back into numbers at once); the read marks stay.
    for (const char* key : {kTicketKey, kTicketNameKey, kTokenTimeoutKey, kLoginKey, kPasswordKey, kPhoneNumberKey,
                            kUpdatingNumberKey, kReadMarksPeopleKey, kLoginCutShortKey})
        defaults->removeObjectForKey(key);
    if (!defaults->synchronize())
        platform::Log::error("DataStorage: the ended session's settings could not be written");
    platform::Log::info("DataStorage: the last user logged out; the session has ended");
}
