/*
 * Gives a front screen its common look and behaviour when its view loads, and titles it with the
 * application's display name.
 */
#include "framework/navigation/QXBaseFrontViewController.h"

#include "framework/core/QXLook.h"
#include "framework/navigation/QXFrontInstrumentation.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

void QXBaseFrontViewController::viewDidLoad() {
    QXBaseViewController::viewDidLoad();
    QXFrontInstrumentation::qxCreateAllDefaultBehaviour(*this);
    if (!QXLook::usesNewerLook())
        if (auto navigation = navigationController())
            navigation->navigationBar()->setTintColor(platform::Color::rgba255(50, 0, 75));  // varkoiOS6TintColor
    view()->setBackgroundColor(platform::Color::whiteColor());
    auto bundle = platform::Bundle::mainBundle();
    auto title = platform::values::string(bundle->localizedInfoDictionary(), platform::Bundle::kDisplayNameKey);
    // An empty localised name counts as missing, so the plain dictionary is asked next. With
    // neither present the title becomes empty text.
    if (!title || title->empty())
        title = platform::values::string(bundle->infoDictionary(), platform::Bundle::kDisplayNameKey);
    setTitle(title.value_or(""));
}
