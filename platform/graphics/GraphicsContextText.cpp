/*
 * Lays text out in a rectangle, draws it through withEffects and answers the size the layout
 * measured. Both other entry points end in the first drawText, one inside an optional clip, the
 * other with a rectangle of no size.
 */
#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include "platform/graphics/Placement.h"
#include "platform/graphics/TextLayout.h"

// Text, laid out and drawn with the effects.

namespace platform {

Size GraphicsContext::drawText(const std::string& text, const Rect& rect, const Font& font, const Color& color,
                               TextAlignment alignment, LineBreakMode mode, int maxLines,
                               const std::vector<ColoredRange>& ranges) {
    Rect r = rect.standardized();
    // The line limit is settled before the layout is built, so that the drawing and the returned
    // size rest on the same lines.
    maxLines = TextPlacement::linesKept(r, font, maxLines);
    TextLayout layout(text, font, r.size.width, maxLines, mode, alignment);
    // The caller's unfinished path is set aside and put back, so that drawing text neither adds to
    // it nor loses it.
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    withEffects([&] { layout.draw(cr_, r, color, ranges); });
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
    return layout.size();
}

Size GraphicsContext::drawText(const TextPlacement& text) {
    if (!text.clip)
        return drawText(text.text, text.rect, text.font, text.color, text.alignment, text.mode, text.maxLines,
                        text.ranges);
    saveGState();
    clipToRect(*text.clip);
    Size size =
        drawText(text.text, text.rect, text.font, text.color, text.alignment, text.mode, text.maxLines, text.ranges);
    restoreGState();
    return size;
}

Size GraphicsContext::drawTextAtPoint(const std::string& text, Point point, const Font& font, const Color& color) {
    return drawText(text, Rect{point, {0, 0}}, font, color, TextAlignment::Left, LineBreakMode::Clip, 1);
}

}  // namespace platform
