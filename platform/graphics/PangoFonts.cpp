#include "platform/graphics/PangoFonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdlib>
#include <mutex>

#include "platform/foundation/Log.h"

namespace platform {

namespace {
std::recursive_mutex& pangoMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

PangoContext* makeContext() {
    FcConfig* config = FcConfigCreate();
    // The font caches fontconfig itself keeps: without them the fonts are read and measured anew at every start
    // (a fifth of the start-up). A new cache goes to the user's cache folder; the system's is read too.
    static const char kCacheFolders[] =
        "<fontconfig><cachedir "
        "prefix=\"xdg\">fontconfig</cachedir><cachedir>/var/cache/fontconfig</cachedir></fontconfig>";
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kCacheFolders), FcFalse))
        Log::error("the font cache folders could not be set");
    const char* dir = std::getenv("SELFSERVICE_FONT_DIR");
    if (!dir || !*dir) dir = PangoFonts::kFontDirectory;
    if (!FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(dir)))
        Log::error(std::string("no fonts could be read from ") + dir);
    // The application's fonts are the process's fonts: made fontconfig's current configuration before pango
    // starts, so that pango's own start-up does not load the system's configuration and font lists (a thread
    // the first text layout would wait for), which nothing here uses.
    if (!FcConfigSetCurrent(config)) Log::error("the font configuration could not be made current");

    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    FcConfigDestroy(config);  // the font map keeps its own reference

    PangoContext* context = pango_font_map_create_context(map);
    g_object_unref(map);  // the context keeps the map
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 72);
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_context_set_language(context, pango_language_from_string("en"));
    return context;
}
}  // namespace

PangoContext* PangoFonts::context() {
    static PangoContext* shared = makeContext();  // process-wide, never freed
    return shared;
}

PangoFonts::Lock::Lock() { pangoMutex().lock(); }
PangoFonts::Lock::~Lock() { pangoMutex().unlock(); }

}  // namespace platform

// Fontconfig keeps its parsed font patterns referenced from memory the leak checker does not scan (its cache
// files are mapped), so the process-wide font set looks leaked at exit. Only used by sanitizer builds.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
