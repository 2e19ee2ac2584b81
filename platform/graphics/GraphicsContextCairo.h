#pragma once
// What the parts of the graphics context (GraphicsContext*.cpp) share about drawing with cairo. Not for use
// outside platform/graphics.
#include <cairo.h>

#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform {

inline constexpr double kFar = 1e6;  // "everywhere" for clip shapes, in user units

// The cairo operator of a blend mode.
cairo_operator_t cairoOperator(BlendMode mode);

inline void setSource(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// Blurs a shadow's silhouette (an A8 mask) in place: three box passes of `radius` each way, only around what was
// drawn, out to the blur's spread, and within the mask's columns [left, right) and rows [top, bottom) (what lies
// beyond counts as empty).
void blurSilhouette(cairo_surface_t* mask, int radius, int left, int top, int right, int bottom);

}  // namespace platform
