#pragma once
#include <string>

#include "platform/net/HttpError.h"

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
    // No reply came because the server's certificate was refused, or because the request would have sent
    // credentials or a session over a connection that is not secure.
    static constexpr const char* kServerNotVerified = "SERVER_NOT_VERIFIED";
    static constexpr const char* kInsecureConnection = "INSECURE_CONNECTION";

    // The key of a status: 401 session expired; 403 and 903 wrong name or password; 500 and 501 server error;
    // 503 service unavailable; anything else (0 and 400 included) invalid data.
    static const char* errorKeyFromCode(long status);
    // The key's text in the application's default strings table.
    static std::string errorStringFromCode(long status);
    // The text of a failed request from its status and its error: when no reply came (status 0) because the
    // secure connection failed or was refused as not secure, that reason's own text; otherwise as
    // errorStringFromCode.
    static const char* errorKeyFromFailure(long status, const platform::HttpError& error);
    static std::string errorStringFromFailure(long status, const platform::HttpError& error);
    // "Basic authenticate", "Subscription", ... for the request numbers of the REST client; "" for others.
    static std::string errorTypeWithRequestNumber(long number);
};
