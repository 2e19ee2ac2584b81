/*
 * Arithmetic for rectangles and affine transforms. Rectangles may carry negative sizes, so the
 * edge accessors and the operations work on a standardized form whose origin is the least corner.
 * A null rectangle, marked by an infinite origin, stands for "no area anywhere" and is handled
 * apart before edges are combined. Transforms compose left to right, and a transformed rectangle
 * is the box around its four moved corners.
 */
#include "platform/graphics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace platform {

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Default stream formatting keeps six significant digits, so 1234567 prints as 1.23457e+06.
std::string number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}
}  // namespace

Rect Rect::null() { return {{kInfinity, kInfinity}, {0, 0}}; }

// Covers the same area with positive sizes: x 10 with width -4 becomes x 6 with width 4.
Rect Rect::standardized() const {
    Rect r = *this;
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

double Rect::minX() const { return standardized().origin.x; }
double Rect::minY() const { return standardized().origin.y; }
double Rect::maxX() const { return minX() + width(); }
double Rect::maxY() const { return minY() + height(); }
double Rect::midX() const { return minX() + width() / 2; }
double Rect::midY() const { return minY() + height() / 2; }
double Rect::width() const { return std::fabs(size.width); }
double Rect::height() const { return std::fabs(size.height); }

bool Rect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
// A rectangle of zero width at a finite place is empty but not null; a negative width is not
// empty.
bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

// Rounds the edges outward, not the origin and size: x 1.5 with width 2 spans 1.5 to 3.5 and
// becomes 1 to 4, width 3.
Rect Rect::integral() const {
    if (isNull()) return *this;
    Rect r = standardized();
    double x0 = std::floor(r.origin.x), y0 = std::floor(r.origin.y);
    double x1 = std::ceil(r.maxX()), y1 = std::ceil(r.maxY());
    return make(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::contains(Point p) const {
    if (isEmpty()) return false;
    // The least edges belong to the rectangle and the greatest do not, so a point on an edge
    // shared by two neighbours lies in one of them.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

// Edges may coincide here, so a rectangle contains itself unless it is null.
bool Rect::containsRect(const Rect& other) const {
    if (isNull() || other.isNull()) return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

// Touching counts: spans 0 to 10 and 10 to 20 meet in a zero-width rectangle at 10, which is not
// null.
bool Rect::intersects(const Rect& other) const { return !intersection(other).isNull(); }

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    double x0 = std::max(minX(), other.minX()), y0 = std::max(minY(), other.minY());
    double x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
    // Touching edges still intersect (with zero size); apart they do not.
    if (x1 < x0 || y1 < y0) return null();
    return make(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::unionWith(const Rect& other) const {
    // Null adds nothing to a union, whereas an empty rectangle at a finite place still stretches
    // it.
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    double x0 = std::min(minX(), other.minX()), y0 = std::min(minY(), other.minY());
    double x1 = std::max(maxX(), other.maxX()), y1 = std::max(maxY(), other.maxY());
    return make(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // A width of 10 inset by 5 leaves an empty rectangle, by 6 it would be -2 and the result is
    // null. Negative insets grow the rectangle.
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

Rect Rect::inset(const EdgeInsets& e) const {
    Rect r = standardized();
    // Each edge moves by its own amount: left 2 and right 3 turn x 0, width 20 into x 2, width 15.
    return make(r.origin.x + e.left, r.origin.y + e.top, r.size.width - e.left - e.right,
                r.size.height - e.top - e.bottom);
}

std::string Rect::description() const {
    return "{{" + number(origin.x) + ", " + number(origin.y) + "}, {" + number(size.width) + ", " +
           number(size.height) + "}}";
}

AffineTransform AffineTransform::translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
AffineTransform AffineTransform::scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
AffineTransform AffineTransform::rotation(double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    // A quarter turn takes the point (1, 0) to (0, 1), up to rounding.
    return {c, s, -s, c, 0, 0};
}

// The result applies this transform first and `o` second: translation(5, 0).concat(scale(2, 2))
// has tx 10 and takes x 1 to 12, which is (1 + 5) * 2.
AffineTransform AffineTransform::concat(const AffineTransform& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
            c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

// The new step goes in front of the existing transform, so it is measured in the untransformed
// coordinates: scale(2, 2).translatedBy(5, 0) shifts the result by 10.
AffineTransform AffineTransform::translatedBy(double x, double y) const { return translation(x, y).concat(*this); }
AffineTransform AffineTransform::scaledBy(double sx, double sy) const { return scale(sx, sy).concat(*this); }
AffineTransform AffineTransform::rotatedBy(double radians) const { return rotation(radians).concat(*this); }

AffineTransform AffineTransform::invert() const {
    double det = a * d - b * c;
    // A transform that flattens the plane, such as scale(0, 1), has no inverse and comes back
    // unchanged.
    if (det == 0 || !std::isfinite(det)) return *this;
    AffineTransform r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    // The offset is undone in the inverted axes: scale 2 with tx 10 has determinant 4 and gives tx
    // -20 / 4 = -5, so 12 goes back to 1.
    r.tx = (c * ty - d * tx) / det;
    r.ty = (b * tx - a * ty) / det;
    return r;
}

Point AffineTransform::apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
// A size has no position, so the translation is left out; a mirroring transform can make it
// negative.
Size AffineTransform::apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

Rect AffineTransform::apply(const Rect& rect) const {
    if (rect.isNull()) return rect;
    Rect r = rect.standardized();
    Point corners[4] = {apply(r.origin), apply(Point{r.maxX(), r.minY()}), apply(Point{r.minX(), r.maxY()}),
                        apply(Point{r.maxX(), r.maxY()})};
    // Rotation or mirroring can make any corner the least one, so the box is grown over all four.
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

bool AffineTransform::isIdentity() const { return *this == AffineTransform{}; }

}  // namespace platform
