/*
 * Follows the to-one relationship here, where QXLocation is a complete type.
 */
#include "framework/store/QXLink.h"

#include "framework/store/QXLocation.h"

std::shared_ptr<QXLocation> QXLink::location() const { return toOne<QXLocation>(kLocationKey); }
