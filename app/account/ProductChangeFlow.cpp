/*
 * Static helpers without state of their own: the first three turn an answer into a verdict and a
 * text, and the last one leads the user back and triggers the reload.
 */
#include "app/account/ProductChangeFlow.h"

#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "platform/foundation/Bundle.h"

std::optional<std::string> ProductChangeFlow::errorMessage(const platform::Value& result) {
    if (!result.is_object() || !result.contains("errorMessage")) return std::nullopt;
    return platform::values::string(result, "errorMessage").value_or("");
}

std::string ProductChangeFlow::failureText(const std::string& errorMessage) {
    // The message is compared with translated text, not with a code, so it must match the
    // localised string exactly.
    if (errorMessage == platform::localizedString("SERVICE_UNAVALIABLE", ""))
        return platform::localizedString("SUBSCRIPTION_FAILURE_SERVICE", "");
    return platform::localizedString("SUBSCRIPTION_FAILURE_NETWORK", "");
}

std::string ProductChangeFlow::textOr(const std::optional<std::string>& text, const std::string& key) {
    if (text && !text->empty()) return *text;
    return platform::localizedString(key, "");
}

void ProductChangeFlow::returnToOverview(const std::shared_ptr<platform::NavigationController>& navigation,
                                         const std::function<void()>& reload) {
    if (!navigation) return;
    navigation->popToRootViewControllerAnimated(true);
    // Read after the pop, so this is the root screen and not the one just left.
    auto top = navigation->topViewController();
    if (!top || top->className() != kOverviewClassName) return;
    // The overview rebuilds its pages when the chain ends; the application host forwards that to it.
    const bool accepted =
        DataStorage::sharedInstance()->setReciver(top, [](const platform::Value&, DataStorage::ReceiverCall) {
            DataLayerHost::current()->updateOverview();
        });
    // Runs only once the receiver is in place, because the load's answer is delivered to it.
    if (accepted && reload) reload();
}
