#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"

namespace platform {

// The subscriber's cellular provider and the device's vendor identifier. This machine has no SIM card:
// the mobile country code is none unless a demo or a test sets it. The vendor identifier is a random
// UUID made once per process (settable, or none, for tests).
class CarrierInfo : public Object {
public:
    static std::shared_ptr<CarrierInfo> shared();

    const std::optional<std::string>& mobileCountryCode() const { return mobileCountryCode_; }
    void setMobileCountryCode(std::optional<std::string> code) { mobileCountryCode_ = std::move(code); }

    const std::optional<std::string>& identifierForVendor() const { return identifierForVendor_; }
    void setIdentifierForVendor(std::optional<std::string> identifier) { identifierForVendor_ = std::move(identifier); }

    // A random (version 4) UUID in upper-case text.
    static std::string makeUUID();

private:
    CarrierInfo() = default;

    std::optional<std::string> mobileCountryCode_;
    std::optional<std::string> identifierForVendor_;
};

}  // namespace platform
