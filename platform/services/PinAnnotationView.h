#pragma once
#include "platform/services/AnnotationView.h"

namespace platform {

enum class PinAnnotationColor { Red, Green, Purple };

// The pin: a round head on a needle whose tip marks the coordinate. With `animatesDrop` it falls into
// place from above the map's top edge when the map adds it (kDropDuration); its callout opens only once it
// has landed.
class PinAnnotationView : public AnnotationView {
public:
    static constexpr double kWidth = 24;
    static constexpr double kHeight = 40;
    static constexpr double kDropDuration = 0.35;

    static std::shared_ptr<PinAnnotationView> create(std::shared_ptr<PointAnnotation> annotation,
                                                     std::string reuseIdentifier);
    PinAnnotationView(std::shared_ptr<PointAnnotation> annotation, std::string reuseIdentifier);

    bool animatesDrop() const { return animatesDrop_; }
    void setAnimatesDrop(bool animates) { animatesDrop_ = animates; }
    PinAnnotationColor pinColor() const { return pinColor_; }
    void setPinColor(PinAnnotationColor color) {
        pinColor_ = color;
        setNeedsDisplay();
    }

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override;

private:
    bool animatesDrop_ = false;
    PinAnnotationColor pinColor_ = PinAnnotationColor::Red;
};

}  // namespace platform
