#pragma once

#include "platform/ui/InterfaceFile.h"

// The builders of the framework bundle's interface files of the support screens; each screen registers its file
// ("QXCustomerSupportViewController", "QXPhoneSupportViewController", "QXPhoneDetailsViewController",
// "QXSupportFeedbackViewController") in its own .cpp.
class QXSupportInterfaceFiles {
public:
    static void buildCustomerSupport(platform::InterfaceBuilder& file);
    static void buildPhoneSupport(platform::InterfaceBuilder& file);
    static void buildPhoneDetails(platform::InterfaceBuilder& file);
    static void buildFeedbackForm(platform::InterfaceBuilder& file);
};
