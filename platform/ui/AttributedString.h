#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"

namespace platform {

// Text with attributes over ranges. Ranges are byte offsets into the UTF-8 text (what std::string::find
// answers). Later runs win over earlier ones where they overlap.
struct AttributedString {
    struct Run {
        size_t location = 0;
        size_t length = 0;
        std::optional<Color> foregroundColor;
        std::optional<Font> font;
        friend bool operator==(const Run&, const Run&) = default;
    };

    std::string text;
    std::vector<Run> runs;

    AttributedString() = default;
    explicit AttributedString(std::string string) : text(std::move(string)) {}

    void addForegroundColor(Color color, size_t location, size_t length);
    void addFont(const Font& font, size_t location, size_t length);
    // The colour in effect at a byte offset, none when no run sets one.
    std::optional<Color> foregroundColorAt(size_t index) const;
    std::optional<Font> fontAt(size_t index) const;
    bool empty() const { return text.empty(); }
    // The runs' colours as drawing takes them (ranges in UTF-16 code units).
    std::vector<ColoredRange> coloredRanges() const;

    friend bool operator==(const AttributedString&, const AttributedString&) = default;
};

}  // namespace platform
