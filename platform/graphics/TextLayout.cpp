#include "platform/graphics/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/graphics/PangoFonts.h"

namespace platform {

namespace {
double fromPango(int units) { return static_cast<double>(units) / PANGO_SCALE; }
int toPango(double points) { return static_cast<int>(std::lround(points * PANGO_SCALE)); }

guint16 channel16(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// A text that is not valid UTF-8 is shown with its bad bytes replaced, never dropped whole.
std::string validUtf8(const std::string& text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(fixed);
    g_free(fixed);
    return result;
}
}  // namespace

size_t utf8OffsetForUtf16(const std::string& text, size_t utf16Offset) {
    size_t units = 0, i = 0;
    while (i < text.size() && units < utf16Offset) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        units += length == 4 ? 2 : 1;
        i = std::min(text.size(), i + length);
    }
    return i;
}

// Layouts made before, by everything that makes one: the same text set up the same way is laid out once (a
// window draws the same labels frame after frame). Shared layouts are only used under the pango lock; one whose
// colours a drawing set is laid out again, the same, when next used.
namespace {

struct LayoutKey {
    std::string text, fontName;
    double pointSize, maxWidth;
    int maxLines;
    LineBreakMode mode;
    TextAlignment alignment;
    bool operator==(const LayoutKey&) const = default;
};

struct LayoutKeyHash {
    size_t operator()(const LayoutKey& k) const {
        size_t h = std::hash<std::string>{}(k.text);
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(k.fontName));
        mix(std::hash<double>{}(k.pointSize));
        mix(std::hash<double>{}(k.maxWidth));
        mix(std::hash<int>{}(k.maxLines));
        mix(size_t(k.mode) * 31 + size_t(k.alignment));
        return h;
    }
};

struct LaidOut {
    PangoLayout* layout;
    bool hasWidth;
    int maxLines;  // the lines kept when `size` and `lineCount` were measured
    Size size;
    int lineCount;
};

// Kept while the pango lock is held. Emptied whole when full: the texts on screen come back at once.
constexpr size_t kLayoutsKept = 2048;
using KeptLayouts = std::unordered_map<LayoutKey, LaidOut, LayoutKeyHash>;

KeptLayouts& layoutsKept() {
    static auto* kept = new KeptLayouts();
    return *kept;
}

// Keeps `laidOut` (holding its reference) for `key`.
void keep(KeptLayouts& kept, LayoutKey&& key, LaidOut&& laidOut) {
    if (kept.size() >= kLayoutsKept) {
        for (auto& [k, v] : kept) g_object_unref(v.layout);
        kept.clear();
    }
    kept.emplace(std::move(key), laidOut);
}

}  // namespace

TextLayout::TextLayout(const std::string& text, const Font& font, double maxWidth, int maxLines, LineBreakMode mode,
                       TextAlignment alignment)
    : text_(validUtf8(text)), maxWidth_(maxWidth), maxLines_(std::max(0, maxLines)), alignment_(alignment) {
    PangoFonts::Lock lock;
    const bool truncating = mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateTail ||
                            mode == LineBreakMode::TruncateMiddle;
    const bool oneLine = maxLines_ == 1 && (mode == LineBreakMode::Clip || truncating);
    const bool widthApplies = maxWidth > 0 && !(oneLine && mode == LineBreakMode::Clip);
    const bool shortened = widthApplies && truncating && maxLines_ > 0;
    // The key holds what pango is given, and nothing else: without a width, the text and the font alone (the
    // lines kept, the break mode and the alignment are this object's own: what it measures, where it draws); with
    // one, how lines break, whether and where the last line kept is shortened, and how lines are aligned. Layouts
    // set up alike for pango are one, each measuring the lines it keeps.
    auto pangoKey = [&](bool shortens) {
        if (!widthApplies)
            return LayoutKey{text_, font.name, font.pointSize, 0, 0, LineBreakMode::WordWrap, TextAlignment::Left};
        LineBreakMode keyMode = mode == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
        // Pango shortens only the last of the lines allowed when they are given as a negative height.
        if (shortens) keyMode = maxLines_ > 1 ? LineBreakMode::TruncateTail : mode;
        const TextAlignment keyAlignment = alignment == TextAlignment::Center || alignment == TextAlignment::Right ||
                                                   alignment == TextAlignment::Justified
                                               ? alignment
                                               : TextAlignment::Left;
        return LayoutKey{text_, font.name, font.pointSize, maxWidth, shortens ? maxLines_ : 0, keyMode, keyAlignment};
    };
    LayoutKey key = pangoKey(shortened);
    auto& kept = layoutsKept();
    auto share = [&](const LaidOut& laidOut) {
        layout_ = PANGO_LAYOUT(g_object_ref(laidOut.layout));
        hasWidth_ = laidOut.hasWidth;
        if (laidOut.maxLines == maxLines_) {
            size_ = laidOut.size;
            lineCount_ = laidOut.lineCount;
        } else {
            measure();  // the lines are laid out already: only their extents are read
        }
    };
    if (auto it = kept.find(key); it != kept.end()) {
        share(it->second);
        return;
    }
    if (shortened) {
        // Lines shortened at the last one kept are the lines the text wraps into when they are no more than that
        // and none is wider than the width: pango lays out every line before the last one kept as it would without
        // a limit, puts the rest of the text on the last one and shortens it only when it is wider than the width.
        if (auto it = kept.find(pangoKey(false)); it != kept.end()) {
            PangoLayout* whole = it->second.layout;
            int widest = 0;
            const int lines = pango_layout_get_line_count(whole);
            if (lines <= maxLines_) {
                PangoRectangle logical;
                for (int line = 0; line < lines; ++line) {
                    pango_layout_line_get_extents(pango_layout_get_line_readonly(whole, line), nullptr, &logical);
                    widest = std::max(widest, logical.width);
                }
            }
            if (lines <= maxLines_ && widest <= toPango(maxWidth)) {
                share(it->second);
                keep(kept, std::move(key),
                     LaidOut{PANGO_LAYOUT(g_object_ref(layout_)), hasWidth_, maxLines_, size_, lineCount_});
                return;
            }
        }
    }
    layout_ = pango_layout_new(PangoFonts::context());
    PangoFontDescription* description = font.makePangoDescription();
    pango_layout_set_font_description(layout_, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout_, text_.data(), static_cast<int>(text_.size()));

    if (widthApplies) {
        hasWidth_ = true;
        pango_layout_set_width(layout_, toPango(maxWidth));
        pango_layout_set_wrap(layout_, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        if (truncating && maxLines_ > 0) {
            PangoEllipsizeMode ellipsize = mode == LineBreakMode::TruncateHead     ? PANGO_ELLIPSIZE_START
                                           : mode == LineBreakMode::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                   : PANGO_ELLIPSIZE_END;
            // Pango shortens only the last of the lines allowed when they are given as a negative height.
            if (maxLines_ > 1 && ellipsize != PANGO_ELLIPSIZE_END) ellipsize = PANGO_ELLIPSIZE_END;
            pango_layout_set_ellipsize(layout_, ellipsize);
            pango_layout_set_height(layout_, -maxLines_);
        }
        switch (alignment) {
            case TextAlignment::Center: pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER); break;
            case TextAlignment::Right: pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT); break;
            case TextAlignment::Justified: pango_layout_set_justify(layout_, TRUE); break;
            default: pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT); break;
        }
    }
    measure();
    keep(kept, std::move(key), LaidOut{PANGO_LAYOUT(g_object_ref(layout_)), hasWidth_, maxLines_, size_, lineCount_});
}

TextLayout::~TextLayout() {
    PangoFonts::Lock lock;
    g_object_unref(layout_);
}

void TextLayout::measure() {
    int total = pango_layout_get_line_count(layout_);
    lineCount_ = maxLines_ > 0 ? std::min(total, maxLines_) : total;
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    int width = 0, top = 0, bottom = 0;
    for (int line = 0; line < lineCount_; ++line) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        width = std::max(width, logical.width);
        if (line == 0) top = logical.y;
        bottom = logical.y + logical.height;
        if (!pango_layout_iter_next_line(iter)) break;
    }
    pango_layout_iter_free(iter);
    size_ = {fromPango(width), fromPango(bottom - top)};
}

int TextLayout::totalLineCount() const {
    PangoFonts::Lock lock;
    return pango_layout_get_line_count(layout_);
}

double TextLayout::proportionalWidthSlack() const {
    PangoFonts::Lock lock;
    if (pango_layout_get_unknown_glyphs_count(layout_) > 0) return -1;
    return 2.0 * static_cast<double>(text_.size() + 1) / PANGO_SCALE;
}

double TextLayout::firstBaseline() const {
    PangoFonts::Lock lock;
    return fromPango(pango_layout_get_baseline(layout_));
}

void TextLayout::draw(cairo_t* cr, const Rect& rect, const Color& color,
                      const std::vector<ColoredRange>& ranges) const {
    PangoFonts::Lock lock;
    if (!ranges.empty()) {
        PangoAttrList* list = pango_attr_list_new();
        for (const ColoredRange& range : ranges) {
            size_t start = utf8OffsetForUtf16(text_, range.location);
            size_t end = utf8OffsetForUtf16(text_, range.location + range.length);
            PangoAttribute* fg = pango_attr_foreground_new(channel16(range.color.red), channel16(range.color.green),
                                                           channel16(range.color.blue));
            PangoAttribute* alpha =
                pango_attr_foreground_alpha_new(std::max<guint16>(1, channel16(range.color.alpha * color.alpha)));
            fg->start_index = alpha->start_index = static_cast<guint>(start);
            fg->end_index = alpha->end_index = static_cast<guint>(end);
            pango_attr_list_insert(list, fg);
            pango_attr_list_insert(list, alpha);
        }
        pango_layout_set_attributes(layout_, list);
        pango_attr_list_unref(list);
    }

    cairo_save(cr);
    if (auto clip = drawClip(rect)) {
        cairo_rectangle(cr, clip->minX(), clip->minY(), clip->width(), clip->height());
        cairo_clip(cr);
    }
    const Point origin = drawOrigin(rect);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, layout_);
    cairo_restore(cr);
    if (!ranges.empty()) pango_layout_set_attributes(layout_, nullptr);
}

Point TextLayout::drawOrigin(const Rect& rect) const {
    double x = rect.origin.x;
    if (!hasWidth_ && rect.width() > 0) {
        double spare = rect.width() - size_.width;
        if (alignment_ == TextAlignment::Center) x += spare / 2;
        if (alignment_ == TextAlignment::Right) x += spare;
    }
    return Point{x, rect.origin.y};
}

std::optional<Rect> TextLayout::drawClip(const Rect& rect) const {
    if (!hasWidth_ && maxLines_ <= 0) return std::nullopt;
    // Cut off lines beyond the ones kept and, for a clipped single line, what passes the width.
    double clipWidth = hasWidth_ ? maxWidth_ : (rect.width() > 0 ? rect.width() : size_.width);
    return Rect::make(rect.origin.x - 2, rect.origin.y, clipWidth + 4, size_.height);
}

Rect TextLayout::inkRect(const Rect& rect) const {
    PangoRectangle ink, logical;
    {
        PangoFonts::Lock lock;
        pango_layout_get_extents(layout_, &ink, &logical);
    }
    const Point origin = drawOrigin(rect);
    Rect box = Rect::make(origin.x + ink.x / double(PANGO_SCALE), origin.y + ink.y / double(PANGO_SCALE),
                          ink.width / double(PANGO_SCALE), ink.height / double(PANGO_SCALE));
    if (auto clip = drawClip(rect); clip && !box.isNull()) box = box.intersection(*clip);
    return box;
}

PangoFont* loadPangoFont(const Font& font) {
    PangoFonts::Lock lock;
    PangoContext* context = PangoFonts::context();
    // The description a layout asks for: the font's own over the context's.
    PangoFontDescription* description = pango_font_description_copy(pango_context_get_font_description(context));
    PangoFontDescription* own = font.makePangoDescription();
    pango_font_description_merge(description, own, TRUE);
    pango_font_description_free(own);
    PangoFont* loaded = pango_context_load_font(context, description);
    pango_font_description_free(description);
    return loaded;
}

void prepareFont(const Font& font) {
    PangoFonts::Lock lock;
    PangoFont* loaded = loadPangoFont(font);
    if (!loaded) return;
    // A line's height comes from the font's metrics, measured once per font and language.
    pango_font_metrics_unref(pango_font_get_metrics(loaded, pango_context_get_language(PangoFonts::context())));
    g_object_unref(loaded);
}

Size measureText(const std::string& text, const Font& font, double maxWidth, int maxLines, LineBreakMode mode) {
    return TextLayout(text, font, maxWidth, maxLines, mode).size();
}

int lineCount(const std::string& text, const Font& font, double maxWidth) {
    return TextLayout(text, font, maxWidth, 0, LineBreakMode::WordWrap).lineCount();
}

double singleLineWidth(const std::string& text, const Font& font) {
    return TextLayout(text, font, 0, 1, LineBreakMode::Clip).size().width;
}

}  // namespace platform
