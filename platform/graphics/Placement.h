#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/TextLayout.h"

namespace platform {

class Image;

// A text as a view draws it: what GraphicsContext::drawText is given, in the view's drawing coordinates (its
// top-left at the origin), and the rectangle it is clipped to besides. What draws the text and what reads the
// drawn screen both take it from the view (View::textPlacements), so they cannot differ.
struct TextPlacement {
    std::string text;
    Rect rect;
    Font font;
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode mode = LineBreakMode::WordWrap;
    int maxLines = 0;
    std::vector<ColoredRange> ranges;
    std::optional<Rect> clip;

    // The lines drawText keeps: at most `maxLines` (0: any), and only those that fit a rectangle with a height.
    static int linesKept(const Rect& rect, const Font& font, int maxLines);
    int linesKept() const { return linesKept(rect, font, maxLines); }
    // The box of the glyphs as drawn, inside what the drawing clips them to (null when nothing shows).
    Rect inkRect() const;
};

// A picture as a view draws it: the image stretched into `rect` (a resizable image keeps its caps), in the
// view's drawing coordinates. `background` marks a picture that the view lays under all it shows (a bar's or a
// button's background).
struct ImagePlacement {
    std::shared_ptr<Image> image;
    Rect rect;
    bool background = false;
};

}  // namespace platform
