#pragma once
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

namespace platform {

// How text that does not fit its width is broken or shortened (the platform's line-break modes).
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

enum class TextAlignment { Left, Center, Right, Justified, Natural };

// Text measurement, with the same pango layout set-up (TextLayout) that draws text, so that measurement and
// drawing agree. Sizes are exact (fractions of a point); views round them up where the platform does.
//
// `maxWidth` <= 0 lays the text out without a width (one line per paragraph). With a width, WordWrap breaks between
// words (a word longer than the width is broken between characters), CharWrap between characters; Clip wraps like
// WordWrap but keeps a one-line text on one line; the Truncate modes wrap like WordWrap and shorten the last line
// allowed with an ellipsis ("…"; over several lines always at the end of the last line, as pango shortens
// only there). `maxLines` > 0 keeps only that many lines; 0 keeps all.
Size measureText(const std::string& text, const Font& font, double maxWidth = 0, int maxLines = 0,
                 LineBreakMode mode = LineBreakMode::WordWrap);
// The number of lines of `text` word-wrapped to `maxWidth` (1 for an empty text).
int lineCount(const std::string& text, const Font& font, double maxWidth);
// The width of `text` laid out on one line.
double singleLineWidth(const std::string& text, const Font& font);

}  // namespace platform
