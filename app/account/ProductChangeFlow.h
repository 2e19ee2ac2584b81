#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/DataStorage.h"
#include "platform/foundation/Value.h"
#include "platform/ui/NavigationController.h"

// What every sender of a product change (the service page and the top-up rows) does with the data layer's
// answer: tell a failure from a success, pick the failure text, and go back to the overview, which then
// reloads the subscription.
class ProductChangeFlow {
public:
    static constexpr const char* kOverviewClassName = "OverviewViewController";

    // Whether a receiver call answers the change request itself (its reply or its failure). A chain end, a load
    // step skipped, the file loads or the failure of a log-in or of a number's chain are other requests' news
    // and neither a success nor a failure of the change.
    static bool answersTheChange(DataStorage::ReceiverCall why) {
        return why == DataStorage::ReceiverCall::Reply || why == DataStorage::ReceiverCall::Failure;
    }
    // The failure message of a result: present when the result is a dictionary with the key "errorMessage"
    // (a value that is not text counts as the empty text). Anything else is a success.
    static std::optional<std::string> errorMessage(const platform::Value& result);
    // SUBSCRIPTION_FAILURE_SERVICE when the message is the localised SERVICE_UNAVALIABLE, else
    // SUBSCRIPTION_FAILURE_NETWORK (the offline answer CONNECTION_CHECK and the empty message included).
    static std::string failureText(const std::string& errorMessage);
    // `text` when it has characters, else the localised `key`.
    static std::string textOr(const std::optional<std::string>& text, const std::string& key);

    // Pops to the root screen, animated. When the root is the overview it becomes the data layer's receiver
    // (its answer rebuilds the overview pages) and `reload` starts the load chain.
    static void returnToOverview(const std::shared_ptr<platform::NavigationController>& navigation,
                                 const std::function<void()>& reload);
};
