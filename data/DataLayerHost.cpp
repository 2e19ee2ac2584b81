/*
 * Keeps one process-wide host: current() makes a plain no-op DataLayerHost when the slot is empty,
 * and setCurrent() with null just clears the slot.
 */
#include "data/DataLayerHost.h"

#include "platform/foundation/SharedInstance.h"

namespace {
platform::SharedInstance<DataLayerHost>& installed() {
    static platform::SharedInstance<DataLayerHost> host;
    return host;
}
}  // namespace

std::shared_ptr<DataLayerHost> DataLayerHost::current() {
    return installed().get([] { return std::make_shared<DataLayerHost>(); });
}

void DataLayerHost::setCurrent(std::shared_ptr<DataLayerHost> host) {
    installed().reset();
    if (host) installed().get([&] { return host; });
}
