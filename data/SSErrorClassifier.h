#pragma once
#include <string>

// Turns the HTTP status of a failed REST request into the localised text that travels through the system,
// and a request number into the request's name in analytics.
class SSErrorClassifier {
public:
    // The localisation keys of the failures.
    static constexpr const char* kSessionExpired = "SESSION_EXPIRED";
    static constexpr const char* kInvalidNameOrPassword = "INVALID_NAME_OR_PASSWORD";
    static constexpr const char* kServerError = "SERVER_ERROR";
    static constexpr const char* kServiceUnavailable = "SERVICE_UNAVALIABLE";
    static constexpr const char* kInvalidData = "INVALID_DATA";

    // The key of a status: 401 session expired; 403 and 903 wrong name or password; 500 and 501 server error;
    // 503 service unavailable; anything else (0 and 400 included) invalid data.
    static const char* errorKeyFromCode(long status);
    // The key's text in the application's default strings table.
    static std::string errorStringFromCode(long status);
    // "Basic authenticate", "Subscription", ... for the request numbers of the REST client; "" for others.
    static std::string errorTypeWithRequestNumber(long number);
};
