/*
 * Sends the user to a new log-in screen, either because no subscription is stored when the
 * overview appears or because a caller asks for one for a given user.
 */
#include "app/shell/OverviewViewController.h"

#include "app/shell/LoginViewController.h"

#include "data/EntitiesAggregator.h"
#include "data/User.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

void OverviewViewController::viewWillAppear(bool animated) {
    QXBaseViewController::viewWillAppear(animated);
    auto navigation = navigationController();
    if (navigation) {
        if (auto image = platform::Image::named(kBarBackgroundImage))
            navigation->navigationBar()->setBackgroundImage(image, platform::BarMetrics::Default);
    }
    setTitle(platform::Bundle::mainBundle()->displayName());
    // Checked on every appearance, so coming back while the store is still empty pushes another
    // log-in screen.
    if (navigation && EntitiesAggregator::shared()->subscriptions().empty())
        navigation->pushViewController(LoginViewController::create(), false);
}

void OverviewViewController::showLoginControllerWithUser(const std::shared_ptr<User>& user) {
    auto login = LoginViewController::create();
    if (user) login->setCurrentAccount(user->userName().value_or(""));
    if (auto navigation = navigationController()) navigation->pushViewController(login, false);
    // Comes after the push because setupUser logs in at once; without a kept password only the
    // account name is handed over.
    if (user && !user->password().value_or("").empty()) login->setupUser(user);
}
