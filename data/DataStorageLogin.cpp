// DataStorage: the session, the receiver, the log-in and the account load chains.
#include <algorithm>
#include <optional>

#include "data/Balance.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Invoice.h"
#include "data/Localized.h"
#include "data/Payment.h"
#include "data/Product.h"
#include "data/RequestFactory.h"
#include "data/SSErrorClassifier.h"
#include "data/SafeValues.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/HeapPages.h"
#include "platform/foundation/KillPoint.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkSession.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

using platform::Value;

namespace {

std::shared_ptr<platform::UserDefaults> defaults() { return platform::UserDefaults::standard(); }
std::shared_ptr<EntitiesAggregator> aggregator() { return EntitiesAggregator::shared(); }
double now() { return platform::Clock::current()->now(); }

bool configurationFlag(const std::string& key) { return DataStorage::sharedInstance()->configurationBoolForKey(key); }

std::optional<std::string> configurationText(const std::string& key) {
    auto value = DataStorage::sharedInstance()->configurationForKey(key);
    return value ? platform::values::textOf(*value) : std::nullopt;
}

// An account element's role: its "Role", or the first entry when "Role" is a list.
std::optional<std::string> roleOf(const Value& element) {
    const Value* role = SafeValues::safeValueForKey(element, "Role");
    if (role && role->is_array()) return role->empty() ? std::nullopt : SafeValues::text(&(*role)[0]);
    return SafeValues::text(role);
}

// The numbers of an account element's "Phone": a list of texts, or one text.
std::vector<std::string> phonesOf(const Value& element) {
    std::vector<std::string> phones;
    const Value* phone = SafeValues::safeValueForKey(element, "Phone");
    if (!phone) return phones;
    if (!phone->is_array()) {
        if (auto text = SafeValues::text(phone)) phones.push_back(*text);
        return phones;
    }
    for (auto& item : *phone)
        if (auto text = SafeValues::text(&item)) phones.push_back(*text);
    return phones;
}

bool isOwner(const std::shared_ptr<User>& user) { return user && user->role() == DataStorage::kOwnerRole; }

// From this many numbers new to the device, a log-in builds megabytes of records on the main thread: its heap is
// then grown in large steps of huge pages (platform::heap).
constexpr std::size_t kManyNewNumbers = 50;

// About what the main thread's heap grows by for each number new to the device during a log-in (its records, the
// replies' texts, the requests of its chain), and for a log-in's own work before and after the numbers: the room
// readied ahead of the allocator, no more (platform::heap::readyMainHeap).
constexpr std::size_t kMainHeapPerNewNumber = 12u << 10;
constexpr std::size_t kMainHeapPerLogIn = 2u << 20;
// Below this many new numbers the heap grows by less than a few huge pages in all, and readying it ahead would put
// whole huge pages in memory that the log-in fills only in part.
constexpr std::size_t kNumbersReadiedFor = 300;

// A number's next step, to go ahead of the main loop when the step's reply is one the step goes on after: a record
// (with at least one field after the subscription), the rule each step's completion applies; `after`, the step that
// follows it, goes ahead of the main loop in turn. Not while saves are failing: a step that cannot be kept ends its
// chain.
RequestFactory::FollowUp nextStep(bool savesFailing, RequestFactory::Step step, const std::string& msisdn,
                                  const std::string& token, bool withFields = false,
                                  RequestFactory::FollowUp after = nullptr) {
    if (savesFailing) return nullptr;
    return RequestFactory::shared()->stepFollowUp(
        step, msisdn, token,
        [withFields](const platform::HttpResponse& reply) {
            return RequestFactory::repliesWithRecord(reply, withFields);
        },
        std::move(after));
}

// The rest of a number's chain after its usage under its `token`: a refresh goes on with the products, a load with
// the invoices and then the products. Within one session generation a number's ticket stays the one read here (a
// ticket changes only with a log-in, and the users of a number only with a log-in or a log-out, each of which moves
// the generation on), so the later steps are made with it at once and may all go ahead of the main thread.
RequestFactory::FollowUp nextAfterUsage(bool savesFailing, const std::string& msisdn, bool noCache,
                                        const std::string& token) {
    if (savesFailing) return nullptr;
    auto products = nextStep(false, RequestFactory::Step::Products, msisdn, token);
    return noCache ? products : nextStep(false, RequestFactory::Step::Invoices, msisdn, token, false, products);
}

// Whether the steps of an owner's number after its subscription go under the owner's own ticket, as the usage step
// reads it then (RequestFactory::tokenForMSISDN: the number's one user, or its owner among several) once the
// subscription step has added the owner to the number: unless another owner shares the stored number.
bool ownerTicketGoesOn(const std::shared_ptr<Subscription>& stored, const std::shared_ptr<User>& owner) {
    if (!stored) return true;
    for (auto& other : stored->userAccounts())
        if (other != owner && isOwner(other)) return false;
    return true;
}

// A record the caller held that has been deleted since (a log-out): its late replies are dropped.
template <class T>
bool gone(const std::weak_ptr<T>& held, bool wasHeld) {
    if (!wasHeld) return false;
    auto object = held.lock();
    auto context = object ? object->managedObjectContext() : nullptr;
    return !object || !context || object->isDeleted() || !context->objectRegisteredForID(object->objectID());
}

// The failure text of a step of a number's chain. A 403 there is the back end refusing that one request (a
// session it does not accept is answered 401); only the log-in's 403 means a wrong name or password.
std::string chainStepFailureText(long status) {
    if (status == 403) return localized(DataStorage::kRequestRefusedKey);
    return SSErrorClassifier::errorStringFromCode(status);
}

// A step's reply that is no record at all (nothing, a list, a bare value) cannot be applied: the step fails as
// if the server had sent unreadable data, and what is stored for the number stays as it was.
std::string unreadableReplyText() { return localized(SSErrorClassifier::kInvalidData); }

// The log-in reply's ticket value and cookie name, both non-empty texts; none when either is missing.
std::optional<std::pair<std::string, std::string>> ticketOf(const Value& reply) {
    const Value* value = SafeValues::safeValueForKey(reply, "Value");
    const Value* name = SafeValues::safeValueForKey(reply, "Name");
    if (!value || !value->is_string() || !name || !name->is_string()) return std::nullopt;
    if (value->get_ref<const std::string&>().empty() || name->get_ref<const std::string&>().empty())
        return std::nullopt;
    return std::make_pair(value->get<std::string>(), name->get<std::string>());
}

// What is left of a reply once it has been applied goes to be freed on a network thread, where replies are read (and
// their memory was taken): the main thread does not pay for freeing what it did not make.
void disposeOfReply(Value&& reply) {
    if (reply.is_null()) return;
    auto session = platform::NetworkSession::current();
    if (!session) return;
    auto parsed = std::make_shared<platform::ParsedJSONReply>();
    parsed->value = std::move(reply);
    platform::HttpResponse response;
    response.setParsedJSON(std::move(parsed));
    session->dispose(0, std::move(response));
}

void dropped(const std::string& what) {
    platform::Log::info("DataStorage: " + what + " reply dropped: its user or subscription is gone");
}

}  // namespace

// MARK: - Session

void DataStorage::setUpSession() {
    session_.auth = false;
    shouldSaveData_ = true;
    session_.balanceLoaded.clear();
    auto d = defaults();
    // Secrets never stay in the defaults file: a ticket or password written there in clear is moved out
    // (the ticket into the secret store) or blanked.
    if (auto clear = d->stringForKey(kTicketKey)) {
        if (!clear->empty()) platform::SecretStore::shared().set(kSessionSecretService, kTicketKey, *clear);
        d->removeObjectForKey(kTicketKey);
    }
    if (auto clear = d->stringForKey(kPasswordKey); clear && !clear->empty()) d->setString(kPasswordKey, "");

    // A session stored at the previous chain end is resumed without a request.
    const std::string ticket = storedTicket();
    const std::string ticketName = d->stringForKey(kTicketNameKey).value_or("");
    auto factory = RequestFactory::shared();
    // A ticket is never kept without its user: a log-in whose user could not be stored leaves no session.
    const auto users = managedObjectContext()->fetch<User>(platform::FetchRequest(User::kEntityName));
    if (!ticket.empty() && users.empty()) {
        platform::Log::info("DataStorage: a stored session without its user is not resumed");
        platform::SecretStore::shared().remove(kSessionSecretService, kTicketKey);
        d->removeObjectForKey(kTicketNameKey);
        d->removeObjectForKey(kLoginCutShortKey);
        return;
    }
    if (!ticket.empty()) factory->setSts_tiket(ticket);
    if (!ticketName.empty()) factory->setSts_tiket_name(ticketName);
    session_.auth = !ticket.empty() && !ticketName.empty();
    // A log-in cut short before all its numbers were stored: they are loaded again, in the background.
    const auto cutShort = d->stringForKey(kLoginCutShortKey).value_or("");
    if (cutShort.empty()) return;
    std::shared_ptr<User> user;
    for (auto& stored : users)
        if (stored->userName() == cutShort) user = stored;
    if (!session_.auth || !user) {
        d->removeObjectForKey(kLoginCutShortKey);
        return;
    }
    platform::Log::info("DataStorage: the last log-in was cut short; its numbers are loaded again");
    std::weak_ptr<User> weakUser = user;
    platform::dispatchMain([weakUser] {
        auto self = DataStorage::sharedInstance();
        if (auto user = weakUser.lock(); user && self->session_.auth) self->loadAllSubscriptionsForUser(user, true);
    });
}

// A number counts once its chain has stored its last step, or once it was refused.
void DataStorage::numberOfLogInStored(const std::string& msisdn) {
    if (!session_.loginNumbersLeft) return;
    session_.loginNumbersLeft->erase(msisdn);
    if (!session_.loginNumbersLeft->empty()) return;
    session_.loginNumbersLeft.reset();
    // Written with the defaults' next write (a chain end's): a start before that loads the numbers once more.
    defaults()->removeObjectForKey(kLoginCutShortKey);
}

std::string DataStorage::storedTicket() {
    return platform::SecretStore::shared().get(kSessionSecretService, kTicketKey).value_or("");
}

void DataStorage::setShouldSaveData(bool save) {
    if (!save) platform::NetworkSession::moveSessionGenerationOn();
    shouldSaveData_ = save;
}

bool DataStorage::isRenewingSession(const std::string& userName) const {
    return session_.backgroundLogins.count(userName) > 0;
}

void DataStorage::endBackgroundLogin(const std::string& userName) { session_.backgroundLogins.erase(userName); }

// MARK: - Receiver

bool DataStorage::setReciver(std::weak_ptr<const void> object, ReceiverMethod method) {
    eventObject_ = std::move(object);
    eventSelector_ = std::move(method);
    return true;
}

bool DataStorage::hasReceiver() const { return eventSelector_ && !eventObject_.expired(); }

void DataStorage::callReceiver(const Value& result, ReceiverCall why) {
    auto object = eventObject_.lock();  // held for the call
    if (!object || !eventSelector_) return;
    auto method = eventSelector_;  // the call may register another receiver
    method(result, why);
}

void DataStorage::showWaitViewWithText(const std::string& text, bool inBackground) {
    if (!inBackground) DataLayerHost::current()->showWaitViewWithText(text);
}

Value DataStorage::convertToArray(const Value& value) {
    if (value.is_null() || value.is_discarded()) return Value();
    if (value.is_array()) return value;
    return Value::array({value});
}

bool DataStorage::canLoad() {
    if (!session_.auth || !RequestFactory::internetConnectionStatus()) return false;
    session_.lastSkipReport.reset();  // a step goes out: a later skip is news again
    return true;
}

void DataStorage::skipStep(bool inBackground) {
    if (inBackground) return callReceiver(Value(), ReceiverCall::NotLoaded);
    // In the foreground the chain ends for the screen that waits: the overlay goes and the user learns why,
    // once for the numbers that stop together (within a few seconds and with no step sent in between). A
    // session being renewed in the background needs no word.
    DataLayerHost::current()->hideWaitView();
    std::string reason;
    if (!RequestFactory::internetConnectionStatus()) reason = localized("CONNECTION_CHECK");
    else if (session_.backgroundLogins.empty())
        reason = localized(SSErrorClassifier::kSessionExpired);
    const bool told = session_.lastSkipReport && now() - *session_.lastSkipReport < kSkipReportInterval;
    if (reason.empty() || told) return callReceiver(Value(), ReceiverCall::NotLoaded);
    session_.lastSkipReport = now();
    if (hasReceiver()) callReceiver(Value{{"errorMessage", reason}}, ReceiverCall::NotLoaded);
    else
        DataLayerHost::current()->showErrorMessage(reason);
}

// MARK: - Log-in

void DataStorage::prepareForLogIn() {
    auto context = managedObjectContext();
    if (auto coordinator = context ? context->persistentStoreCoordinator() : nullptr)
        coordinator->prepareSaveStatements();
    for (const char* date : {"2000-01-01+00:00", "2000-01-01", "2000-01-01T00:00:00+0000"})
        SelfServiceFormatting::dateFromSelfServiceString(std::string_view(date));
    // The heap's free top, which the log-in's first replies are built in, faulted in while the person types.
    platform::heap::readyMainHeap(kMainHeapPerLogIn);
}

void DataStorage::authenticateUser(const std::string& userName, const std::string& password, bool passwordSaved,
                                   bool inBackground) {
    // One background log-in per user at a time: timers, expiry tests and 401s of several numbers all ask.
    if (inBackground && isRenewingSession(userName)) {
        platform::Log::info("DataStorage: a background log-in of this user is already under way");
        return;
    }
    // The session in force stays until a log-in reply replaces it: a log-in that is refused, or that fails,
    // must not stop the chains that run on it nor tell their screen that the session has expired.
    if (!configurationFlag("allowLogon_iOS")) {
        auto start =
            SelfServiceFormatting::dateFromSelfServiceString(configurationText("CustomDisabledLoginMessageStartDate"));
        auto end =
            SelfServiceFormatting::dateFromSelfServiceString(configurationText("CustomDisabledLoginMessageEndDate"));
        const double current = now();
        if (start && end && *start<current&& * end> current) {
            DataLayerHost::current()->showPlainAlert(configurationText("CustomDisabledLoginMessageHeader").value_or(""),
                                                     configurationText("CustomDisabledLoginMessageText").value_or(""),
                                                     localized("OK"));
            return;
        }
        callReceiver(Value{{"errorMessage", logOnRefusalText()}}, ReceiverCall::LogInFailed);
        return;
    }
    auto factory = RequestFactory::shared();
    factory->setUser(userName);

    auto d = defaults();
    d->setString(kLoginKey, userName);
    // The password is never written to the defaults; a kept one goes to the secret store with the user.
    d->setString(kPasswordKey, "");
    showWaitViewWithText(localized("AUTH_WAIT"), inBackground);

    // A background log-in renews a stored user; when that user logs out meanwhile, its reply is dropped.
    std::weak_ptr<User> stored;
    if (inBackground) stored = aggregator()->userWithUserName(userName);
    const bool wasStored = !stored.expired();
    if (inBackground) session_.backgroundLogins.insert(userName);

    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    factory->authorizeWith(
        userName, password,
        [weak, userName, password, passwordSaved, inBackground, stored, wasStored](const Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            if (inBackground) self->endBackgroundLogin(userName);
            if (gone(stored, wasStored)) return dropped("log-in");
            self->applyLoginReply(reply, userName, password, passwordSaved, inBackground);
        },
        [weak, userName, inBackground, stored, wasStored](long status, const platform::HttpError& error) {
            auto self = weak.lock();
            if (!self) return;
            if (gone(stored, wasStored)) {
                self->endBackgroundLogin(userName);
                return dropped("log-in");
            }
            // Routed while still marked as running, so that a refusal here cannot start another log-in.
            self->didFailWithError(SSErrorClassifier::errorStringFromFailure(status, error), userName, inBackground,
                                   kLoginRequest);
            if (inBackground) self->endBackgroundLogin(userName);
        });
}

void DataStorage::applyLoginReply(const Value& reply, const std::string& userName, const std::string& password,
                                  bool passwordSaved, bool inBackground) {
    auto factory = RequestFactory::shared();
    // Without a ticket there is no session: the log-in has failed, and the ticket in force and every stored
    // user stay as they were.
    const auto tickets = ticketOf(reply);
    if (!tickets) {
        platform::Log::error("DataStorage: the log-in reply holds no ticket; the log-in failed");
        didFailWithError(unreadableReplyText(), userName, inBackground, kLoginRequest);
        return;
    }
    const std::optional<std::string> ticket = tickets->first;
    const std::optional<std::string> ticketName = tickets->second;
    // Another session from here on: nothing asked for under the one before goes ahead any more.
    platform::NetworkSession::moveSessionGenerationOn();
    // What a log-in that cannot be kept gives back: the session in force before it.
    const std::string ticketBefore = factory->sts_tiket(), ticketNameBefore = factory->sts_tiket_name();
    const bool authBefore = session_.auth;
    const bool newcomer = aggregator()->userWithUserName(userName) == nullptr;
    factory->setSts_tiket(*ticket);
    factory->setSts_tiket_name(*ticketName);
    ++ticketsReceived_;
    session_.auth = true;
    // The user's secrets and the session are written once, while the list of numbers is on its way.
    std::optional<platform::SecretStore::WriteGroup> secrets(std::in_place);

    auto d = defaults();
    const Value* timeout = SafeValues::plainValueForKey(reply, "TokenTimeoutSeconds");
    d->setObject(kTokenTimeoutKey, timeout ? *timeout : Value());
    // The read marks belong to the people of this device ("phoneNumber" holds a display form of the number last
    // shown, which need not equal any user name).
    keepReadMarksForUser(userName);

    auto user = aggregator()->saveUserWithUserName(userName);
    user->setIsPasswordSaved(passwordSaved);
    user->setPassword(passwordSaved ? std::optional<std::string>(password) : std::nullopt);
    user->setToken(ticket);
    user->setTokenName(ticketName);
    user->setupTimer();
    session_.lastLoginReply[userName] = now();

    for (const Value* element : SafeValues::listOrOne(SafeValues::safeValueForKey(reply, "Accounts"))) {
        user->setAccountID(SafeValues::safeTextForKey(*element, "AccountId"));
        // Once "OWNER", the role stays.
        if (!isOwner(user)) user->setRole(roleOf(*element));
    }
    noteChange("");
    if (!commitNow(nullptr)) {
        // Nothing of this log-in is kept: a newcomer's record and secrets go, and the session before stands.
        if (newcomer) {
            user->forgetSecrets();
            managedObjectContext()->deleteObject(user);
        }
        factory->setSts_tiket(ticketBefore);
        factory->setSts_tiket_name(ticketNameBefore);
        session_.auth = authBefore;
        if (!inBackground) DataLayerHost::current()->hideWaitView();
        report(localized(kSaveFailedKey), ReceiverCall::LogInFailed);
        return;
    }
    loadAllSubscriptionsForUser(user, inBackground);
    // Until every number of this log-in is stored, the log-in counts as cut short: a start that finds it so loads
    // the numbers again (setUpSession). Marked before the ticket is on disk.
    session_.loginNumbersLeft.reset();
    d->setString(kLoginCutShortKey, userName);
    // Each chain's end then finds the session kept, and the last reply is not followed by a wait for the disk. A
    // failure here is told at the chain's end, which writes again.
    keepSession();
    secrets.reset();
    platform::KillPoint::pass("log-in kept");
}

// MARK: - All subscriptions and account

void DataStorage::loadAllSubscriptionsForUser(const std::shared_ptr<User>& user, bool inBackground) {
    showWaitViewWithText(localized("LOAD_WAIT"), inBackground);
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    std::weak_ptr<User> weakUser = user;
    const bool hadUser = user != nullptr;
    RequestFactory::shared()->getAllSubscriptionsForUser(
        user,
        [weak, weakUser, hadUser, inBackground](Value&& reply) {
            auto self = weak.lock();
            if (!self || !self->shouldSaveData_) return;
            if (!hadUser || gone(weakUser, true)) return dropped("all-subscriptions");
            if (!reply.is_object())
                return self->didFailWithError(unreadableReplyText(), std::nullopt, inBackground,
                                              kAllSubscriptionsRequest);
            self->applyAllSubscriptions(reply, weakUser.lock(), inBackground);
        },
        [weak, weakUser, hadUser, inBackground](long status, const platform::HttpError&) {
            auto self = weak.lock();
            if (!self) return;
            if (gone(weakUser, hadUser)) return dropped("all-subscriptions");
            self->didFailWithError(SSErrorClassifier::errorStringFromCode(status), std::nullopt, inBackground,
                                   kAllSubscriptionsRequest);
        });
}

void DataStorage::applyAllSubscriptions(Value& reply, const std::shared_ptr<User>& user, bool inBackground) {
    bool loginDue = false;
    size_t chainsStarted = 0;
    // Numbers not stored yet get their places now, in the reply's order, so that the order of the pages does not
    // depend on which subscription reply comes first. As with one number mapped on its own, they follow every
    // stored place: the first ever is 1.
    auto place = Subscription::nextOrderNumber(*managedObjectContext()) - 1;
    for (auto& [number, given] : session_.pendingOrderNumbers) place = std::max(place, given);
    for (const Value* element : SafeValues::listOrOne(SafeValues::safeValueForKey(reply, "Account")))
        for (auto& number : phonesOf(*element))
            if (!aggregator()->subscriptionWithMSISDN(number) && !session_.pendingOrderNumbers.count(number))
                session_.pendingOrderNumbers[number] = ++place;
    if (session_.pendingOrderNumbers.size() >= kManyNewNumbers) {
        platform::heap::preferHugePages();
        if (session_.pendingOrderNumbers.size() >= kNumbersReadiedFor)
            platform::heap::readyMainHeap(session_.pendingOrderNumbers.size() * kMainHeapPerNewNumber);
    }
    for (const Value* element : SafeValues::listOrOne(SafeValues::safeValueForKey(reply, "Account"))) {
        const auto role = roleOf(*element);
        const auto accountID = SafeValues::safeTextForKey(*element, "AccountId");
        const auto phones = phonesOf(*element);
        if (!isOwner(user)) user->setRole(role);
        user->setExpirationDate(now());
        user->setupTimer();
        for (auto& number : phones) {
            ++chainsStarted;
            loadSubscriptionWithMSISDN(number, user, inBackground, false);
            auto subscription = aggregator()->subscriptionWithMSISDN(number);
            auto users = subscription ? subscription->userAccounts() : std::vector<std::shared_ptr<User>>();
            if (!subscription || std::find(users.begin(), users.end(), user) == users.end()) {
                if (subscription) subscription->addUserAccountsObject(user);
                loginDue = true;
            }
        }
        if (role == kOwnerRole && accountID) loadAccountWithID(*accountID, user->token().value_or(""));
    }
    if (!saveChainStep(inBackground)) return;
    // The numbers a cut-short log-in still waits for.
    if (!session_.loginNumbersLeft && defaults()->stringForKey(kLoginCutShortKey) == user->userName()) {
        session_.loginNumbersLeft.emplace();
        for (const Value* element : SafeValues::listOrOne(SafeValues::safeValueForKey(reply, "Account")))
            for (auto& number : phonesOf(*element)) session_.loginNumbersLeft->insert(number);
        whenSavesKept([weak = weakSelf<DataStorage>()] {
            if (auto self = weak.lock()) self->numberOfLogInStored("");
        });
    }
    if (loginDue) {
        // The accounts as the statistic tells them, their lists of numbers taken from the reply, read by now.
        Value accounts = Value::array();
        for (Value* element : SafeValues::listOrOneToTake(SafeValues::safeValueForKey(reply, "Account"))) {
            Value entry = Value::object();
            if (const auto accountID = SafeValues::safeTextForKey(*element, "AccountId"))
                entry["accountID"] = *accountID;
            if (const auto role = roleOf(*element)) entry["accountRole"] = *role;
            if (Value* list = SafeValues::safeValueForKey(*element, "Phone")) entry["subscriptions"] = std::move(*list);
            accounts.push_back(std::move(entry));
        }
        Value properties = Value::object();
        properties["Accounts"] = std::move(accounts);
        DataLayerHost::current()->addStatisticEvent("Login", properties);
    }
    // No number, no chain that would end the wait: the log-in ends here, and the user learns why.
    if (chainsStarted == 0) {
        if (!inBackground) DataLayerHost::current()->hideWaitView();
        report(localized(kNoSubscriptionsInAccountKey), ReceiverCall::LogInFailed);
    }
}

void DataStorage::loadAccountWithID(const std::string& accountID, const std::string& token) {
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    RequestFactory::shared()->getAccountWithID(
        accountID, token,
        [weak, accountID](const Value& reply) {
            auto self = weak.lock();
            if (!self || !self->shouldSaveData_) return;
            auto user = aggregator()->userWithAccountID(accountID);
            if (!user) return;
            user->mapUserWithData(reply);
            self->scheduleSave();
        },
        [](long status, const platform::HttpError&) {
            platform::Log::info("Account request faild " + std::to_string(status));
        });
}

// MARK: - A number's chain

void DataStorage::loadSubscriptionWithMSISDN(const std::string& msisdn, const std::shared_ptr<User>& user,
                                             bool inBackground, bool noCache) {
    session_.chainsNotKept.erase(msisdn);  // a new chain of the number
    if (!canLoad()) return skipStep(inBackground);
    showWaitViewWithText(localized("LOAD_WAIT"), inBackground);
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    std::weak_ptr<User> weakUser = user;
    const bool hadUser = user != nullptr;
    std::weak_ptr<Subscription> stored = aggregator()->subscriptionWithMSISDN(msisdn);
    const bool wasStored = !stored.expired();
    const std::string token = user ? user->token().value_or("") : "";
    // An owner's number goes on with its usage under the owner's session: asked for as soon as the subscription
    // comes (a refused subscription, never the owner's, would not go on), and the rest of its chain after it.
    RequestFactory::FollowUp usage;
    if (isOwner(user) && !lastGroupFailed_)
        usage =
            nextStep(false, noCache ? RequestFactory::Step::UsageNoCache : RequestFactory::Step::Usage, msisdn, token,
                     true,
                     ownerTicketGoesOn(stored.lock(), user) ? nextAfterUsage(false, msisdn, noCache, token) : nullptr);
    RequestFactory::shared()->getSubscriptionWithMSISDN(
        msisdn, token,
        [weak, msisdn, weakUser, hadUser, stored, wasStored, inBackground, noCache, usage](Value&& reply) {
            auto self = weak.lock();
            if (!self) return;
            if (gone(weakUser, hadUser) || gone(stored, wasStored)) return dropped("subscription");
            // A subscription without a single field would blank the stored one.
            if (!reply.is_object() || reply.empty())
                return self->didFailWithError(unreadableReplyText(), msisdn, inBackground, kSubscriptionRequest);
            self->applySubscription(std::move(reply), msisdn, weakUser.lock(), inBackground, noCache, usage);
        },
        [weak, msisdn, weakUser, hadUser, stored, wasStored, inBackground,
         ticketsAtSend = ticketsReceived_](long status, const platform::HttpError&) {
            auto self = weak.lock();
            if (!self) return;
            if (gone(weakUser, hadUser) || gone(stored, wasStored)) return dropped("subscription");
            self->didFailWithError(chainStepFailureText(status), msisdn, inBackground, kSubscriptionRequest,
                                   ticketsAtSend);
        },
        usage);
}

void DataStorage::applySubscription(Value&& received, const std::string& msisdn, const std::shared_ptr<User>& user,
                                    bool inBackground, bool noCache, const RequestFactory::FollowUp& usage) {
    // The reply is lent to the notification (observers read it during the post) and taken back after it: a reply
    // per number is not copied for them, and it goes where its request's reply goes (freed off the main thread).
    platform::Notification notification{kSubscriptionReceivedNotification, nullptr, std::move(received)};
    platform::NotificationCenter::defaultCenter().post(notification);
    received = std::move(notification.userInfo);

    auto subscription = aggregator()->subscriptionWithMSISDN(msisdn);
    if (!subscription) {
        subscription = managedObjectContext()->insertNewObject<Subscription>(Subscription::kEntityName);
        // The place given at the list of subscriptions; without one the mapping gives the next place.
        if (auto pending = session_.pendingOrderNumbers.find(msisdn); pending != session_.pendingOrderNumbers.end())
            subscription->setOrderNumber(pending->second);
    }
    session_.pendingOrderNumbers.erase(msisdn);
    if (user) subscription->addUserAccountsObject(user);
    subscription->mapSubscriptionWithData(std::move(received));
    subscription->setMsisdn(msisdn);

    std::string refusal;
    if (!isOwner(user)) {
        if (excludeFromSubscription(subscription) || subscription->SubscriptionType() == "NOTALLOWED")
            refusal = localized("UNSUPPORTED_SUBSCRIPTION");
        else if (platform::text::integerValue(subscription->TrafficStatusCode().value_or("")) != 9)
            refusal = localized("SUBSCRIPTION_CLOSED");
    }
    if (!refusal.empty()) {
        didFailWithError(refusal, msisdn, inBackground, kSubscriptionRequest);
        aggregator()->deleteSubscription(subscription, user);
    }
    if (!saveChainStep(inBackground, false, msisdn)) return;
    if (!refusal.empty()) {
        whenSavesKept([weak = weakSelf<DataStorage>(), msisdn] {
            if (auto self = weak.lock()) self->numberOfLogInStored(msisdn);
        });
    }
    if (refusal.empty()) loadUsageInfoWithMSISDN(msisdn, inBackground, noCache, usage);
    auto d = defaults();
    if (d->stringForKey(kUpdatingNumberKey) == msisdn) d->setString(kUpdatingNumberKey, "");
}

void DataStorage::loadUsageInfoWithMSISDN(const std::string& msisdn, bool inBackground, bool noCache,
                                          const RequestFactory::FollowUp& sentAhead) {
    if (!canLoad()) {
        session_.balanceLoaded.insert(msisdn);
        return skipStep(inBackground);
    }
    session_.balanceLoaded.erase(msisdn);
    showWaitViewWithText(localized("LOAD_WAIT"), inBackground);
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    // The number's ticket, read once for this step and those after it.
    const auto token = RequestFactory::tokenForMSISDN(msisdn);
    // The steps after it: those the usage sent ahead carries, else made now. Which it is, is known once sent.
    RequestFactory::FollowUp made;
    if (!sentAhead || !sentAhead->next()) made = nextAfterUsage(lastGroupFailed_, msisdn, noCache, token);
    auto next = std::make_shared<RequestFactory::FollowUp>();
    *next = RequestFactory::shared()->getUsageinfoWithMSISDN(
        msisdn, noCache,
        [weak, msisdn, inBackground, noCache, next](Value&& reply) {
            auto self = weak.lock();
            if (!self || !self->shouldSaveData_ || self->chainEnded(msisdn)) return;
            if (!aggregator()->subscriptionWithMSISDN(msisdn)) return dropped("usage");
            if (!reply.is_object())
                return self->didFailWithError(unreadableReplyText(), msisdn, inBackground, kUsageRequest);
            // A refresh goes on with the products, whose request marks them not loaded: the usage is applied
            // first, while the products it connects its quotas with are still the loaded ones.
            if (noCache) {
                if (!self->applyUsage(reply, msisdn, inBackground)) return;
                return self->loadAllProductsWithMSISDN(msisdn, inBackground, *next);
            }
            self->sendNextThenApply(
                [weak, msisdn, inBackground, next] {
                    if (auto self = weak.lock()) self->loadInvoicesForMSISDN(msisdn, inBackground, *next);
                },
                [weak, msisdn, inBackground, reply = std::move(reply)]() mutable {
                    auto self = weak.lock();
                    const bool kept =
                        self && !self->chainEnded(msisdn) && self->applyUsage(reply, msisdn, inBackground);
                    disposeOfReply(std::move(reply));
                    return kept;
                });
        },
        [weak, msisdn, inBackground, ticketsAtSend = ticketsReceived_](long status, const platform::HttpError&) {
            if (auto self = weak.lock(); self && !self->chainEnded(msisdn))
                self->didFailWithError(chainStepFailureText(status), msisdn, inBackground, kUsageRequest,
                                       ticketsAtSend);
        },
        made, sentAhead, &token);
}

std::shared_ptr<Subscription> DataStorage::subscriptionToApplyTo(const std::string& msisdn, const char* step) {
    if (!shouldSaveData_) return nullptr;
    auto subscription = aggregator()->subscriptionWithMSISDN(msisdn);
    if (!subscription) dropped(step);
    return subscription;
}

bool DataStorage::applyUsage(Value& reply, const std::string& msisdn, bool inBackground) {
    auto subscription = subscriptionToApplyTo(msisdn, "usage");
    if (!subscription) return false;
    auto context = managedObjectContext();
    if (auto old = subscription->balance()) context->deleteObject(old);
    auto balance = context->insertNewObject<Balance>(Balance::kEntityName);
    subscription->setBalance(balance);
    const bool prepaid = subscription->Payment() == "PRE";
    // One record or a list of them, read where they are.
    for (Value* record : SafeValues::listOrOneToTake(SafeValues::safeValueForKey(reply, "Balance"))) {
        if (prepaid && SafeValues::plainTextForKey(*record, "@type") == "POST") continue;
        balance->mapBalanceWithData(std::move(*record));
    }
    if (reply.is_object() && !reply.empty()) session_.balanceLoaded.insert(msisdn);
    if (subscription->productsLoaded().value_or(false)) connectQuotasWithServices(*subscription);
    return saveChainStep(inBackground, false, msisdn);
}

void DataStorage::loadInvoicesForMSISDN(const std::string& msisdn, bool inBackground,
                                        const RequestFactory::FollowUp& sentAhead) {
    if (!canLoad()) return skipStep(inBackground);
    showWaitViewWithText(localized("LOAD_WAIT"), inBackground);
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    const auto token = RequestFactory::tokenForMSISDN(msisdn);
    // The products: the step the invoices sent ahead carry, else made now.
    RequestFactory::FollowUp made;
    if (!sentAhead || !sentAhead->next())
        made = nextStep(lastGroupFailed_, RequestFactory::Step::Products, msisdn, token);
    auto next = std::make_shared<RequestFactory::FollowUp>();
    *next = RequestFactory::shared()->getInvoicesWithMSISDN(
        msisdn,
        [weak, msisdn, inBackground, next](Value&& reply) {
            auto self = weak.lock();
            if (!self || !self->shouldSaveData_ || self->chainEnded(msisdn)) return;
            if (!aggregator()->subscriptionWithMSISDN(msisdn)) return dropped("invoices");
            if (!reply.is_object())
                return self->didFailWithError(unreadableReplyText(), msisdn, inBackground, kInvoicesRequest);
            self->sendNextThenApply(
                [weak, msisdn, inBackground, next] {
                    if (auto self = weak.lock()) self->loadAllProductsWithMSISDN(msisdn, inBackground, *next);
                },
                [weak, msisdn, inBackground, reply = std::move(reply)]() mutable {
                    auto self = weak.lock();
                    const bool kept =
                        self && !self->chainEnded(msisdn) && self->applyInvoices(reply, msisdn, inBackground);
                    disposeOfReply(std::move(reply));
                    return kept;
                });
        },
        [weak, msisdn, inBackground, ticketsAtSend = ticketsReceived_](long status, const platform::HttpError&) {
            if (auto self = weak.lock(); self && !self->chainEnded(msisdn))
                self->didFailWithError(chainStepFailureText(status), msisdn, inBackground, kInvoicesRequest,
                                       ticketsAtSend);
        },
        made, sentAhead, &token);
}

bool DataStorage::applyInvoices(const Value& reply, const std::string& msisdn, bool inBackground) {
    auto subscription = subscriptionToApplyTo(msisdn, "invoices");
    if (!subscription) return false;
    auto context = managedObjectContext();
    for (auto& invoice : subscription->invoices()) {
        subscription->removeInvoicesObject(invoice);
        context->deleteObject(invoice);
    }
    for (const Value* record : SafeValues::listOrOne(SafeValues::safeValueForKey(reply, "Invoice"))) {
        auto invoice = context->insertNewObject<Invoice>(Invoice::kEntityName);
        invoice->mapInvoiceWithData(*record);
        subscription->addInvoicesObject(invoice);
    }
    // The reply's payments replace the earlier ones, as its invoices do.
    for (auto& payment : subscription->payments()) context->deleteObject(payment);
    for (const Value* record : SafeValues::listOrOne(SafeValues::safeValueForKey(reply, "Payment"))) {
        auto payment = context->insertNewObject<Payment>(Payment::kEntityName);
        payment->mapPaymentWithData(*record);
        subscription->addPaymentsObject(payment);
    }
    return saveChainStep(inBackground, false, msisdn);
}

void DataStorage::loadAllProductsWithMSISDN(const std::string& msisdn, bool inBackground,
                                            const RequestFactory::FollowUp& sentAhead) {
    auto subscription = aggregator()->subscriptionWithMSISDN(msisdn);
    if (!canLoad()) {
        if (subscription) subscription->setProductsLoaded(true);
        return skipStep(inBackground);
    }
    // Products loaded before are marked stale until the reply comes. A number whose products were never loaded has
    // nothing to mark (no mark reads as not loaded): its row is not written again for it.
    if (subscription && subscription->productsLoaded()) subscription->setProductsLoaded(false);
    showWaitViewWithText(localized("LOAD_WAIT"), inBackground);
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    RequestFactory::shared()->getProductsWithMSISDN(
        msisdn,
        [weak, msisdn, inBackground](Value&& reply) {
            auto self = weak.lock();
            if (!self || !self->shouldSaveData_ || self->chainEnded(msisdn)) return;
            auto subscription = aggregator()->subscriptionWithMSISDN(msisdn);
            if (!subscription) return dropped("products");
            if (!reply.is_object())
                return self->didFailWithError(unreadableReplyText(), msisdn, inBackground, kProductsRequest);
            auto context = self->managedObjectContext();
            subscription->setProductsLoaded(true);
            for (auto& product : subscription->products()) {
                subscription->removeProductsObject(product);
                context->deleteObject(product);
            }
            std::int64_t position = 0;
            // The number's products were all taken away above: a product found by its id is one this reply named
            // before, which the later record maps again.
            std::vector<std::pair<std::string, std::shared_ptr<Product>>> mapped;
            for (Value* record : SafeValues::listOrOneToTake(SafeValues::safeValueForKey(reply, "Product"))) {
                auto id = SafeValues::plainTextForKey(*record, "@id");
                std::shared_ptr<Product> product;
                if (id)
                    for (auto& [named, earlier] : mapped)
                        if (named == *id) product = earlier;
                if (!product) {
                    product = context->insertNewObject<Product>(Product::kEntityName);
                    if (id) mapped.emplace_back(*id, product);
                }
                product->mapProductFormAPIWithData(std::move(*record));
                product->setSortIndex(4 * (++position));
                subscription->addProductsObject(product);
            }
            if (self->balanceLoaded(msisdn)) self->connectQuotasWithServices(*subscription);
            if (!self->saveChainStep(inBackground, false, msisdn)) return;
            // The screens showing the number hear of it once this step is in the file (never when its commit
            // fails), on the loop's turn after, when the chain has ended.
            self->whenSavesKept([weak, msisdn] {
                if (auto self = weak.lock()) self->numberOfLogInStored(msisdn);
                platform::dispatchMain([msisdn] {
                    platform::NotificationCenter::defaultCenter().post(kSubscriptionLoadedNotification, nullptr,
                                                                       Value{{kLoadedNumberKey, msisdn}});
                });
            });
            self->uploadNextSubscriptionInBackground(inBackground);
        },
        [weak, msisdn, inBackground, ticketsAtSend = ticketsReceived_](long status, const platform::HttpError&) {
            if (auto self = weak.lock(); self && !self->chainEnded(msisdn))
                self->didFailWithError(chainStepFailureText(status), msisdn, inBackground, kProductsRequest,
                                       ticketsAtSend);
        },
        sentAhead);
}

// MARK: - Chain end

void DataStorage::uploadNextSubscriptionInBackground(bool inBackground) { setupSubscriptionInBackground(inBackground); }

bool DataStorage::keepSession() {
    auto factory = RequestFactory::shared();
    // The defaults first (the cookie name, and the mark of a log-in not yet complete), then the ticket: a ticket on
    // disk always finds them there. The ticket's role under "sts_tiket" is kept in the secret store.
    auto d = defaults();
    d->setString(kTicketNameKey, factory->sts_tiket_name());
    d->synchronize();
    return factory->sts_tiket().empty()
               ? platform::SecretStore::shared().remove(kSessionSecretService, kTicketKey)
               : platform::SecretStore::shared().set(kSessionSecretService, kTicketKey, factory->sts_tiket());
}

void DataStorage::setupSubscriptionInBackground(bool inBackground) {
    if (!keepSession()) {
        chainStepNotKept(inBackground);
        return;
    }
    // The session is on disk, with the mark of a log-in whose numbers are not all stored yet: a start from here
    // resumes it and loads them, whatever the store's replacement had left to do.
    if (storeWasReplaced()) settleStoreReplacement();
    shouldSaveData_ = true;
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    whenSavesKept([weak, inBackground] {
        auto self = weak.lock();
        if (!self) return;
        if (inBackground) {
            platform::NotificationCenter::defaultCenter().post(kSubscriptionUpdatedNotification);
        } else {
            DataLayerHost::current()->hideWaitView();
            self->callReceiver(Value(), ReceiverCall::ChainEnded);
        }
    });
}
