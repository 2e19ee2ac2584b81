#include "app/shell/OverviewViewController.h"

#include "data/EntitiesAggregator.h"
#include "data/User.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

std::shared_ptr<platform::ViewController> OverviewViewController::makeLoginController() {
    auto made = std::dynamic_pointer_cast<platform::ViewController>(platform::ClassRegistry::shared().create(kLoginClassName));
    if (made) return made;
    return LoginStandInViewController::create();
}

void OverviewViewController::viewWillAppear(bool animated) {
    QXBaseViewController::viewWillAppear(animated);
    auto navigation = navigationController();
    if (navigation) {
        if (auto image = platform::Image::named(kBarBackgroundImage))
            navigation->navigationBar()->setBackgroundImage(image, platform::BarMetrics::Default);
    }
    setTitle(platform::Bundle::mainBundle()->displayName());
    if (navigation && EntitiesAggregator::shared()->subscriptions().empty())
        navigation->pushViewController(makeLoginController(), false);
}

void OverviewViewController::showLoginControllerWithUser(const std::shared_ptr<User>& user) {
    auto login = makeLoginController();
    if (auto standIn = std::dynamic_pointer_cast<LoginStandInViewController>(login); standIn && user)
        standIn->setCurrentAccount(user->userName().value_or(""));
    if (auto navigation = navigationController()) navigation->pushViewController(login, false);
}
