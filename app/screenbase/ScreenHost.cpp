/*
 * Keeps one process-wide host, creating a default one on first request.
 */
#include "app/screenbase/ScreenHost.h"

#include "platform/foundation/SharedInstance.h"

namespace {
platform::SharedInstance<ScreenHost>& installed() {
    static platform::SharedInstance<ScreenHost> host;
    return host;
}
}  // namespace

std::shared_ptr<ScreenHost> ScreenHost::current() {
    return installed().get([] { return std::make_shared<ScreenHost>(); });
}

void ScreenHost::setCurrent(std::shared_ptr<ScreenHost> host) {
    // Emptied first so the new host can take the slot; null leaves it empty.
    installed().reset();
    if (host) installed().get([&] { return host; });
}
