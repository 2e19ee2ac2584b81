#include "platform/graphics/TextMeasure.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "platform/graphics/FontMapping.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PangoFonts.h"
#include "platform/graphics/TextLayout.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

const std::string kParagraph =
    "Your subscription includes unlimited calls and texts within the country, and 5 GB of mobile data every "
    "month. Unused data does not carry over to the next month.";

class TextMeasureTest : public testsupport::PlatformTest {};

TEST_F(TextMeasureTest, FittedHeightIsLineCountTimesLineHeight) {
    Font font = Font::named("HelveticaNeue", 14);
    double lineHeight = font.lineHeight();
    ASSERT_GT(lineHeight, 14);
    ASSERT_LT(lineHeight, 20);

    int lines = lineCount(kParagraph, font, 296);
    EXPECT_GE(lines, 3);
    Size fitted = measureText(kParagraph, font, 296);
    EXPECT_DOUBLE_EQ(fitted.height, lines * lineHeight);
    EXPECT_LE(fitted.width, 296);
    EXPECT_GT(fitted.width, 250);

    Size two = measureText(kParagraph, font, 296, 2, LineBreakMode::TruncateTail);
    EXPECT_DOUBLE_EQ(two.height, 2 * lineHeight);
    EXPECT_DOUBLE_EQ(measureText(kParagraph, font, 296, 2, LineBreakMode::WordWrap).height, 2 * lineHeight);
}

TEST_F(TextMeasureTest, OneLineWidthGrowsWithTextAndSize) {
    Font font = Font::named("HelveticaNeue", 14);
    double shortWidth = singleLineWidth("Log in", font);
    double longWidth = singleLineWidth("Log in to your account", font);
    EXPECT_GT(shortWidth, 20);
    EXPECT_GT(longWidth, 2 * shortWidth);
    EXPECT_NEAR(singleLineWidth("Log in", font.withSize(28)), 2 * shortWidth, 0.01);
    EXPECT_EQ(singleLineWidth("", font), 0);
    EXPECT_EQ(measureText("", font).height, font.lineHeight());
    EXPECT_EQ(lineCount("", font, 100), 1);
    // Bold text is wider than regular text; the light face is narrower than bold.
    EXPECT_GT(singleLineWidth("Log in", Font::named("HelveticaNeue-Bold", 14)), shortWidth);
    EXPECT_LT(singleLineWidth("Log in", Font::named("HelveticaNeue-Light", 14)),
              singleLineWidth("Log in", Font::named("HelveticaNeue-Medium", 14)));
}

// A one-line text's width at another size of its font is the width scaled in proportion, to within the slack its
// layout answers: for every face, sizes down by half points, and a text of wide and one of narrow glyphs (the
// rounding adds up glyph by glyph). A character no font has is drawn as a box of its code: no bound is answered.
TEST_F(TextMeasureTest, AOneLineWidthScalesWithTheSizeToWithinItsSlack) {
    for (const char* face : {"HelveticaNeue", "HelveticaNeue-Light", "HelveticaNeue-Medium", "HelveticaNeue-Bold",
                             "Georgia-Italic", "Courier"})
        for (const char* text : {"888 text messages left", "WWWWWWWWWWWWWWWWWWWWWWWW", "iiiiiiiiiiiiiiiiiiiiiiii",
                                 "Æble 12 345,67 kr. – ü"})
            for (double size : {22.0, 13.0}) {
                TextLayout design(text, Font::named(face, size));
                const double slack = design.proportionalWidthSlack();
                ASSERT_GE(slack, 0) << face << " " << text;
                for (double points = size - 0.5; points >= size / 2; points -= 0.5)
                    EXPECT_NEAR(TextLayout(text, Font::named(face, points)).size().width,
                                design.size().width * points / size, slack)
                        << face << " " << text << " at " << points;
            }
    EXPECT_LT(TextLayout("\u4E2D\u6587 GB", Font::named("HelveticaNeue", 13)).proportionalWidthSlack(), 0);
}

TEST_F(TextMeasureTest, TruncationKeepsOneLineWithinTheWidth) {
    Font font = Font::systemFont(17);
    double full = singleLineWidth(kParagraph, font);
    for (auto mode : {LineBreakMode::TruncateTail, LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle}) {
        TextLayout layout(kParagraph, font, 120, 1, mode);
        EXPECT_EQ(layout.lineCount(), 1);
        EXPECT_LE(layout.size().width, 120);
        EXPECT_GT(layout.size().width, 80);
    }
    // A clipped single line keeps its natural width; word wrap to one line keeps the first line.
    EXPECT_DOUBLE_EQ(measureText(kParagraph, font, 120, 1, LineBreakMode::Clip).width, full);
    EXPECT_LE(measureText(kParagraph, font, 120, 1, LineBreakMode::WordWrap).width, 120);
    // A word longer than the width is broken between characters.
    EXPECT_GT(lineCount("Supercalifragilisticexpialidocious", font, 60), 2);
    EXPECT_LE(measureText("Supercalifragilisticexpialidocious", font, 60).width, 60);
}

// The bytes of a picture of `text` drawn in black, with `ranges` coloured.
std::string pictureOfText(const std::string& text, const std::vector<ColoredRange>& ranges) {
    auto context = GraphicsContext::create(Size{200, 60}, true, 2);
    context->setFillColor(Color::white(1));
    context->fillRect(Rect::make(0, 0, 200, 60));
    context->drawText(text, Rect::make(4, 4, 192, 52), Font::systemFont(15), Color::black(), TextAlignment::Left,
                      LineBreakMode::WordWrap, 0, ranges);
    auto image = context->makeImage();
    cairo_surface_t* surface = image->surface();
    cairo_surface_flush(surface);
    return std::string(reinterpret_cast<const char*>(cairo_image_surface_get_data(surface)),
                       size_t(cairo_image_surface_get_stride(surface)) * size_t(image->pixelHeight()));
}

TEST_F(TextMeasureTest, ATextLaidOutBeforeDrawsTheSameAndKeepsNoColoursOfAnEarlierDrawing) {
    const std::string text = "Unused data does not carry over";
    const std::string plain = pictureOfText(text, {});
    const std::string coloured = pictureOfText(text, {ColoredRange{0, 6, Color::rgba(1, 0, 0)}});
    EXPECT_NE(coloured, plain);
    EXPECT_EQ(pictureOfText(text, {}), plain);
    // The same text set up otherwise is laid out on its own.
    EXPECT_LT(TextLayout(text, Font::systemFont(15), 80).size().width,
              TextLayout(text, Font::systemFont(15)).size().width);
    EXPECT_GT(TextLayout(text, Font::systemFont(30)).size().width, TextLayout(text, Font::systemFont(15)).size().width);
}

// Without a width, pango gets only the text and the font: layouts that differ in the lines kept, the break mode or
// the alignment share one (a clipped single line is laid out without its width too), each measuring its own lines
// and drawing at its own alignment. A changed text, font, size or width is laid out anew.
TEST_F(TextMeasureTest, ALayoutWithoutAWidthIsSharedAndEachMeasuresItsOwnLines) {
    const std::string text = "Data in Denmark\nand in the EU";
    const Font font = Font::named("HelveticaNeue", 15);
    const TextLayout all(text, font);
    const TextLayout first(text, font, 0, 1, LineBreakMode::TruncateTail, TextAlignment::Center);
    const TextLayout clipped(text, font, 40, 1, LineBreakMode::Clip, TextAlignment::Right);
    EXPECT_EQ(first.pangoLayout(), all.pangoLayout());
    EXPECT_EQ(clipped.pangoLayout(), all.pangoLayout());
    EXPECT_EQ(all.lineCount(), 2);
    EXPECT_EQ(first.lineCount(), 1);
    EXPECT_EQ(clipped.lineCount(), 1);
    EXPECT_DOUBLE_EQ(first.size().width, TextLayout("Data in Denmark", font).size().width);
    EXPECT_DOUBLE_EQ(first.size().height, font.lineHeight());
    EXPECT_DOUBLE_EQ(all.size().height, 2 * font.lineHeight());
    EXPECT_DOUBLE_EQ(TextLayout(text, font, 0, 2, LineBreakMode::Clip).size().height, all.size().height);
    // Each draws where its own alignment puts it.
    const Rect wide = Rect::make(0, 0, 400, 60);
    EXPECT_NEAR(first.inkRect(wide).midX(), 200, 2);
    EXPECT_LT(all.inkRect(wide).minX(), 2);

    struct Case {
        const char* what;
        TextLayout layout;
    };
    const Case anew[] = {
        {"another text", {"Data in Denmark.\nand in the EU", font}},
        {"another size", {text, font.withSize(16)}},
        {"another face", {text, Font::named("HelveticaNeue-Bold", 15)}},
        {"a width", {text, font, 60}},
        {"a clipped line of two", {text, font, 40, 2, LineBreakMode::Clip}},
    };
    for (const Case& c : anew) {
        EXPECT_NE(c.layout.pangoLayout(), all.pangoLayout()) << c.what;
        EXPECT_NE(c.layout.size(), all.size()) << c.what;
    }
}

// A pango layout of `text` set up in full for a width, the lines kept, the break mode and the alignment, shared
// with no other; its lines' extents and the picture of its glyphs.
struct FullSetUp {
    int lines = 0;
    std::vector<std::pair<int, int>> extents;  // each line's logical width and height
    std::string picture;
};

std::string pictureOfLayout(PangoLayout* layout) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 120);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 4, 4);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::string bytes(reinterpret_cast<const char*>(cairo_image_surface_get_data(surface)),
                      size_t(cairo_image_surface_get_stride(surface)) * 120);
    cairo_surface_destroy(surface);
    return bytes;
}

FullSetUp measured(PangoLayout* layout) {
    FullSetUp result;
    result.lines = pango_layout_get_line_count(layout);
    for (int line = 0; line < result.lines; ++line) {
        PangoRectangle logical;
        pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, line), nullptr, &logical);
        result.extents.emplace_back(logical.width, logical.height);
    }
    result.picture = pictureOfLayout(layout);
    return result;
}

FullSetUp fullSetUp(const std::string& text, const Font& font, double width, int lines, PangoEllipsizeMode ellipsize,
                    PangoAlignment alignment) {
    PangoFonts::Lock lock;
    PangoLayout* layout = pango_layout_new(PangoFonts::context());
    PangoFontDescription* description = font.makePangoDescription();
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    pango_layout_set_width(layout, int(std::lround(width * PANGO_SCALE)));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (ellipsize != PANGO_ELLIPSIZE_NONE) {
        pango_layout_set_ellipsize(layout, ellipsize);
        pango_layout_set_height(layout, -lines);
    }
    pango_layout_set_alignment(layout, alignment);
    FullSetUp result = measured(layout);
    g_object_unref(layout);
    return result;
}

// A text shortened at its last line kept, once the same text was laid out at the same width with no limit, shares
// that layout when it wraps into no more lines than are kept and none is wider than the width; otherwise it is laid
// out on its own. Either way its lines and glyphs are those of a layout set up in full. Lines kept without
// shortening never change the layout pango makes.
TEST_F(TextMeasureTest, ALayoutShortenedAtItsLastLineSharesTheWholeTextsLayoutOnlyWhenNothingIsCutOff) {
    struct Case {
        const char* text;
        double width;
        int lines;
        LineBreakMode mode;
        TextAlignment alignment;
        PangoEllipsizeMode ellipsize;  // what pango is given when laid out in full
        bool shared;
    };
    const Case cases[] = {
        {"Data in Denmark", 146, 2, LineBreakMode::TruncateTail, TextAlignment::Left, PANGO_ELLIPSIZE_END, true},
        {"Data in Denmark", 146, 1, LineBreakMode::TruncateHead, TextAlignment::Center, PANGO_ELLIPSIZE_START, false},
        {"Data in Denmark", 200, 1, LineBreakMode::TruncateHead, TextAlignment::Center, PANGO_ELLIPSIZE_START, true},
        {"Data in Denmark and in the EU", 220, 2, LineBreakMode::TruncateTail, TextAlignment::Center,
         PANGO_ELLIPSIZE_END, true},
        {"Data in Denmark and in the EU", 220, 1, LineBreakMode::TruncateTail, TextAlignment::Center,
         PANGO_ELLIPSIZE_END, false},
        {"Data in Denmark and in the EU", 220, 1, LineBreakMode::TruncateMiddle, TextAlignment::Right,
         PANGO_ELLIPSIZE_MIDDLE, false},
        {kParagraph.c_str(), 120, 3, LineBreakMode::TruncateTail, TextAlignment::Left, PANGO_ELLIPSIZE_END, false},
        {kParagraph.c_str(), 120, 2, LineBreakMode::WordWrap, TextAlignment::Left, PANGO_ELLIPSIZE_NONE, true},
        {"1000 text messages", 80, 2, LineBreakMode::WordWrap, TextAlignment::Center, PANGO_ELLIPSIZE_NONE, true},
    };
    const Font font = Font::named("HelveticaNeue-Medium", 18);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text).substr(0, 30) + " at " + std::to_string(c.width) + ", " +
                     std::to_string(c.lines) + " lines");
        const PangoAlignment alignment = c.alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                         : c.alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                               : PANGO_ALIGN_LEFT;
        const TextLayout whole(c.text, font, c.width, 0, LineBreakMode::WordWrap, c.alignment);
        const TextLayout kept(c.text, font, c.width, c.lines, c.mode, c.alignment);
        EXPECT_EQ(kept.pangoLayout() == whole.pangoLayout(), c.shared);
        const FullSetUp expected = fullSetUp(c.text, font, c.width, c.lines, c.ellipsize, alignment);
        FullSetUp actual;
        {
            PangoFonts::Lock lock;
            actual = measured(kept.pangoLayout());
        }
        EXPECT_EQ(actual.lines, expected.lines);
        EXPECT_EQ(actual.extents, expected.extents);
        EXPECT_TRUE(actual.picture == expected.picture);
        EXPECT_EQ(kept.lineCount(), std::min(expected.lines, c.lines));
    }
}

// A font file that text is laid out and drawn with is mapped once, read by both the shaping and the drawing (each
// mapping of it would count in the resident size again), and the text drawn from it looks as it did.
TEST_F(TextMeasureTest, AFontFileIsMappedOnceForLayoutAndDrawing) {
    const std::string text = "4.51 GB left of 20 GB";
    for (const char* name : {"HelveticaNeue", "HelveticaNeue-Bold", "HelveticaNeue-Light"}) {
        auto context = GraphicsContext::create(Size{200, 40}, true, 2);
        context->setFillColor(Color::white(1));
        context->fillRect(Rect::make(0, 0, 200, 40));
        Size drawn = context->drawText(text, Rect::make(4, 4, 192, 32), Font::named(name, 15), Color::black());
        EXPECT_GT(drawn.width, 100) << name;
        auto image = context->makeImage();
        cairo_surface_t* surface = image->surface();
        cairo_surface_flush(surface);
        const unsigned char* pixels = cairo_image_surface_get_data(surface);
        size_t inked = 0, bytes = size_t(cairo_image_surface_get_stride(surface)) * size_t(image->pixelHeight());
        for (size_t i = 0; i < bytes; i += 4) inked += pixels[i] < 128;
        EXPECT_GT(inked, 200u) << name;  // the glyphs were drawn, not blank boxes or nothing
    }
    std::map<std::string, int> mappings;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        if (path.size() > 4 && (path.ends_with(".ttf") || path.ends_with(".otf"))) ++mappings[path];
    }
    EXPECT_GE(mappings.size(), 2u);
    for (auto& [path, count] : mappings) EXPECT_EQ(count, 1) << path;
}

// The font a text's first run is laid out in (a new reference).
PangoFont* fontOfFirstRun(const std::string& text, const Font& font) {
    TextLayout layout(text, font);
    PangoFonts::Lock lock;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout.pangoLayout(), 0);
    if (!line || !line->runs) return nullptr;
    auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
    return PANGO_FONT(g_object_ref(run->item->analysis.font));
}

// A font set up ahead is the very font a text in it is later laid out in: the set-up is not lost on a font of
// its own, whatever the size (the fractions of a shrunk label's size too).
TEST_F(TextMeasureTest, APreparedFontIsTheOneItsTextsAreLaidOutIn) {
    for (const Font& font : {Font::named("HelveticaNeue-Light", 21.5), Font::named("HelveticaNeue-Medium", 7.8),
                             Font::named("HelveticaNeue", 10.2)}) {
        SCOPED_TRACE(font.name + " " + std::to_string(font.pointSize));
        prepareFont(font);
        PangoFont* prepared = loadPangoFont(font);
        PangoFont* used = fontOfFirstRun("4.51 GB left of 20 GB", font);
        ASSERT_NE(prepared, nullptr);
        EXPECT_EQ(used, prepared);
        PangoFonts::Lock lock;
        g_object_unref(used);
        g_object_unref(prepared);
    }
}

TEST_F(TextMeasureTest, FontNamesMapOntoDejaVuFaces) {
    struct Case {
        const char* name;
        const char* family;
        int weight;
        bool oblique;
        bool condensed;
    };
    const Case cases[] = {
        {"HelveticaNeue", "DejaVu Sans", 400, false, false},
        {"HelveticaNeue-Light", "DejaVu Sans", 200, false, false},
        {"HelveticaNeue-Thin", "DejaVu Sans", 200, false, false},
        {"HelveticaNeue-UltraLight", "DejaVu Sans", 200, false, false},
        {"HelveticaNeue-Medium", "DejaVu Sans", 700, false, false},
        {"HelveticaNeue-Bold", "DejaVu Sans", 700, false, false},
        {"HelveticaNeue-BoldItalic", "DejaVu Sans", 700, true, false},
        {"HelveticaNeue-CondensedBold", "DejaVu Sans", 700, false, true},
        {"Helvetica", "DejaVu Sans", 400, false, false},
        {"GillSans", "DejaVu Sans", 400, false, true},
        {"GillSans-Bold", "DejaVu Sans", 700, false, true},
        {"Georgia", "DejaVu Serif", 400, false, false},
        {"Courier", "DejaVu Sans Mono", 400, false, false},
        {"NoSuchFont", "DejaVu Sans", 400, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontMapping m = FontMapping::forName(c.name);
        EXPECT_EQ(m.family, c.family);
        EXPECT_EQ(m.weight, c.weight);
        EXPECT_EQ(m.oblique, c.oblique);
        EXPECT_EQ(m.condensed, c.condensed);
    }
    EXPECT_EQ(Font::named("HelveticaNeue-Bold", 14).pangoDescription(), "DejaVu Sans Bold 14px");
    Font font = Font::named("HelveticaNeue", 14);
    EXPECT_NEAR(font.ascender() - font.descender(), font.lineHeight(), 1e-9);
    EXPECT_LT(font.descender(), 0);
}

}  // namespace
