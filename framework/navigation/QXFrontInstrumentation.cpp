/*
 * Gives a screen its menu button, pans and rotation handling from outside, with the state held in
 * a side table keyed by the screen's address. Each create call builds one control, stores it in
 * the table, hooks it to the screen and sets its state from the enable flag. Taps and drags then
 * reach the prime view controller through weak references. A later change of the flag goes through
 * applyEnabled, which touches just the controls the table holds at that moment. The table has no
 * lock, so callers must keep to one thread.
 */
#include "framework/navigation/QXFrontInstrumentation.h"

#include <map>
#include <optional>

#include "framework/core/QXLook.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QXViewControllerRotationResponder.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace {

using platform::ViewController;

struct Attachments {
    // Weak, so that the table does not keep a screen alive; its expiry marks the entry as stale.
    std::weak_ptr<ViewController> owner;
    std::shared_ptr<platform::BarButtonItem> menuButton;
    std::shared_ptr<platform::GestureRecognizer> viewPan;
    std::shared_ptr<platform::GestureRecognizer> barPan;
    // Empty until the flag is first set or asked for, which is different from a stored false.
    std::optional<bool> enabled;
    std::shared_ptr<QXViewControllerRotationResponder> responder;
};

// The values attached to each screen. An entry whose screen is gone is dropped on the next access.
Attachments& attachments(ViewController& controller) {
    static std::map<const ViewController*, Attachments> table;
    // The sweep has to come before the look-up: a new screen can be allocated at the address of a
    // dead one and would otherwise inherit its controls and flag.
    for (auto it = table.begin(); it != table.end();) it = it->second.owner.expired() ? table.erase(it) : std::next(it);
    auto& entry = table[&controller];
    // Needs a screen already owned by a shared_ptr, so none of these functions can be used from a
    // screen's constructor.
    if (entry.owner.expired()) entry.owner = std::static_pointer_cast<ViewController>(controller.shared_from_this());
    return entry;
}

// The view and the bar each get a recogniser of their own from here. The handler captures the
// prime controller weakly, so a drag after that controller is gone does nothing.
std::shared_ptr<platform::PanGestureRecognizer> newRevealPan() {
    auto prime = QuarvoCore::instance()->primeViewController();
    std::weak_ptr<QXPrimeViewController> weak = prime;
    return platform::PanGestureRecognizer::create(weak, [weak](platform::GestureRecognizer& recognizer) {
        if (auto prime = weak.lock())
            if (auto* pan = dynamic_cast<platform::PanGestureRecognizer*>(&recognizer)) prime->revealGesture(*pan);
    });
}

}  // namespace

void QXFrontInstrumentation::qxCreateAllDefaultBehaviour(ViewController& controller) {
    auto navigation = controller.navigationController();
    // With a stack of [A, B], A counts as root and gets the button and the view pan, while B gets
    // just the bar pan and the rotation handler and keeps its left bar slot. The empty test must
    // come first, because front() on an empty vector is undefined.
    bool isRoot = !navigation || (!navigation->viewControllers().empty() &&
                                  navigation->viewControllers().front().get() == &controller);
    if (isRoot) {
        qxCreateDefaultViewPanRecognizer(controller);
        qxCreateDefaultMenuButton(controller);
    }
    qxCreateDefaultNavBarPanRecognizer(controller);
    qxAddDefaultRotationHandler(controller);
}

void QXFrontInstrumentation::qxCreateDefaultMenuButton(ViewController& controller) {
    bool newer = QXLook::usesNewerLook();
    auto offImage = platform::Image::named(newer ? kNewerMenuOffImage : kOlderMenuOffImage);
    auto pressImage = platform::Image::named(newer ? kNewerMenuPressImage : kOlderMenuPressImage);
    auto button = platform::Button::buttonWithType(newer ? platform::ButtonType::System : platform::ButtonType::Custom);
    // A missing image gives a zero-sized, invisible button.
    auto size = offImage ? offImage->size() : platform::Size{0, 0};
    // The button takes the size of the normal picture; the pressed picture has no say in it.
    button->setFrame(platform::Rect::make(0, 0, size.width, size.height));
    button->setBackgroundImage(offImage, platform::ControlStateNormal);
    button->setBackgroundImage(pressImage, platform::ControlStateHighlighted);
    button->setAccessibilityIdentifier("menuButton");
    auto prime = QuarvoCore::instance()->primeViewController();
    std::weak_ptr<QXPrimeViewController> weak = prime;
    button->addTarget(
        weak,
        [weak](auto&) {
            if (auto prime = weak.lock()) prime->revealToggle();
        },
        platform::ControlEventTouchUpInside);
    auto item = platform::BarButtonItem::createWithCustomView(button);
    controller.navigationItem()->setLeftBarButtonItem(item);
    // Stored before the flag is read below, so the item is already in the table if that first read
    // applies the default.
    attachments(controller).menuButton = item;
    // Set explicitly because a flag stored earlier, such as false, was applied before this button
    // existed.
    button->setHidden(!qxQuarvoEnabled(controller));
}

void QXFrontInstrumentation::qxCreateDefaultViewPanRecognizer(ViewController& controller) {
    auto pan = newRevealPan();
    attachments(controller).viewPan = pan;
    controller.view()->addGestureRecognizer(pan);
    // A flag that was already stored is not applied again by reading it, so the new pan must be
    // given its state here.
    pan->setEnabled(qxQuarvoEnabled(controller));
}

void QXFrontInstrumentation::qxCreateDefaultNavBarPanRecognizer(ViewController& controller) {
    auto pan = newRevealPan();
    attachments(controller).barPan = pan;
    // Without a navigation controller the recogniser is kept but attached to nothing.
    if (auto navigation = controller.navigationController()) navigation->navigationBar()->addGestureRecognizer(pan);
    pan->setEnabled(qxQuarvoEnabled(controller));
}

void QXFrontInstrumentation::qxAddDefaultRotationHandler(ViewController& controller) {
    auto responder = QXViewControllerRotationResponder::create();
    // Subscribing comes before the table takes the responder, which is what keeps it alive after
    // this function returns.
    responder->subscribeWithController(std::static_pointer_cast<ViewController>(controller.shared_from_this()));
    attachments(controller).responder = responder;  // a previous responder stops observing when released
}

void QXFrontInstrumentation::qxRemoveDefaultRotationHandler(ViewController& controller) {
    // Releases just the table's reference; a caller still holding the responder from
    // qxRotationResponder keeps it alive.
    attachments(controller).responder.reset();
}

bool QXFrontInstrumentation::qxQuarvoEnabled(ViewController& controller) {
    auto& entry = attachments(controller);
    // The first question has a side effect: it stores true and applies it to the controls present,
    // so the optional has a value when it is dereferenced below.
    if (!entry.enabled) setQxQuarvoEnabled(controller, true);
    return *attachments(controller).enabled;
}

void QXFrontInstrumentation::setQxQuarvoEnabled(ViewController& controller, bool enabled) {
    attachments(controller).enabled = enabled;
    applyEnabled(controller, enabled);
}

void QXFrontInstrumentation::applyEnabled(ViewController& controller, bool enabled) {
    auto& entry = attachments(controller);
    // Each control may be absent: a pushed screen set up by qxCreateAllDefaultBehaviour has a bar
    // pan but no view pan or menu button.
    if (entry.viewPan) entry.viewPan->setEnabled(enabled);
    if (entry.barPan) entry.barPan->setEnabled(enabled);
    // Hiding works on the custom view, so an item set from outside without one is left as it is.
    if (entry.menuButton && entry.menuButton->customView()) entry.menuButton->customView()->setHidden(!enabled);
}

std::shared_ptr<platform::BarButtonItem> QXFrontInstrumentation::qxMenuBarButton(ViewController& controller) {
    return attachments(controller).menuButton;
}
void QXFrontInstrumentation::setQxMenuBarButton(ViewController& controller,
                                                std::shared_ptr<platform::BarButtonItem> item) {
    // Replaces the stored pointer alone: the caller must place the item in the navigation item,
    // and the flag reaches it at the next setQxQuarvoEnabled.
    attachments(controller).menuButton = std::move(item);
}
std::shared_ptr<platform::GestureRecognizer> QXFrontInstrumentation::qxViewPanGestureRecognizer(
    ViewController& controller) {
    return attachments(controller).viewPan;
}
void QXFrontInstrumentation::setQxViewPanGestureRecognizer(ViewController& controller,
                                                           std::shared_ptr<platform::GestureRecognizer> recognizer) {
    // As with the menu button, the recogniser is neither added to the view nor given the current
    // flag here.
    attachments(controller).viewPan = std::move(recognizer);
}
std::shared_ptr<platform::GestureRecognizer> QXFrontInstrumentation::qxNavBarPanGestureRecognizer(
    ViewController& controller) {
    return attachments(controller).barPan;
}
void QXFrontInstrumentation::setQxNavBarPanGestureRecognizer(ViewController& controller,
                                                             std::shared_ptr<platform::GestureRecognizer> recognizer) {
    // Attaching the recogniser to the navigation bar is likewise left to the caller.
    attachments(controller).barPan = std::move(recognizer);
}
std::shared_ptr<QXViewControllerRotationResponder> QXFrontInstrumentation::qxRotationResponder(
    ViewController& controller) {
    return attachments(controller).responder;
}
