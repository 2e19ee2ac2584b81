#pragma once
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

// A font by the application's name and point size. The application's families are drawn with the DejaVu fonts
// installed with the system:
//   "HelveticaNeue", "Helvetica", "Arial" and the system fonts -> DejaVu Sans;
//   "GillSans" -> DejaVu Sans Condensed; "Georgia", "Times..." -> DejaVu Serif; "Courier", "Menlo" -> DejaVu Sans Mono;
//   an unknown family -> DejaVu Sans.
// The style after the last "-" picks weight, slant and width: "Light", "Thin" and "UltraLight" -> DejaVu's extra
// light face; "Medium", "Bold", "Heavy", "Black" -> the bold face; "Italic"/"Oblique" -> oblique; "Condensed..." ->
// the condensed faces; combinations ("BoldItalic", "CondensedBold", "LightItalic") work too.
struct Font {
    std::string name = "HelveticaNeue";
    double pointSize = 17;

    static Font named(const std::string& name, double size) { return {name, size}; }
    static Font systemFont(double size) { return {"HelveticaNeue", size}; }
    static Font boldSystemFont(double size) { return {"HelveticaNeue-Bold", size}; }
    static Font italicSystemFont(double size) { return {"HelveticaNeue-Italic", size}; }
    Font withSize(double size) const { return {name, size}; }

    // The pango description ("DejaVu Sans Bold 14px"): sizes are absolute, one point is one unit of user space.
    std::string pangoDescription() const;
    // A new description the caller frees with pango_font_description_free.
    PangoFontDescription* makePangoDescription() const;

    // Metrics measured with pango over the same set-up that lays out and draws text.
    double lineHeight() const;  // the height of one laid-out line
    double ascender() const;    // above the baseline, positive
    double descender() const;   // below the baseline, negative (as on the platform)

    friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace platform
