#include "platform/ui/AttributedString.h"

#include <algorithm>

namespace platform {

void AttributedString::addForegroundColor(Color color, size_t location, size_t length) {
    if (location >= text.size()) return;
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
        if (run.foregroundColor && index >= run.location && index < run.location + run.length) color = run.foregroundColor;
    return color;
}

std::optional<Font> AttributedString::fontAt(size_t index) const {
    std::optional<Font> font;
    for (auto& run : runs)
        if (run.font && index >= run.location && index < run.location + run.length) font = run.font;
    return font;
}

}  // namespace platform
