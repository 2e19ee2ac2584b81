// DataStorage: failure routing and the session handling it starts.
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/ExpirationTimer.h"
#include "data/Localized.h"
#include "data/SSErrorClassifier.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkSession.h"

using platform::Value;

void DataStorage::didFailWithError(const std::string& text, const std::optional<std::string>& msisdn, bool inBackground,
                                   int requestNumber, std::optional<std::uint64_t> ticketsAtSend) {
    auto host = DataLayerHost::current();
    host->hideWaitView();
    trackServerError(text, requestNumber);
    auto aggregator = EntitiesAggregator::shared();
    auto subscription = msisdn ? aggregator->subscriptionWithMSISDN(*msisdn) : nullptr;
    const double now = platform::Clock::current()->now();

    if (text == localized(SSErrorClassifier::kInvalidNameOrPassword)) {
        auto user = msisdn ? aggregator->userWithUserName(*msisdn) : nullptr;
        // A first log-in with a wrong name or password holds no session: the one in force, and the chains
        // that run on it, stay as they are.
        if (user || requestNumber != kLoginRequest) session_.auth = false;
        if (user) {
            // The kept password is wrong now: forget it and ask the user.
            user->setPassword(std::nullopt);
            user->setExpirationDate(now - static_cast<double>(ExpirationTimer::tokenTimeout()));
            user->setupTimer();
            user->expirationTimer()->updateSession();
        } else {
            host->showErrorMessage(text);
        }
    } else if (text == localized(SSErrorClassifier::kSessionExpired)) {
        // The log-in and the list of subscriptions are refused with the ticket they would set up: nothing stored
        // to renew (a log-in's user name may equal a stored number, which says nothing about this session).
        const bool settingUp = requestNumber == kLoginRequest || requestNumber == kAllSubscriptionsRequest;
        // A request of a screen's own (a product change, a top-up): the screen waits for its answer, whatever
        // becomes of the session.
        const bool screensOwn = failureCall(requestNumber) == ReceiverCall::Failure;
        auto user = subscription && !settingUp ? aggregator->primaryUserForSubscriptionWithMSISDN(*msisdn) : nullptr;
        if (user && renewedMomentsAgo(*user)) {
            // The session was renewed moments ago, and renewing again would only start a loop of log-ins.
            // A refusal of a request sent with the ticket before it says nothing of the fresh session; a
            // refusal of the fresh ticket itself ends the session (nothing goes out with that ticket any more)
            // and is told once, so that nobody is left waiting.
            if (ticketsAtSend == ticketsReceived_) {
                session_.auth = false;
                platform::NetworkSession::moveSessionGenerationOn();
                platform::Log::info("DataStorage: the fresh session was refused at once; not renewed again");
                if (refusedTicketTold_ != ticketsReceived_ || screensOwn) {
                    refusedTicketTold_ = ticketsReceived_;
                    report(text, failureCall(requestNumber));
                }
            } else {
                platform::Log::info("DataStorage: session refused right after a renewal; not renewed again");
                if (screensOwn) report(text, failureCall(requestNumber));
            }
        } else {
            session_.auth = false;
            platform::NetworkSession::moveSessionGenerationOn();
            if (auto timer = user ? user->expirationTimer() : nullptr) timer->updateSession();
            // A log-in, the list of subscriptions or a number not stored yet: no stored session to renew, so
            // the user is told rather than left waiting; a screen that waits for its own request is told too.
            if (!subscription || settingUp || screensOwn) report(text, failureCall(requestNumber));
        }
    } else if (requestNumber >= 0 && requestNumber < 10 && requestTypesForSuppressShowingError_[requestNumber]) {
        // Usage and products failures are not reported.
    } else {
        report(text, failureCall(requestNumber));
    }

    if (requestNumber == kProductsRequest) {
        uploadNextSubscriptionInBackground(inBackground);
    } else if (requestNumber == kUsageRequest && subscription) {
        loadAllProductsWithMSISDN(subscription->msisdn().value_or(""), inBackground);
    }
}

void DataStorage::report(const std::string& text, ReceiverCall why) {
    if (hasReceiver()) callReceiver(Value{{"errorMessage", text}}, why);
    else
        DataLayerHost::current()->showErrorMessage(text);
}

bool DataStorage::passOnOthersFailure(const Value& result, ReceiverCall why) {
    if (why != ReceiverCall::LogInFailed && why != ReceiverCall::StepFailed && why != ReceiverCall::SaveFailed)
        return false;
    if (auto text = platform::values::string(result, "errorMessage"); text && !text->empty())
        DataLayerHost::current()->showErrorMessage(*text);
    return true;
}

DataStorage::ReceiverCall DataStorage::failureCall(int requestNumber) {
    switch (requestNumber) {
        case kLoginRequest:
        case kAllSubscriptionsRequest: return ReceiverCall::LogInFailed;
        case kSubscriptionRequest:
        case kUsageRequest:
        case kInvoicesRequest:
        case kProductsRequest: return ReceiverCall::StepFailed;
        default: return ReceiverCall::Failure;  // the product change, the support ticket: the sender's answer
    }
}

bool DataStorage::renewedMomentsAgo(User& user) const {
    auto password = user.password();
    if (!password || password->empty()) return false;  // nothing would be renewed: the user is asked
    auto last = session_.lastLoginReply.find(user.userName().value_or(""));
    return last != session_.lastLoginReply.end() &&
           platform::Clock::current()->now() - last->second < kMinimumRenewalInterval;
}

void DataStorage::trackServerError(const std::string& text, int requestNumber) {
    Value properties = Value::object();
    if (!text.empty()) properties["Error description"] = text;
    const std::string service = SSErrorClassifier::errorTypeWithRequestNumber(requestNumber);
    if (!service.empty()) properties["Service name"] = service;
    DataLayerHost::current()->addStatisticEvent("API error", properties);
}

bool DataStorage::checkTimeFromLastSession() const {
    const double last = platform::UserDefaults::standard()->doubleForKey(kLastSessionTimeKey);
    return platform::Clock::current()->now() - last < 60;
}
