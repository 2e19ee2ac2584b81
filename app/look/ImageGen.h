#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {
class GraphicsContext;
class View;
}  // namespace platform

// Small interface images drawn in code: an add-contact badge, the three layers of a rounded spectral bar, a
// clock-face time circle, a pie-style loading disc with its animation frames and the normal and pressed images
// of a navigation back button. Every image is drawn into a fresh, non-opaque bitmap at the main screen's scale
// (scale 1 on system versions below 4). Angles run from the positive x axis with y growing downwards, so
// 12 o'clock is -90 degrees. Main thread only (the back-button images build views).
class ImageGen {
public:
    using ImageRef = std::shared_ptr<platform::Image>;

    // An s x s add-contact badge: a disc of `color` with a white ring, a white plus and two gloss highlights.
    static ImageRef addContactImage(double side, const platform::Color& color);

    // The three layers of a spectral bar of `size`, each clipped to a capsule (a rectangle with half-circle ends).
    static ImageRef backgroungSpectralBarImage(platform::Size size, const platform::Color& color);
    static ImageRef foregroundSpectralBarImage(platform::Size size, const platform::Color& color);
    // None unless `colors` holds exactly three colours.
    static ImageRef barSpectralBarImage(platform::Size size, const std::vector<platform::Color>& colors);
    // (gloss layer in white, coloured layer, background layer in `backgroundColor`); the coloured layer is left
    // out when `colors` does not hold three colours.
    static std::vector<ImageRef> spectralBarImages(platform::Size size, const std::vector<platform::Color>& colors,
                                                   const platform::Color& backgroundColor);

    // An s x s clock face: a wedge for `endTime` in `endColor` under one for `startTime` in `startColor`, each
    // from 12 o'clock clockwise over (minutes / 60) of a turn, minutes clamped to 0..60.
    static ImageRef timeCircle(double side, int startTime, int endTime, const platform::Color& startColor,
                               const platform::Color& endColor);
    // The same in dark grey (start) and light grey (end).
    static ImageRef timeCircle(double side, int startTime, int endTime);

    // An s x s progress disc filled over `value` (clamped to 0..1) of a turn in `mainColor`.
    static ImageRef loadingImage(double side, double value, const platform::Color& mainColor,
                                 const platform::Color& backColor, const platform::Color& strokeColor);
    // `count` discs with the values i / (count - 1); one disc has the value 1; none for a count of 0 or less.
    static std::vector<ImageRef> getLoadingImages(int count, double side, const platform::Color& mainColor,
                                                  const platform::Color& backColor, const platform::Color& strokeColor);

    // (normal, pressed) images of a back button titled `title` on a navigation bar tinted `tintColor`; the
    // pressed one with the tint darkened by 0.15. Empty when the bar shows no subviews.
    static std::vector<ImageRef> backSyleNavigationButton(const std::string& title, const platform::Color& tintColor);

    // The scale images are drawn at.
    static double imageScale();

private:
    // The capsule outline of a w x h bar with the given end radii.
    static void addCapsule(platform::GraphicsContext& context, platform::Size size, double leftRadius,
                           double rightRadius);
    // A pie wedge from the centre of an s x s image, up to its top edge and clockwise over `fraction` of a turn.
    static void addWedge(platform::GraphicsContext& context, double side, double fraction);
    // Draws one bar subview (the back button) as the bar shows it, with the bar's `tint`.
    static ImageRef drawBarSubview(const platform::View& view, const platform::Color& tint);
};
