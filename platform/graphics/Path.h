#pragma once
#include <vector>

#include "platform/graphics/Geometry.h"

typedef struct _cairo cairo_t;

namespace platform {

enum class FillRule { Winding, EvenOdd };

// A drawing path as a value: sub-paths of lines, cubic and quadratic curves and arcs, in points (y down).
// Layers keep one as their mask or shadow path; GraphicsContext adds it to its current path.
class Path {
public:
    enum class ElementType { MoveTo, LineTo, QuadCurveTo, CurveTo, Close };
    struct Element {
        ElementType type;
        Point points[3];  // end point last: MoveTo/LineTo use [0], QuadCurveTo [0..1], CurveTo [0..2]
    };

    static Path rect(const Rect& rect);
    static Path ellipseInRect(const Rect& rect);
    static Path roundedRect(const Rect& rect, double cornerRadius);

    void moveTo(Point p);
    void lineTo(Point p);
    void quadCurveTo(Point control, Point end);
    void curveTo(Point control1, Point control2, Point end);
    // An arc of the circle around `center` from `startAngle` to `endAngle` (radians, 0 along +x). `clockwise`
    // follows the screen: increasing angles turn clockwise with y down. A line joins the current point to the
    // arc's start when there is a current point.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    // The arc of `radius` tangent to the lines current point -> `p1` and `p1` -> `p2` (the platform's
    // add-arc-to-point), with a line up to its start.
    void addArcToPoint(Point p1, Point p2, double radius);
    void addRect(const Rect& rect);
    void addEllipseInRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, double cornerRadius);
    void append(const Path& other);
    void close();

    bool isEmpty() const { return elements_.empty(); }
    bool hasCurrentPoint() const { return hasCurrent_; }
    Point currentPoint() const { return current_; }
    const std::vector<Element>& elements() const { return elements_; }

    Path transformed(const AffineTransform& transform) const;
    // Bounding box of the path's points and control points; null for an empty path.
    Rect bounds() const;
    bool contains(Point point, FillRule rule = FillRule::Winding) const;

    // Appends the path to `cr`'s current path (in `cr`'s user space).
    void addTo(cairo_t* cr) const;

    friend bool operator==(const Path&, const Path&) = default;

private:
    std::vector<Element> elements_;
    Point current_;
    Point subpathStart_;
    bool hasCurrent_ = false;
};

inline bool operator==(const Path::Element& a, const Path::Element& b) {
    return a.type == b.type && a.points[0] == b.points[0] && a.points[1] == b.points[1] && a.points[2] == b.points[2];
}

}  // namespace platform
