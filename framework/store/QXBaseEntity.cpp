/*
 * Answers the base class's container import by raising the store exception.
 */
#include "framework/store/QXBaseEntity.h"

#include "platform/foundation/Exception.h"

void QXBaseEntity::insertObjectsWithDataContainer() { platform::raise(kExceptionName, kOverrideMessage); }
