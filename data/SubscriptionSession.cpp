/*
 * Picks the user who stands for a subscription and tells whether that user's session has outlived
 * the token lifetime. An outlived session with a kept password is not reported as expired: a new
 * log-in covers it.
 */
#include <cmath>

#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/ExpirationTimer.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/Clock.h"

std::shared_ptr<User> Subscription::primaryUser() const {
    auto users = userAccounts();
    // A lone user is returned whatever its role; the owner role decides only among two or more.
    if (users.size() < 2) return users.empty() ? nullptr : users.front();
    for (auto& user : users)
        if (user->role() == EntitiesAggregator::kOwnerRole) return user;
    return nullptr;
}

bool Subscription::isSubscriptionExpired() {
    auto number = msisdn();
    auto user = number ? EntitiesAggregator::shared()->primaryUserForSubscriptionWithMSISDN(*number) : nullptr;
    const long long timeout = ExpirationTimer::tokenTimeout();
    // Without a lifetime from the back end there is nothing to count down; its 401 tells an expired session.
    if (!user || timeout <= 0) return false;
    auto since = user->expirationDate();
    // expirationDate is the start of the count here, and a missing one counts as 0 seconds. The
    // fraction is cut first: with a timeout of 600, 600.9 seconds still passes and 601 does not.
    const long long elapsed =
        since ? static_cast<long long>(std::trunc(platform::Clock::current()->now() - *since)) : 0;
    if (elapsed <= timeout) return false;
    auto password = user->password();
    if (!password || password->empty()) return true;
    auto timer = user->expirationTimer();
    if (!timer || !timer->isRunning())
        DataStorage::sharedInstance()->authenticateUser(user->userName().value_or(""), *password,
                                                        user->isPasswordSaved().value_or(false), true);
    return false;
}
