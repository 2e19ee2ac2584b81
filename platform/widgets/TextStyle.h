#pragma once
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

namespace platform {

// How the charting kit writes a text: font by the application's name, size in points, colour.
struct TextStyle {
    std::string fontName = "Helvetica";
    double fontSize = 12;
    Color color = Color::black();

    Font font() const { return Font::named(fontName, fontSize); }

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

}  // namespace platform
