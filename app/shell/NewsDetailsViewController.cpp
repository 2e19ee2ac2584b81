/*
 * Accepts or refuses a link for the shared news page.
 */
#include "app/shell/NewsDetailsViewController.h"

#include "data/DataLayerHost.h"
#include "data/Link.h"
#include "platform/foundation/Bundle.h"

std::shared_ptr<NewsDetailsViewController> NewsDetailsViewController::create() {
    return std::make_shared<NewsDetailsViewController>();
}

// The view is loaded even for a link that is then refused. A refusal leaves news_ as it was, so
// news() still returns the last accepted link.
bool NewsDetailsViewController::configNews(const std::shared_ptr<Link>& link) {
    loadViewIfNeeded();
    auto present = [](const std::optional<std::string>& text) { return text && !text->empty(); };
    if (!link || (!present(link->NewsURL()) && !present(link->NewsDescription()))) {
        DataLayerHost::current()->showErrorMessage(platform::localizedString("ERROR_ELEMENT_NOT_FOUND"));
        return false;
    }
    news_ = link;
    return true;
}
