/*
 * Keeps colour and font runs over a UTF-8 string and finds which applies at a byte. The add
 * methods clip a run to the text and append it, the lookups scan the runs in order, and
 * coloredRanges turns byte offsets into UTF-16 ones for drawing. Clipping uses the text as it is
 * at the call, so set the text before adding runs.
 */
#include "platform/ui/AttributedString.h"

#include <algorithm>

namespace platform {

void AttributedString::addForegroundColor(Color color, size_t location, size_t length) {
    if (location >= text.size()) return;
    // Subtracting from the size avoids overflow, so a length of npos simply means up to the end.
    length = std::min(length, text.size() - location);
    runs.push_back(Run{location, length, color, std::nullopt});
}

void AttributedString::addFont(const Font& font, size_t location, size_t length) {
    if (location >= text.size()) return;
    length = std::min(length, text.size() - location);
    runs.push_back(Run{location, length, std::nullopt, font});
}

std::optional<Color> AttributedString::foregroundColorAt(size_t index) const {
    std::optional<Color> color;
    for (auto& run : runs)
        if (run.foregroundColor && index >= run.location && index < run.location + run.length)
            color = run.foregroundColor;
    return color;
}

std::optional<Font> AttributedString::fontAt(size_t index) const {
    std::optional<Font> font;
    for (auto& run : runs)
        if (run.font && index >= run.location && index < run.location + run.length) font = run.font;
    return font;
}

namespace {

size_t utf16Length(const std::string& text, size_t byteEnd) {
    size_t units = 0;
    for (size_t i = 0; i < byteEnd && i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        // A lead byte from 0xF0 starts a four-byte character, a surrogate pair in UTF-16: an ASCII
        // letter and one such character take 5 bytes but 3 units.
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

std::vector<ColoredRange> AttributedString::coloredRanges() const {
    std::vector<ColoredRange> ranges;
    for (const auto& run : runs) {
        if (!run.foregroundColor) continue;
        size_t start = utf16Length(text, run.location);
        size_t end = utf16Length(text, run.location + run.length);
        ranges.push_back(ColoredRange{start, end - start, *run.foregroundColor});
    }
    return ranges;
}

}  // namespace platform
