/*
 * Builds a cairo pattern from a gradient's geometry and stops, clips away the sides the options
 * leave out, and paints what remains through withEffects, so that alpha, blend mode and shadow
 * apply. Both draw methods set their clip between saveGState and restoreGState, before calling
 * paintGradient, because the paint itself has no bounds of its own.
 */
#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContextCairo.h"

// Linear and radial gradients.

namespace platform {

namespace {

// The half-plane (as a clip shape) on the side of `through` that lies against direction `d`.
void addHalfPlane(cairo_t* cr, Point through, double dx, double dy) {
    double length = std::hypot(dx, dy);
    // With no direction nothing is added to the path, and the caller's cairo_clip then takes an
    // empty path, which shuts out all drawing.
    if (length == 0) return;
    dx /= length;
    dy /= length;
    double px = -dy, py = dx;  // along the boundary line
    cairo_move_to(cr, through.x + px * kFar, through.y + py * kFar);
    cairo_line_to(cr, through.x - px * kFar, through.y - py * kFar);
    cairo_line_to(cr, through.x - px * kFar - dx * kFar, through.y - py * kFar - dy * kFar);
    cairo_line_to(cr, through.x + px * kFar - dx * kFar, through.y + py * kFar - dy * kFar);
    cairo_close_path(cr);
}

void addStops(cairo_pattern_t* pattern, const Gradient& gradient) {
    for (const auto& stop : gradient.stops)
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.location, 0.0, 1.0), stop.color.red,
                                          stop.color.green, stop.color.blue, stop.color.alpha);
}

}  // namespace

void GraphicsContext::paintGradient(cairo_pattern_t* pattern) {
    cairo_path_t* path = cairo_copy_path(cr_);  // gradients leave the current path alone
    cairo_new_path(cr_);
    // cairo_paint covers the whole clip, and the effects are composited under that same clip, so a
    // shadow is cut by it too.
    withEffects([&] {
        cairo_set_source(cr_, pattern);
        cairo_paint(cr_);
    });
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
}

void GraphicsContext::drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) {
    if (gradient.stops.empty()) return;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addStops(pattern, gradient);
    bool before = options & GradientDrawsBeforeStart, after = options & GradientDrawsAfterEnd;
    // A cairo pattern has one extend mode for both ends, so asking for either side pads both, and
    // a clip removes the unwanted one.
    cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    saveGState();
    cairo_new_path(cr_);
    double dx = end.x - start.x, dy = end.y - start.y;
    // Without padding on a side, nothing is drawn beyond the start or end line on that side.
    if (!before) {
        // From (0, 0) to (100, 0) with no options, this clip keeps x >= 0 and the one at the end
        // keeps x <= 100. Clips intersect, leaving the strip between.
        addHalfPlane(cr_, start, -dx, -dy);
        cairo_clip(cr_);
    }
    if (!after) {
        addHalfPlane(cr_, end, dx, dy);
        cairo_clip(cr_);
    }
    paintGradient(pattern);
    restoreGState();
    cairo_pattern_destroy(pattern);
}

void GraphicsContext::drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius,
                                         Point endCenter, double endRadius, unsigned options) {
    if (gradient.stops.empty()) return;
    cairo_pattern_t* pattern = cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius),
                                                           endCenter.x, endCenter.y, std::max(0.0, endRadius));
    addStops(pattern, gradient);
    bool before = options & GradientDrawsBeforeStart, after = options & GradientDrawsAfterEnd;
    cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    saveGState();
    cairo_new_path(cr_);
    // With both sides wanted the padding is right everywhere, and with neither CAIRO_EXTEND_NONE
    // already stops at the circles; only one side alone needs a clip.
    if (before != after) {
        if (!after) {
            // Nothing beyond the end circle.
            cairo_arc(cr_, endCenter.x, endCenter.y, std::max(0.0, endRadius), 0, 2 * M_PI);
            cairo_clip(cr_);
        } else if (startRadius > 0) {
            // Nothing inside the start circle.
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
            // Under the even-odd rule a point in the circle lies in two shapes and drops out,
            // while one outside it lies in the rectangle alone and stays.
            cairo_rectangle(cr_, -kFar, -kFar, 2 * kFar, 2 * kFar);
            cairo_arc(cr_, startCenter.x, startCenter.y, startRadius, 0, 2 * M_PI);
            cairo_clip(cr_);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        }
    }
    paintGradient(pattern);
    restoreGState();
    cairo_pattern_destroy(pattern);
}

}  // namespace platform
