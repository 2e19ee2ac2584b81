#pragma once
#include <memory>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform {

// The device screen: 320 x 568 points at scale 2 unless a test or the launch options set otherwise.
class Screen : public Object {
public:
    static std::shared_ptr<Screen> mainScreen();

    Rect bounds() const { return bounds_; }
    // Both settings also choose the variants of images loaded by name ("-568h", "@2x").
    void setBounds(Rect bounds);
    double scale() const { return scale_; }
    void setScale(double scale);
    // The bounds less the status bar when it shows.
    Rect applicationFrame() const;

private:
    Rect bounds_ = Rect::make(0, 0, 320, 568);
    double scale_ = 2;
};

}  // namespace platform
