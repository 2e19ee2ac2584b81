/*
 * Builds vector paths as a flat list of elements and computes a box around them. The factories
 * append through the same calls that outside callers use, and the order of the calls is the order
 * of the path. Nothing is checked or merged on the way in. The box comes from stored points and
 * whole circles, not the exact curve, so it can be larger than the shape.
 */
#include "platform/ui/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

std::shared_ptr<BezierPath> BezierPath::create() { return std::make_shared<BezierPath>(); }

std::shared_ptr<BezierPath> BezierPath::withRect(Rect r) {
    auto p = create();
    p->moveTo({r.minX(), r.minY()});
    p->lineTo({r.maxX(), r.minY()});
    p->lineTo({r.maxX(), r.maxY()});
    p->lineTo({r.minX(), r.maxY()});
    p->close();
    return p;
}

std::shared_ptr<BezierPath> BezierPath::withRoundedRect(Rect r, double radius) {
    // Limits the radius to half the shorter side so that neighbouring corners cannot overlap: 20
    // in a 100 by 30 rect becomes 15. A negative radius becomes 0 and gives the plain rect.
    radius = std::max(0.0, std::min(radius, std::min(r.width(), r.height()) / 2));
    if (radius == 0) return withRect(r);
    auto p = create();
    const double pi = M_PI;
    p->moveTo({r.minX() + radius, r.minY()});
    p->lineTo({r.maxX() - radius, r.minY()});
    // Each arc starts where the line before it ended: here the angle -pi/2 from the centre is the
    // point (maxX - radius, minY). Line ends and angles have to change together.
    p->addArc({r.maxX() - radius, r.minY() + radius}, radius, -pi / 2, 0, true);
    p->lineTo({r.maxX(), r.maxY() - radius});
    p->addArc({r.maxX() - radius, r.maxY() - radius}, radius, 0, pi / 2, true);
    p->lineTo({r.minX() + radius, r.maxY()});
    p->addArc({r.minX() + radius, r.maxY() - radius}, radius, pi / 2, pi, true);
    p->lineTo({r.minX(), r.minY() + radius});
    p->addArc({r.minX() + radius, r.minY() + radius}, radius, pi, 3 * pi / 2, true);
    p->close();
    return p;
}

std::shared_ptr<BezierPath> BezierPath::withOvalInRect(Rect r) {
    auto p = create();
    // A circle arc scaled into the rect is not expressible as one arc; keep four curves (kappa approximation).
    const double k = 0.5522847498;
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    // Starts at the right-hand end and goes round in four quarters, each ending where the next
    // begins. curveTo takes the end point first, then the control points.
    p->moveTo({cx + rx, cy});
    p->curveTo({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
    p->curveTo({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
    p->curveTo({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
    p->curveTo({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
    p->close();
    return p;
}

std::shared_ptr<BezierPath> BezierPath::withArc(Point center, double radius, double start, double end, bool clockwise) {
    auto p = create();
    p->addArc(center, radius, start, end, clockwise);
    return p;
}

void BezierPath::moveTo(Point p) { elements_.push_back({ElementType::MoveTo, p, {}, {}}); }
void BezierPath::lineTo(Point p) { elements_.push_back({ElementType::LineTo, p, {}, {}}); }
void BezierPath::curveTo(Point end, Point c1, Point c2) { elements_.push_back({ElementType::CurveTo, end, c1, c2}); }
void BezierPath::addArc(Point center, double radius, double start, double end, bool clockwise) {
    Element e{ElementType::Arc, center, {}, {}};
    e.radius = radius;
    e.startAngle = start;
    e.endAngle = end;
    e.clockwise = clockwise;
    elements_.push_back(e);
}
void BezierPath::close() { elements_.push_back({ElementType::Close, {}, {}, {}}); }

Rect BezierPath::bounds() const {
    // Inverted infinities let the first point set all four limits. With no points, as in an empty
    // path, they stay inverted, and the check after the loop returns an empty rect.
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    auto add = [&](Point p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    };
    for (const auto& e : elements_) {
        switch (e.type) {
            case ElementType::MoveTo:
            case ElementType::LineTo: add(e.point); break;
            case ElementType::CurveTo: add(e.point); add(e.control1); add(e.control2); break;
            case ElementType::Arc:
                // Takes the whole circle whatever the angles: a quarter arc round (10, 10) with
                // radius 5 still counts as 5 to 15 both ways.
                add({e.point.x - e.radius, e.point.y - e.radius});
                add({e.point.x + e.radius, e.point.y + e.radius});
                break;
            case ElementType::Close: break;
        }
    }
    if (minX > maxX) return Rect{};
    return Rect::make(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace platform
