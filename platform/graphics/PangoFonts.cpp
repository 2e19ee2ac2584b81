#include "platform/graphics/PangoFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/foundation/Log.h"

namespace {
void enableSharedFontFiles();
}  // namespace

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
    enableSharedFontFiles();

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

// A font file read by both the shaper and the rasteriser is mapped once. HarfBuzz (for pango's shaping) and
// FreeType (opened by cairo for drawing and metrics) would each map the file, and every page both touch would count
// twice in the resident size (about 0.8 MB for the first screens' three faces). So each file is mapped once here,
// kept for the process (pango keeps its shaping faces for the process too), and both read from that mapping. Faces
// opened before the fonts are set up (fontconfig's scan of a font folder without a cache, which opens every file
// once) open as FreeType would open them. Both functions stand in for the libraries' own: the program's
// definitions are the ones the libraries call.
namespace {
struct SharedFontFiles {
    std::mutex mutex;
    std::map<std::string, hb_blob_t*, std::less<>> blobs;  // one reference each, kept for the process
    std::atomic<bool> sharing{false};                      // from the end of the fonts' set-up
};

SharedFontFiles& sharedFontFiles() {
    static auto* files = new SharedFontFiles;  // never destroyed: pango's faces outlive static destructors
    return *files;
}

// The file's mapping (borrowed: the table keeps it), made on first use; nullptr if it cannot be read.
hb_blob_t* sharedFontFile(const char* path) {
    auto& files = sharedFontFiles();
    std::lock_guard lock(files.mutex);
    auto found = files.blobs.find(std::string_view(path));
    if (found != files.blobs.end()) return found->second;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path);
    if (!blob) return nullptr;
    files.blobs.emplace(path, blob);
    return blob;
}

void enableSharedFontFiles() { sharedFontFiles().sharing.store(true); }
}  // namespace

extern "C" hb_blob_t* hb_blob_create_from_file(const char* fileName) {
    hb_blob_t* blob = fileName ? sharedFontFile(fileName) : nullptr;
    return blob ? hb_blob_reference(blob) : hb_blob_get_empty();
}

extern "C" FT_Error FT_New_Face(FT_Library library, const char* filePathName, FT_Long faceIndex, FT_Face* face) {
    FT_Open_Args args{};
    args.flags = FT_OPEN_PATHNAME;
    args.pathname = const_cast<char*>(filePathName);
    hb_blob_t* blob = filePathName && sharedFontFiles().sharing.load() ? sharedFontFile(filePathName) : nullptr;
    unsigned int length = 0;
    const char* data = blob ? hb_blob_get_data(blob, &length) : nullptr;
    if (data && length > 0) {
        args.flags = FT_OPEN_MEMORY;
        args.memory_base = reinterpret_cast<const FT_Byte*>(data);
        args.memory_size = static_cast<FT_Long>(length);
    }
    return FT_Open_Face(library, &args, faceIndex, face);
}

// Fontconfig keeps its parsed font patterns referenced from memory the leak checker does not scan (its cache
// files are mapped), so the process-wide font set looks leaked at exit. Only used by sanitizer builds.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
