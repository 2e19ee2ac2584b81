/*
 * Chooses a DejaVu family, weight, slant and width by searching the lower-cased font name for
 * known words. The order matters: the family is settled first, style words then adjust it, and the
 * limits of the chosen family are applied last.
 */
#include "platform/graphics/FontMapping.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
}  // namespace

FontMapping FontMapping::forName(const std::string& name) {
    // A name that matches nothing keeps the defaults: DejaVu Sans at weight 400, upright and of
    // normal width.
    FontMapping m;
    std::string family = name, style;
    // The last dash splits the name; a dash at the very start does not, so "-Bold" stays whole and
    // still matches as a style below.
    if (auto dash = name.rfind('-'); dash != std::string::npos && dash > 0) {
        family = name.substr(0, dash);
        style = name.substr(dash + 1);
    }
    std::string f = lower(family), s = lower(style);

    if (has(f, "gillsans") || has(f, "gill sans")) {
        m.condensed = true;
    } else if (has(f, "georgia") || has(f, "times") || has(f, "serif") || has(f, "baskerville") || has(f, "palatino")) {
        m.family = "DejaVu Serif";
    } else if (has(f, "courier") || has(f, "menlo") || has(f, "mono")) {
        m.family = "DejaVu Sans Mono";
    }
    // Styles can also be part of the family name ("Helvetica Bold", "HelveticaNeueBold").
    std::string all = f + " " + s;
    if (has(all, "condensed")) m.condensed = true;
    if (has(all, "ultralight") || has(all, "thin") || has(all, "light")) m.weight = 200;
    // Tested after the light words, so a name with both kinds ends at 700.
    if (has(all, "medium") || has(all, "semibold") || has(all, "bold") || has(all, "heavy") || has(all, "black"))
        m.weight = 700;
    if (has(all, "italic") || has(all, "oblique")) m.oblique = true;
    if (m.family == "DejaVu Sans Mono" || m.family == "DejaVu Serif") {
        // These families have no extra light face; the closest is the book face.
        if (m.weight < 400) m.weight = 400;
        // Undoes the flag set above: "Menlo-Condensed" comes out at normal width, while a serif
        // font stays condensed.
        if (m.family == "DejaVu Sans Mono") m.condensed = false;
    }
    return m;
}

}  // namespace platform
