/*
 * Arms one timer per object from the stored lifetime and, when it goes off, either hands the kept
 * credentials to DataStorage for a log-in or puts up an alert whose two buttons lead back into
 * this class. setupTimer and updateSession both begin with stopTimer, so one object has no more
 * than one live timer. Nothing here re-arms it after a firing; that takes another setupTimer call.
 */
#include "data/ExpirationTimer.h"

#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/Localized.h"
#include "data/User.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

std::shared_ptr<ExpirationTimer> ExpirationTimer::create() {
    return std::shared_ptr<ExpirationTimer>(new ExpirationTimer());
}

ExpirationTimer::~ExpirationTimer() { stopTimer(); }

long long ExpirationTimer::tokenTimeout() {
    return platform::UserDefaults::standard()->integerForKey(DataStorage::kTokenTimeoutKey);
}

void ExpirationTimer::setupTimer() {
    stopTimer();
    const long long seconds = tokenTimeout();
    if (seconds <= 0) return;  // no lifetime given: firing at once would only start a loop of log-ins
    // The callback holds a weak pointer, so a pending timer does not keep this object alive; a
    // firing after destruction finds lock() empty and does nothing.
    std::weak_ptr<ExpirationTimer> weak = weakSelf<ExpirationTimer>();
    timer_ = platform::Timer::scheduled(
        static_cast<double>(seconds), true,
        [weak](platform::Timer&) {
            if (auto self = weak.lock()) self->updateSession();
        },
        weak);
}

void ExpirationTimer::stopTimer() {
    // Invalidated before the reset, because dropping this pointer alone need not cancel a timer
    // that the run loop still holds.
    if (timer_) timer_->invalidate();
    timer_.reset();
}

bool ExpirationTimer::isRunning() const { return timer_ && timer_->isValid(); }

void ExpirationTimer::updateSession() {
    stopTimer();
    auto user = this->user();
    if (!user || !user->isStillStored()) return;  // logged out meanwhile
    auto password = user->password();
    // An absent and an empty password both lead to the alert below, whereas a missing user name is
    // passed on as an empty string.
    if (password && !password->empty()) {
        auto storage = DataStorage::sharedInstance();
        storage->setShouldSaveData(true);
        storage->authenticateUser(user->userName().value_or(""), *password, user->isPasswordSaved().value_or(false),
                                  true);
        return;
    }
    // The alert keeps the timer it acts for; the user stays weak through it.
    auto self = this->self<ExpirationTimer>();
    DataLayerHost::current()->showActionAlert(
        localized("LOGIN_EXPIRED"), localized("LOGIN_EXPIRED_DESCRIPTION"), localized("LOGIN_AGAIN"),
        localized("CANCEL"), [self] { self->alertViewDidSelectActionButton(); },
        [self] { self->alertViewDidSelectCancelButton(); });
}

void ExpirationTimer::alertViewDidSelectActionButton() {
    auto user = this->user();
    if (!user || !user->isStillStored()) {
        // The user logged out while the alert was up: back to the overview as after CANCEL.
        DataLayerHost::current()->updateOverview();
        return;
    }
    DataLayerHost::current()->showLoginControllerWithUser(user);
}

void ExpirationTimer::alertViewDidSelectCancelButton() { DataLayerHost::current()->updateOverview(); }
