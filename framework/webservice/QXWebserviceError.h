#pragma once
#include <string>

#include "platform/foundation/Value.h"

// An error of the framework's requests: a domain, a code and a user-information table whose localised
// description stands under kLocalizedDescriptionKey.
struct QXWebserviceError {
    static constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";

    std::string domain;
    int code = 0;
    platform::Value userInfo = platform::Value::object();

    std::string localizedDescription() const {
        return platform::values::string(userInfo, kLocalizedDescriptionKey).value_or("");
    }
};
