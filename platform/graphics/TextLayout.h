#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/TextMeasure.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFont PangoFont;
typedef struct _cairo cairo_t;

namespace platform {

// A colour for a part of a text, the range counted in UTF-16 code units (the platform's text ranges).
struct ColoredRange {
    size_t location = 0;
    size_t length = 0;
    Color color;
};

// One laid-out text: the single place where text is set up for pango, used both to measure and to draw. The same
// text set up the same way (font, width, lines, break mode, alignment) is laid out once: its pango layout is kept
// and shared, and used only under the pango lock.
class TextLayout {
public:
    TextLayout(const std::string& text, const Font& font, double maxWidth = 0, int maxLines = 0,
               LineBreakMode mode = LineBreakMode::WordWrap, TextAlignment alignment = TextAlignment::Left);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The size of the lines kept (at most `maxLines`): the widest line's width, the lines' total height.
    Size size() const { return size_; }
    // Lines kept (at most `maxLines`); `totalLineCount` counts every line the text wraps into.
    int lineCount() const { return lineCount_; }
    int totalLineCount() const;
    // How far the width of this text on one line can be from its width in the same font at another size scaled in
    // proportion: the fonts are unhinted and glyphs placed unrounded, so only each glyph's advance, kept in 1/1024ths
    // of a point, is rounded (by at most one such unit at either size, and the text has at most a glyph for each of
    // its bytes). Negative when no such bound is known: a character no font has is shown as a box of its code, whose
    // size is not in proportion.
    double proportionalWidthSlack() const;
    // The baseline of the first line, from the top.
    double firstBaseline() const;

    // Draws the kept lines with their top-left at `rect`'s origin, aligned within `rect`'s width (or the layout's
    // width). Lines beyond `maxLines` and a clipped single line are cut off. `ranges` colour parts of the text.
    void draw(cairo_t* cr, const Rect& rect, const Color& color, const std::vector<ColoredRange>& ranges = {}) const;
    // Where draw puts the glyphs for `rect`: the box of their ink inside what it clips to (null when none shows).
    Rect inkRect(const Rect& rect) const;

    PangoLayout* pangoLayout() const { return layout_; }

private:
    void measure();
    // Where draw starts the first line, and what it clips to (none: nothing is cut off).
    Point drawOrigin(const Rect& rect) const;
    std::optional<Rect> drawClip(const Rect& rect) const;

    PangoLayout* layout_ = nullptr;
    std::string text_;
    double maxWidth_ = 0;
    int maxLines_ = 0;
    bool hasWidth_ = false;
    TextAlignment alignment_;
    Size size_;
    int lineCount_ = 0;
};

// Sets up `font` for text layout ahead of its first text: the font matched, opened at its size and measured, as
// the first text laid out in it would do, but without laying out any text or keeping any glyphs. A text laid out
// in it later finds it ready.
void prepareFont(const Font& font);
// The pango font a text in `font` is laid out in (a new reference; unreference it under the pango lock), or null.
PangoFont* loadPangoFont(const Font& font);

// Converts a UTF-16 offset into `text` (UTF-8) to a byte offset (clamped to the end).
size_t utf8OffsetForUtf16(const std::string& text, size_t utf16Offset);

}  // namespace platform
