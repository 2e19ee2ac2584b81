#pragma once
#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace platform {

// An endlessly turning ring: a track circle and a three-quarter arc over it that turns once a second while
// animating. The kit's default look (background, foreground, thickness) applies to rings made afterwards.
class IndefiniteProgressRing : public View {
public:
    struct Look {
        Color backgroundColor = Color::white(0.9);
        Color foregroundColor = Color::rgba(0, 0.48, 1);
        double thickness = 4;
    };
    static Look defaultLook();
    static void setDefaultLook(const Look& look);

    static std::shared_ptr<IndefiniteProgressRing> create(Rect frame, double radius);
    IndefiniteProgressRing(Rect frame, double radius);

    double radius() const { return radius_; }
    void setRadius(double radius) {
        radius_ = radius;
        setNeedsDisplay();
    }
    double thickness() const { return thickness_; }
    void setThickness(double thickness) {
        thickness_ = thickness;
        setNeedsDisplay();
    }
    Color ringBackgroundColor() const { return ringBackground_; }
    void setRingBackgroundColor(Color color) {
        ringBackground_ = color;
        setNeedsDisplay();
    }
    Color foregroundColor() const { return foreground_; }
    void setForegroundColor(Color color) {
        foreground_ = color;
        setNeedsDisplay();
    }

    bool isAnimating() const { return animationStart_.has_value(); }
    void startAnimating();
    void stopAnimating();
    // Where the arc starts now (radians from the top, clockwise), from the clock while animating.
    double currentAngle() const;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override;

private:
    double radius_;
    double thickness_;
    Color ringBackground_;
    Color foreground_;
    std::optional<double> animationStart_;
};

}  // namespace platform
