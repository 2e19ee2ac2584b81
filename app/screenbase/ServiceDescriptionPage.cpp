/*
 * Makes the service page by its registered class name, answering null if the object is not also a
 * ServiceDescriptionPage, and cuts product identifiers out of addresses.
 */
#include "app/screenbase/ServiceDescriptionPage.h"

#include "platform/foundation/ClassRegistry.h"

std::shared_ptr<platform::ViewController> ServiceDescriptionPage::make() {
    auto page =
        std::dynamic_pointer_cast<platform::ViewController>(platform::ClassRegistry::shared().create(kClassName));
    if (!page || !dynamic_cast<ServiceDescriptionPage*>(page.get())) return nullptr;
    return page;
}

std::string ServiceDescriptionPage::productIdentifierFromServiceURL(const std::optional<std::string>& serviceURL) {
    if (!serviceURL) return "-1";
    // Only the last "=" counts: "a=1&b=2" gives "2", and "a=" gives an empty text.
    auto equals = serviceURL->find_last_of('=');
    return equals == std::string::npos ? *serviceURL : serviceURL->substr(equals + 1);
}
