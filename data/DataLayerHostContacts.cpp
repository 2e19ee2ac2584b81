/*
 * Answers a contact lookup with an empty name, posted to the main queue; an empty completion posts
 * nothing.
 */
#include "data/DataLayerHost.h"

#include "platform/foundation/RunLoop.h"

void DataLayerHost::contactNameForPhoneNumber(const std::string& phoneNumber,
                                              std::function<void(const std::string&)> completion) {
    if (!completion) return;
    platform::dispatchMain([completion = std::move(completion)] { completion(""); });
}
