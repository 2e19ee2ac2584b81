/*
 * Moves the first-responder role from one object to another and passes unhandled touches up the
 * responder chain. Application holds the role; a responder takes it only after the current holder
 * has resigned, and the hooks run once the role has changed hands.
 */
#include "platform/ui/Responder.h"

#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/View.h"

namespace platform {

Point Touch::locationInView(const View* target) const {
    if (!target) return location;
    // The null source view stands for window coordinates, in which the touch keeps its locations.
    return target->convertPointFromView(location, nullptr);
}

Point Touch::previousLocationInView(const View* target) const {
    if (!target) return previousLocation;
    return target->convertPointFromView(previousLocation, nullptr);
}

bool Responder::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    auto app = Application::shared();
    auto current = app->firstResponder();
    if (current.get() == this) return true;
    if (current) {
        auto keyboard = Keyboard::shared();
        // Set just around the resignation, so code that runs during it can tell whether the role
        // is passing to a responder that uses the keyboard. It is cleared before the result is
        // checked, so a refusal doesn't leave it set.
        keyboard->setTransferring(usesKeyboard());
        bool resigned = current->resignFirstResponder();
        keyboard->setTransferring(false);
        if (!resigned) return false;
    }
    app->setFirstResponderInternal(self<Responder>());
    didBecomeFirstResponder();
    return true;
}

bool Responder::resignFirstResponder() {
    auto app = Application::shared();
    // Resigning without holding the role counts as success and runs no hook.
    if (app->firstResponder().get() != this) return true;
    if (!canResignFirstResponder()) return false;
    app->setFirstResponderInternal(nullptr);
    didResignFirstResponder();
    return true;
}

bool Responder::isFirstResponder() const {
    auto current = Application::sharedIfExists();
    return current && current->firstResponder().get() == this;
}

void Responder::touchesBegan(const Touches& touches, const Event* event) {
    if (auto next = nextResponder()) next->touchesBegan(touches, event);
}
void Responder::touchesMoved(const Touches& touches, const Event* event) {
    if (auto next = nextResponder()) next->touchesMoved(touches, event);
}
void Responder::touchesEnded(const Touches& touches, const Event* event) {
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}
void Responder::touchesCancelled(const Touches& touches, const Event* event) {
    if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}

}  // namespace platform
