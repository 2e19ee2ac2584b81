/*
 * Numbers new objects as they are inserted; the atomic counter gives each caller a different
 * value.
 */
#include "framework/store/QXBaseOrderedEntity.h"

#include <atomic>

#include "platform/foundation/Clock.h"

std::int64_t QXBaseOrderedEntity::incrementalValue() {
    static std::atomic<std::int64_t> counter{0};
    return ++counter;
}

void QXBaseOrderedEntity::awakeFromInsert() {
    QXBaseEntity::awakeFromInsert();
    auto seconds = static_cast<std::int64_t>(platform::Clock::current()->now());
    // The virtual call picks the class's counter: at second 1000, with the counter at 2, orderID
    // becomes 1003.
    setOrderID(seconds + nextIncrementalValue());
}
