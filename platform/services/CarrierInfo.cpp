/*
 * Builds the process-wide object the first time it is asked for and gives it a random identifier;
 * the country code stays unset.
 */
#include "platform/services/CarrierInfo.h"

#include <cstdio>
#include <random>

#include "platform/foundation/SharedInstance.h"

namespace platform {

std::shared_ptr<CarrierInfo> CarrierInfo::shared() {
    static SharedInstance<CarrierInfo> instance;
    return instance.get([] {
        // The constructor is private, so std::make_shared could not reach it.
        auto info = std::shared_ptr<CarrierInfo>(new CarrierInfo);
        info->identifierForVendor_ = makeUUID();
        return info;
    });
}

std::string CarrierInfo::makeUUID() {
    std::random_device device;
    unsigned char bytes[16];
    for (auto& b : bytes) b = static_cast<unsigned char>(device() & 0xff);
    // The high half of byte 6 becomes 4, the UUID version: 0xAB turns into 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    // The top two bits become binary 10, the UUID variant: 0xFF turns into 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace platform
