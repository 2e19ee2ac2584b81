/*
 * Ties the user to a single session timer, made on first use, and checks that the record is still
 * in its context.
 */
#include "data/ExpirationTimer.h"
#include "data/User.h"
#include "platform/store/ManagedObjectContext.h"

void User::setupTimer() {
    if (!expirationTimer_) expirationTimer_ = ExpirationTimer::create();
    expirationTimer_->setUser(self<User>());
    expirationTimer_->setupTimer();
}

bool User::isStillStored() const {
    auto context = managedObjectContext();
    // A user without a context counts as not stored.
    return context && !isDeleted() && context->objectRegisteredForID(objectID()) != nullptr;
}
