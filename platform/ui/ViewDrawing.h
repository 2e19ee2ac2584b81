#pragma once
#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/View.h"

// Small pieces the view kinds share when they draw themselves (View::draw).
namespace platform::drawing {

// The width of a separator or a bar's bottom line.
constexpr double kHairline = 0.5;

// A rectangle with its corners rounded by `radius` (at most half its shorter side), added to the path.
inline void addRoundedRect(GraphicsContext& context, Rect rect, double radius) {
    radius = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (radius <= 0) context.addRect(rect);
    else
        context.addPath(Path::roundedRect(rect, radius));
}

// The view's bounds with its top-left at the origin: where its kind draws.
inline Rect localBounds(const View& view) { return Rect::make(0, 0, view.bounds().width(), view.bounds().height()); }

// The pictures the view's kind draws, where it places them (View::imagePlacements).
inline void drawImagePlacements(const View& view, GraphicsContext& context) {
    for (const ImagePlacement& picture : view.imagePlacements()) context.drawImage(*picture.image, picture.rect);
}

}  // namespace platform::drawing
