/*
 * Keeps the address for url() and raises the overlay through the current data layer host, which
 * must already exist.
 */
#include "app/shell/InAppHtmlViewController.h"

#include "data/DataLayerHost.h"
#include "platform/foundation/Bundle.h"

std::shared_ptr<InAppHtmlViewController> InAppHtmlViewController::create() {
    return std::make_shared<InAppHtmlViewController>();
}

void InAppHtmlViewController::setUrl(const std::string& url) {
    url_ = url;
    DataLayerHost::current()->showWaitViewWithText(platform::localizedString("LOAD_WAIT"));
}
