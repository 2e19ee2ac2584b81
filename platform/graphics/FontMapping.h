#pragma once
#include <string>

namespace platform {

// How an application font name maps onto the installed DejaVu faces (see Font.h).
struct FontMapping {
    std::string family = "DejaVu Sans";
    int weight = 400;  // pango weight: 200 extra light ... 700 bold
    bool oblique = false;
    bool condensed = false;

    static FontMapping forName(const std::string& name);
};

}  // namespace platform
