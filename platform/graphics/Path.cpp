/*
 * Records a path as a list of elements and replays it into cairo for drawing and hit tests. Every
 * shape is built from moveTo, lineTo, the curve calls and close, which together keep the current
 * point and the start of the subpath in step with the list. Arcs become cubic curves at once,
 * while quadratic ones are kept and converted only on replay. Angles are in radians and grow from
 * the x axis towards the y axis, which looks clockwise when y points down.
 */
#include "platform/graphics/Path.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {
constexpr double kPi = std::numbers::pi;
}

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::ellipseInRect(const Rect& r) {
    Path p;
    p.addEllipseInRect(r);
    return p;
}

Path Path::roundedRect(const Rect& r, double radius) {
    Path p;
    p.addRoundedRect(r, radius);
    return p;
}

void Path::moveTo(Point p) {
    elements_.push_back({ElementType::MoveTo, {p}});
    current_ = subpathStart_ = p;
    hasCurrent_ = true;
}

// Without a current point this only starts a subpath there, so no line is drawn.
void Path::lineTo(Point p) {
    if (!hasCurrent_) return moveTo(p);
    elements_.push_back({ElementType::LineTo, {p}});
    current_ = p;
}

void Path::quadCurveTo(Point control, Point end) {
    // With nothing to start from, the curve begins at its own control point, so the list still
    // opens with a MoveTo.
    if (!hasCurrent_) moveTo(control);
    elements_.push_back({ElementType::QuadCurveTo, {control, end}});
    current_ = end;
}

void Path::curveTo(Point c1, Point c2, Point end) {
    if (!hasCurrent_) moveTo(c1);
    elements_.push_back({ElementType::CurveTo, {c1, c2, end}});
    current_ = end;
}

void Path::addArc(Point center, double radius, double start, double end, bool clockwise) {
    // Normalise the sweep to the direction asked, then split it into quarter turns of cubic curves.
    double sweep = end - start;
    // Clockwise means a sweep of zero or more, the other way zero or less. From 0 to -pi/2
    // clockwise becomes 3pi/2; from 0 to pi/2 the other way becomes -3pi/2.
    if (clockwise) {
        if (sweep < 0) sweep = std::fmod(sweep, 2 * kPi) + 2 * kPi;
    } else {
        if (sweep > 0) sweep = std::fmod(sweep, 2 * kPi) - 2 * kPi;
    }
    // Angles a full turn or more apart draw exactly one turn in the asked direction, however many
    // they span.
    if (std::fabs(end - start) >= 2 * kPi) sweep = clockwise ? 2 * kPi : -2 * kPi;
    Point first{center.x + radius * std::cos(start), center.y + radius * std::sin(start)};
    // An open path is joined to the arc by a straight line, which addRoundedRect and addArcToPoint
    // rely on for their edges.
    if (hasCurrent_) lineTo(first);
    else
        moveTo(first);
    // The small tolerance keeps a quarter turn that rounding made slightly too long from being
    // split in two. At least one segment avoids dividing by zero for an empty sweep.
    int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    double step = sweep / segments;
    // Length of the control arms relative to the radius, about 0.5523 for a quarter turn. It takes
    // the sign of the step, so the same formulas serve both directions.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double angle = start;
    for (int i = 0; i < segments; ++i) {
        double a0 = angle, a1 = angle + step;
        Point p0{center.x + radius * std::cos(a0), center.y + radius * std::sin(a0)};
        Point p1{center.x + radius * std::cos(a1), center.y + radius * std::sin(a1)};
        Point c1{p0.x - k * radius * std::sin(a0), p0.y + k * radius * std::cos(a0)};
        Point c2{p1.x + k * radius * std::sin(a1), p1.y - k * radius * std::cos(a1)};
        // An empty sweep adds no curve, only the move or line to the first point.
        if (sweep == 0) break;
        curveTo(c1, c2, p1);
        angle = a1;
    }
}

// Rounds the corner at p1 between the current point and p2. From (0,0) with p1 (10,0), p2 (10,10)
// and radius 2, the tangent points are (8,0) and (10,2), the centre is (8,2), and the arc runs
// clockwise from -pi/2 to 0.
void Path::addArcToPoint(Point p1, Point p2, double radius) {
    if (!hasCurrent_) moveTo(p1);
    Point p0 = current_;
    double ax = p0.x - p1.x, ay = p0.y - p1.y, bx = p2.x - p1.x, by = p2.y - p1.y;
    double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la == 0 || lb == 0 || radius <= 0) return lineTo(p1);
    ax /= la, ay /= la, bx /= lb, by /= lb;
    double cross = ax * by - ay * bx;
    // The vectors have unit length, so this is the sine of the corner's angle. Near zero, either
    // the tangent and sine below or the bisector's length would vanish and be divided by.
    if (std::fabs(cross) < 1e-12) return lineTo(p1);  // collinear
    // Rounding can push the dot product just past 1, where acos would give NaN.
    double angle = std::acos(std::clamp(ax * bx + ay * by, -1.0, 1.0));
    double distance = radius / std::tan(angle / 2);
    Point t0{p1.x + ax * distance, p1.y + ay * distance};
    Point t1{p1.x + bx * distance, p1.y + by * distance};
    // The centre lies along the bisector, at radius from both tangent points.
    double bisX = ax + bx, bisY = ay + by, bisLength = std::hypot(bisX, bisY);
    double centerDistance = radius / std::sin(angle / 2);
    Point center{p1.x + bisX / bisLength * centerDistance, p1.y + bisY / bisLength * centerDistance};
    double start = std::atan2(t0.y - center.y, t0.x - center.x);
    double end = std::atan2(t1.y - center.y, t1.x - center.x);
    // The sign of the cross product tells which way the corner turns, and so the direction of the
    // arc.
    addArc(center, radius, start, end, cross < 0);
}

void Path::addRect(const Rect& r) {
    Rect s = r.standardized();
    moveTo(s.origin);
    lineTo({s.maxX(), s.minY()});
    lineTo({s.maxX(), s.maxY()});
    lineTo({s.minX(), s.maxY()});
    close();
}

void Path::addEllipseInRect(const Rect& r) {
    Rect s = r.standardized();
    // Unlike addRect, an empty rectangle adds no elements at all.
    if (s.isEmpty()) return;
    // A circle arc scaled into the rectangle: four cubic quarters.
    double cx = s.midX(), cy = s.midY(), rx = s.width() / 2, ry = s.height() / 2;
    // The same arm length addArc computes for a quarter turn. The quarters run the way addRect and
    // addRoundedRect do, which matters when shapes are combined under the winding rule.
    const double k = 0.5522847498307936;
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    curveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    curveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    curveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    close();
}

void Path::addRoundedRect(const Rect& r, double radius) {
    Rect s = r.standardized();
    // At most half the shorter side, so that the corners cannot overlap: a 100 x 20 rectangle with
    // radius 30 gets 10 and semicircular ends.
    radius = std::clamp(radius, 0.0, std::min(s.width(), s.height()) / 2);
    if (radius <= 0) return addRect(s);
    moveTo({s.minX() + radius, s.minY()});
    // Only the corners are given; addArc draws the straight edges between them and close() the
    // last one.
    addArc({s.maxX() - radius, s.minY() + radius}, radius, -kPi / 2, 0, true);
    addArc({s.maxX() - radius, s.maxY() - radius}, radius, 0, kPi / 2, true);
    addArc({s.minX() + radius, s.maxY() - radius}, radius, kPi / 2, kPi, true);
    addArc({s.minX() + radius, s.minY() + radius}, radius, kPi, 3 * kPi / 2, true);
    close();
}

void Path::append(const Path& other) {
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    // An empty path leaves the current point alone; otherwise drawing continues from where the
    // other path ended.
    if (other.hasCurrent_) {
        current_ = other.current_;
        subpathStart_ = other.subpathStart_;
        hasCurrent_ = true;
    }
}

void Path::close() {
    if (!hasCurrent_) return;
    elements_.push_back({ElementType::Close, {}});
    // The current point stays valid, so a following lineTo starts from the subpath's start without
    // a new MoveTo, as in cairo.
    current_ = subpathStart_;
}

Path Path::transformed(const AffineTransform& t) const {
    Path copy = *this;
    // Unused points of an element are transformed too, without effect, since readers take only
    // those its type defines.
    for (Element& e : copy.elements_)
        for (Point& p : e.points) p = t.apply(p);
    copy.current_ = t.apply(current_);
    copy.subpathStart_ = t.apply(subpathStart_);
    return copy;
}

// Control points count as well, so the box may be larger than the curve: from (0,0) through
// control (5,10) to (10,0) it is 10 high, though the curve only reaches 5. An empty path gives the
// null rectangle.
Rect Path::bounds() const {
    Rect box = Rect::null();
    for (const Element& e : elements_) {
        int count = e.type == ElementType::CurveTo       ? 3
                    : e.type == ElementType::QuadCurveTo ? 2
                    : e.type == ElementType::Close       ? 0
                                                         : 1;
        for (int i = 0; i < count; ++i) box = box.unionWith(Rect{e.points[i], {0, 0}});
    }
    return box;
}

bool Path::contains(Point point, FillRule rule) const {
    if (elements_.empty()) return false;
    // cairo_in_fill looks only at the path and ignores the surface's size and clip, so a single
    // pixel is enough to get a context.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    addTo(cr);
    cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    bool inside = cairo_in_fill(cr, point.x, point.y);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return inside;
}

// Adds to whatever path the context already holds; the caller starts a new one if needed.
// `current` is tracked for the quadratic case, which needs its starting point.
void Path::addTo(cairo_t* cr) const {
    Point current;
    for (const Element& e : elements_) {
        switch (e.type) {
            case ElementType::MoveTo:
                cairo_move_to(cr, e.points[0].x, e.points[0].y);
                current = e.points[0];
                break;
            case ElementType::LineTo:
                cairo_line_to(cr, e.points[0].x, e.points[0].y);
                current = e.points[0];
                break;
            case ElementType::QuadCurveTo: {
                // A quadratic curve as the equivalent cubic.
                Point c = e.points[0], end = e.points[1];
                // Each cubic control point lies two thirds of the way from an end to the quadratic
                // one: from (0,0) with control (3,3) and end (6,0) they are (2,2) and (4,2).
                cairo_curve_to(cr, current.x + 2.0 / 3 * (c.x - current.x), current.y + 2.0 / 3 * (c.y - current.y),
                               end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y), end.x, end.y);
                current = end;
                break;
            }
            case ElementType::CurveTo:
                cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                               e.points[2].y);
                current = e.points[2];
                break;
            case ElementType::Close: {
                cairo_close_path(cr);
                double x, y;
                // Closing moves cairo back to the subpath's start, which is not tracked here, so
                // it is asked for.
                cairo_get_current_point(cr, &x, &y);
                current = {x, y};
                break;
            }
        }
    }
}

}  // namespace platform
