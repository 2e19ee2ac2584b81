/*
 * Flips the state on a tap and paints the face from that state, with no subviews. The setters and
 * the tap mark the view for redisplay, and draw() reads the state and tints afresh, so nothing
 * about the face is cached.
 */
#include "platform/ui/Switch.h"

#include <algorithm>

#include "platform/ui/ViewDrawing.h"

namespace platform {

std::shared_ptr<Switch> Switch::create(Rect frame) { return std::make_shared<Switch>(frame); }

// Takes the frame's origin and ignores its size.
Switch::Switch(Rect frame) : Control(Rect::make(frame.origin.x, frame.origin.y, 51, 31)) {}

void Switch::didTapInside(Point) {
    // Flipped before the event is sent, so handlers that call isOn() see the new state.
    on_ = !on_;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
}

void Switch::draw(GraphicsContext& context, Rect shown) {
    Control::draw(context, shown);
    Rect b = drawing::localBounds(*this);
    Size face{std::min(51.0, b.width()), std::min(31.0, b.height())};
    Rect track = Rect::make(0, (b.height() - face.height) / 2, face.width, face.height);
    const double radius = face.height / 2;
    if (isOn()) {
        context.setFillColor(onTintColor().value_or(Color::rgba(0.3, 0.85, 0.39, 1)));
        drawing::addRoundedRect(context, track, radius);
        context.fillPath();
    } else {
        context.setFillColor(Color::white(1));
        drawing::addRoundedRect(context, track, radius);
        context.fillPath();
        context.setStrokeColor(Color::white(0.85));
        context.setLineWidth(1.5);
        // The outline is inset by half its 1.5 line width, so its outer edge falls on the track's
        // edge.
        drawing::addRoundedRect(context,
                                Rect::make(track.minX() + 0.75, track.minY() + 0.75, track.width() - 1.5,
                                           track.height() - 1.5),
                                radius - 0.75);
        context.strokePath();
    }
    const double thumb = face.height - 4;
    // At full size the thumb is 31 - 4 = 27 wide: x is 2 when off and 51 - 2 - 27 = 22 when on.
    const double x = isOn() ? track.maxX() - 2 - thumb : track.minX() + 2;
    Rect knob = Rect::make(x, track.minY() + 2, thumb, thumb);
    context.saveGState();
    context.setShadow(Size{0, 1}, 2, Color::white(0, 0.3));
    context.setFillColor(thumbTintColor().value_or(Color::white(1)));
    context.fillEllipseInRect(knob);
    context.restoreGState();
}

}  // namespace platform
