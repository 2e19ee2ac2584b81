#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"

namespace testsupport {

// Whether a label has room for its whole text: laid out the way the label lays it out (one line at its natural
// width, or wrapped to the label's width), the text needs no more lines than the label may show and no more
// room than its bounds. A label that fails would be drawn shortened with an ellipsis or cut off.
inline ::testing::AssertionResult showsWholeText(const platform::Label& label) {
    const platform::Size room = label.bounds().size;
    const std::string& text = label.text();
    const platform::Font& font = label.font();
    constexpr double kSlack = 0.5;  // the platform rounds sizes up to half points
    if (label.numberOfLines() == 1) {
        platform::TextLayout line(text, font);
        if (line.size().width > room.width + kSlack || line.size().height > room.height + kSlack)
            return ::testing::AssertionFailure()
                   << '"' << text << "\" needs " << line.size().width << " x " << line.size().height
                   << " on one line, has " << room.width << " x " << room.height;
        return ::testing::AssertionSuccess();
    }
    platform::TextLayout wrapped(text, font, room.width);
    const int lines = wrapped.totalLineCount();
    if ((label.numberOfLines() > 0 && lines > label.numberOfLines()) || wrapped.size().height > room.height + kSlack)
        return ::testing::AssertionFailure()
               << '"' << text << "\" wraps into " << lines << " lines (" << wrapped.size().height << " high) at "
               << room.width << ", has " << label.numberOfLines() << " lines, " << room.height << " high";
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
