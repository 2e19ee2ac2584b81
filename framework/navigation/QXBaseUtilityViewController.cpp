/*
 * Prepares a link-based page: the link is stored before the view loads, then supplies the
 * navigation title, while static helpers check web addresses and open them outside.
 */
#include "framework/navigation/QXBaseUtilityViewController.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/store/QXLink.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

// Call this before the view loads, because viewDidLoad reads the link for the title.
QXBaseUtilityViewController& QXBaseUtilityViewController::initWithUnitSource(std::shared_ptr<QXLink> link) {
    initWithDefaultNib();
    sourceLink_ = std::move(link);
    return *this;
}

bool QXBaseUtilityViewController::isWebAddress(const std::string& address) {
    auto url = platform::URL::parse(address);
    return url && (url->scheme() == "http" || url->scheme() == "https") && !url->host().empty();
}

std::string QXBaseUtilityViewController::linkTitle() const {
    return sourceLink_ ? QuarvoBundle::localizedString(sourceLink_->title().value_or("")) : "";
}

void QXBaseUtilityViewController::openOutside(const std::string& address) {
    auto application = platform::Application::shared();
    if (!address.empty() && application->canOpenURL(address)) application->openURL(address);
}

void QXBaseUtilityViewController::viewDidLoad() {
    QXBaseFrontViewController::viewDidLoad();
    // Runs after the base method, so this tint replaces the one set there for the older look.
    if (auto navigation = navigationController())
        navigation->navigationBar()->setTintColor(QuarvoColors::varkoNavigationBarTintColor());
    navigationItem()->setTitle(linkTitle());
}

void QXBaseUtilityViewController::viewWillAppear(bool animated) {
    QXBaseFrontViewController::viewWillAppear(animated);
    // The page may be pushed onto a navigation front whose bar is hidden, so the bar is shown at
    // each appearance.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, true);
}
