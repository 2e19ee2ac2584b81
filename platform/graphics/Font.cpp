/*
 * Turns a font name and size into a Pango description by way of FontMapping, and measures line
 * metrics by laying out an empty text. The three metric accessors share one process-wide cache
 * keyed by name and size, so the first call for a font pays for the layout.
 */
#include "platform/graphics/Font.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/graphics/FontMapping.h"
#include "platform/graphics/PangoFonts.h"
#include "platform/graphics/TextLayout.h"

namespace platform {

namespace {
struct Metrics {
    double lineHeight = 0, ascender = 0, descender = 0;
};

// Metrics depend only on the font: measured once per font and kept for the process.
Metrics metricsFor(const Font& font) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, double>, Metrics> cache;
    auto key = std::make_pair(font.name, font.pointSize);
    {
        // The mutex is not held while measuring, so two threads may measure the same new font; the
        // later one simply overwrites the entry.
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    Metrics m;
    {
        TextLayout layout("", font, 0, 1, LineBreakMode::Clip);
        PangoFonts::Lock lock;
        PangoRectangle logical;
        pango_layout_get_extents(layout.pangoLayout(), nullptr, &logical);
        // Pango counts in units of 1/PANGO_SCALE, which is 1024: a logical height of 20480 is a
        // line height of 20.
        m.lineHeight = static_cast<double>(logical.height) / PANGO_SCALE;
        m.ascender = static_cast<double>(pango_layout_get_baseline(layout.pangoLayout())) / PANGO_SCALE;
        // The baseline is measured from the top of the layout, so a line height of 20 with an
        // ascender of 15 gives a descender of -5.
        m.descender = m.ascender - m.lineHeight;
    }
    std::lock_guard lock(mutex);
    cache[key] = m;
    return m;
}
}  // namespace

PangoFontDescription* Font::makePangoDescription() const {
    FontMapping mapping = FontMapping::forName(name);
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, mapping.family.c_str());
    pango_font_description_set_weight(d, static_cast<PangoWeight>(mapping.weight));
    pango_font_description_set_style(d, mapping.oblique ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
    pango_font_description_set_stretch(d, mapping.condensed ? PANGO_STRETCH_SEMI_CONDENSED : PANGO_STRETCH_NORMAL);
    // A zero, negative, infinite or NaN size falls back to 1, so Pango gets a positive finite
    // size.
    double size = pointSize > 0 && std::isfinite(pointSize) ? pointSize : 1;
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    return d;
}

std::string Font::pangoDescription() const {
    PangoFontDescription* d = makePangoDescription();
    char* text = pango_font_description_to_string(d);
    // Copied because Pango allocated the text, which has to go back through g_free.
    std::string result(text);
    g_free(text);
    pango_font_description_free(d);
    return result;
}

double Font::lineHeight() const { return metricsFor(*this).lineHeight; }
double Font::ascender() const { return metricsFor(*this).ascender; }
double Font::descender() const { return metricsFor(*this).descender; }

}  // namespace platform
