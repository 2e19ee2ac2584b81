#pragma once
#include <memory>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform {

// A vector path kept as its elements (a layer's mask path, shapes a view draws). A renderer replays the
// elements into a GraphicsContext; the toolkit itself only keeps them and their bounds.
class BezierPath : public Object {
public:
    enum class ElementType { MoveTo, LineTo, CurveTo, Arc, Close };
    struct Element {
        ElementType type;
        Point point;                 // MoveTo, LineTo, CurveTo end point; Arc centre
        Point control1, control2;    // CurveTo
        double radius = 0, startAngle = 0, endAngle = 0;
        bool clockwise = true;       // Arc
    };

    static std::shared_ptr<BezierPath> create();
    static std::shared_ptr<BezierPath> withRect(Rect rect);
    static std::shared_ptr<BezierPath> withRoundedRect(Rect rect, double cornerRadius);
    static std::shared_ptr<BezierPath> withOvalInRect(Rect rect);
    static std::shared_ptr<BezierPath> withArc(Point center, double radius, double startAngle, double endAngle,
                                               bool clockwise);

    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point end, Point control1, Point control2);
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void close();

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    // Bounds of the points and arcs (control points included), as the platform's control-point bounds.
    Rect bounds() const;

    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }

private:
    std::vector<Element> elements_;
    double lineWidth_ = 1;
};

}  // namespace platform
