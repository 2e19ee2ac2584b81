#include "framework/store/QXLocation.h"

#include <atomic>

#include "framework/store/QXLink.h"

std::vector<std::shared_ptr<QXLink>> QXLocation::qxlink() const { return toMany<QXLink>(kLinksKey); }

std::int64_t QXLocation::incrementalValue() {
    static std::atomic<std::int64_t> counter{0};
    return ++counter;
}

void QXLocation::willSave() {
    QXBaseOrderedEntity::willSave();
    // Set only when different, so that saving does not mark the object changed again.
    if (position() == kAppCenterPosition && orderID() != kAppCenterOrderID) setOrderID(kAppCenterOrderID);
}
