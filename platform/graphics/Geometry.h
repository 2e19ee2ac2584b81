#pragma once
#include <string>

namespace platform {

// Plane geometry in points, y growing downwards (the toolkit's coordinate system).

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A rectangle; a negative width or height is read as extending to the left or upwards (standardized by the
// operations below), as on the platform.
struct Rect {
    Point origin;
    Size size;

    static Rect make(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }
    static Rect zero() { return {}; }
    // The rectangle that contains everything; what an intersection with nothing answers is `null()`.
    static Rect null();

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    double width() const;  // always positive or zero
    double height() const;

    bool isNull() const;   // the result of intersecting rectangles that do not meet
    bool isEmpty() const;  // null, or zero width or height
    Rect standardized() const;
    Rect integral() const;  // smallest rectangle on whole numbers that contains this one

    // Points on the maximum edges are outside, as on the platform.
    bool contains(Point point) const;
    bool containsRect(const Rect& other) const;
    bool intersects(const Rect& other) const;
    Rect intersection(const Rect& other) const;  // null when they do not meet
    Rect unionWith(const Rect& other) const;
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;
    Rect inset(const EdgeInsets& insets) const;

    std::string description() const;  // "{{x, y}, {w, h}}"
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The 2-D affine transform [a b 0; c d 0; tx ty 1] applied to row vectors: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y);
    static AffineTransform scale(double sx, double sy);
    // Positive angles turn clockwise on screen (y down).
    static AffineTransform rotation(double radians);

    // `this` first, then `other` (the platform's concat order).
    AffineTransform concat(const AffineTransform& other) const;
    AffineTransform translatedBy(double x, double y) const;  // translation applied before this transform
    AffineTransform scaledBy(double sx, double sy) const;
    AffineTransform rotatedBy(double radians) const;
    // The inverse; a transform that cannot be inverted answers itself unchanged, as on the platform.
    AffineTransform invert() const;
    Point apply(Point point) const;
    Size apply(Size size) const;         // without the translation
    Rect apply(const Rect& rect) const;  // bounding box of the transformed corners
    bool isIdentity() const;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace platform
