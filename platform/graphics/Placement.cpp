/*
 * Works out how many lines of a placed text are kept and where its glyphs show, null standing for
 * nothing visible.
 */
#include "platform/graphics/Placement.h"

#include <algorithm>
#include <cmath>

namespace platform {

int TextPlacement::linesKept(const Rect& rect, const Font& font, int maxLines) {
    const Rect r = rect.standardized();
    if (r.size.height <= 0) return maxLines;
    // Height 50 with 20-point lines keeps 2; the 1e-6 stops an exact multiple from rounding down.
    const int fitting = std::max(1, static_cast<int>(std::floor(r.size.height / font.lineHeight() + 1e-6)));
    return maxLines > 0 ? std::min(maxLines, fitting) : fitting;
}

Rect TextPlacement::inkRect() const {
    const Rect r = rect.standardized();
    TextLayout layout(text, font, r.size.width, linesKept(), mode, alignment);
    Rect ink = layout.inkRect(r);
    if (clip && !ink.isNull()) ink = ink.intersection(*clip);
    return ink.isNull() || ink.isEmpty() ? Rect::null() : ink;
}

}  // namespace platform
