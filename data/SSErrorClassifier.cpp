/*
 * Turns a failed request into a localisation key, then into that key's text. The status alone
 * picks the key unless no reply came, when the error's kind is asked first. Both text functions
 * look up what their key function chose, so a new case belongs in the key functions.
 */
#include "data/SSErrorClassifier.h"

#include "data/Localized.h"

const char* SSErrorClassifier::errorKeyFromCode(long status) {
    switch (status) {
        case 401: return kSessionExpired;
        case 403:
        case 903: return kInvalidNameOrPassword;
        case 500:
        case 501: return kServerError;
        case 503: return kServiceUnavailable;
        default: return kInvalidData;
    }
}

std::string SSErrorClassifier::errorStringFromCode(long status) { return localized(errorKeyFromCode(status)); }

const char* SSErrorClassifier::errorKeyFromFailure(long status, const platform::HttpError& error) {
    // The kind counts only without a reply: a 503 stays kServiceUnavailable whatever the error,
    // and status 0 with another kind goes on to the status table and ends as kInvalidData.
    if (status == 0) {
        switch (error.kind()) {
            case platform::HttpError::Kind::SecureConnectionFailed: return kServerNotVerified;
            case platform::HttpError::Kind::InsecureTransport: return kInsecureConnection;
            default: break;
        }
    }
    return errorKeyFromCode(status);
}

std::string SSErrorClassifier::errorStringFromFailure(long status, const platform::HttpError& error) {
    return localized(errorKeyFromFailure(status, error));
}

std::string SSErrorClassifier::errorTypeWithRequestNumber(long number) {
    switch (number) {
        case 0: return "Basic authenticate";
        case 1: return "Subscription";
        case 2: return "Invoices";
        case 3: return "Usageinfo";
        case 4: return "Products";
        case 5: return "Product update";
        case 8: return "All subscriptions";
        case 9: return "Account";
        // Numbers without a case, 6 and 7 among them, get an empty name rather than an error.
        default: return "";
    }
}
