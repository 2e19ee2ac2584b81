/*
 * Draws a map pin from plain shapes inside a fixed frame, shifted so that its tip, not its middle,
 * sits on the coordinate. The map applies the shift when it places the view; drawing depends on
 * the bounds and the chosen colour.
 */
#include "platform/services/PinAnnotationView.h"

#include <numbers>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

std::shared_ptr<PinAnnotationView> PinAnnotationView::create(std::shared_ptr<PointAnnotation> annotation,
                                                             std::string reuseIdentifier) {
    return std::make_shared<PinAnnotationView>(std::move(annotation), std::move(reuseIdentifier));
}

PinAnnotationView::PinAnnotationView(std::shared_ptr<PointAnnotation> annotation, std::string reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    setFrame(Rect::make(0, 0, kWidth, kHeight));
    // The needle's tip, at the bottom middle, marks the coordinate.
    setCenterOffset({0, -kHeight / 2});
}

void PinAnnotationView::drawRect(GraphicsContext& context, Rect) {
    Color head = pinColor_ == PinAnnotationColor::Green    ? Color::rgba255(76, 196, 62)
                 : pinColor_ == PinAnnotationColor::Purple ? Color::rgba255(156, 82, 204)
                                                           : Color::rgba255(226, 48, 38);
    const double w = bounds().width(), h = bounds().height();
    const double radius = w * 0.36;
    // At a width of 24 the radius is 8.64, so the head runs from 1.5 to 18.78, leaving room above.
    const Point centre{w / 2, radius + 1.5};
    // The needle, then its shadow-free head with a light spot.
    context.setStrokeColor(Color::white(0.35));
    context.setLineWidth(2);
    context.setLineCap(LineCap::Round);
    context.beginPath();
    // Starts one point inside the head, which is painted later and hides the joint. The round cap
    // adds one point below h - 1, so the tip touches the bottom edge.
    context.moveTo({w / 2, centre.y + radius - 1});
    context.lineTo({w / 2, h - 1});
    context.strokePath();
    context.setShadow({0, 1}, 2, Color::white(0, 0.35));
    context.setFillColor(head);
    context.fillEllipseInRect(Rect::make(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius));
    // Keeps the light spot from casting a shadow.
    context.clearShadow();
    context.setFillColor(Color::white(1, 0.55));
    context.fillEllipseInRect(
        Rect::make(centre.x - radius * 0.55, centre.y - radius * 0.6, radius * 0.6, radius * 0.6));
}

}  // namespace platform
