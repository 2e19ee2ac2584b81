/*
 * Compares only the whole part of the running device's version, so 993.9 floors to 993 and keeps
 * the older look.
 */
#include "framework/core/QXLook.h"

#include <cmath>

#include "platform/ui/Device.h"

double QXLook::platformVersionNumber() { return platform::Device::currentDevice()->platformVersionNumber(); }

bool QXLook::usesNewerLook() { return std::floor(platformVersionNumber()) > kLastOlderLookVersion; }
