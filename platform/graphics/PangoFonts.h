#pragma once

typedef struct _PangoContext PangoContext;

namespace platform {

// The one font set-up shared by text measurement and drawing: a pangocairo font map over a private fontconfig
// configuration that holds only the DejaVu fonts (so results do not depend on what else is installed), with
// hinting of metrics and rounding of glyph positions off (so that sizes do not depend on the drawing scale).
// Pango is used from one thread at a time: every call below holds a process-wide lock.
class PangoFonts {
public:
    // Where the fonts are read from; SELFSERVICE_FONT_DIR overrides it.
    static constexpr const char* kFontDirectory = "/usr/share/fonts/truetype/dejavu";

    // The shared context (owned here; do not unref). Call under `lock()`.
    static PangoContext* context();

    // Serialises every use of pango.
    class Lock {
    public:
        Lock();
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
    };
};

}  // namespace platform
