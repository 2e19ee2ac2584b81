#include "platform/ui/Switch.h"

namespace platform {

std::shared_ptr<Switch> Switch::create(Rect frame) { return std::make_shared<Switch>(frame); }

Switch::Switch(Rect frame) : Control(Rect::make(frame.origin.x, frame.origin.y, 51, 31)) {}

void Switch::didTapInside(Point) {
    on_ = !on_;
    sendActionsForControlEvents(ControlEventValueChanged);
}

}  // namespace platform
