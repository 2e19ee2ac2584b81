#include "framework/core/QXLook.h"

#include <cmath>

#if __has_include("platform/ui/Device.h")
#include "platform/ui/Device.h"
#define QX_HAS_DEVICE 1
#endif

double QXLook::platformVersionNumber() {
#ifdef QX_HAS_DEVICE
    return platform::Device::currentDevice()->platformVersionNumber();
#else
    return 1047.25;
#endif
}

bool QXLook::usesNewerLook() { return std::floor(platformVersionNumber()) > kLastOlderLookVersion; }
