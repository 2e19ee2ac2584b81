#pragma once

// The framework bundle's interface files of the support screens: "QXCustomerSupportViewController",
// "QXPhoneSupportViewController", "QXPhoneDetailsViewController" and
// "QXSupportFeedbackViewController". Registering again is harmless.
class QXSupportInterfaceFiles {
public:
    static void ensureRegistered();
};
