#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <litehtml/litehtml.h>
#include <litehtml/url.h>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class GraphicsContext;
class HtmlDocument;
class HtmlWorkBudget;

// The engine's drawing and measuring interface over our graphics layer, for one HtmlDocument. The engine's
// device handle is the GraphicsContext being drawn into. Fonts: the first family of a CSS list that names a
// serif or monospace face maps to the application's serif or monospace font, anything else to its sans-serif
// font; weight 600 and above is bold, italic is italic; sizes are in points.
class HtmlContainer final : public litehtml::document_container {
public:
    HtmlContainer(HtmlDocument& owner, Size viewport, HtmlWorkBudget& budget)
        : owner_(owner), viewport_(viewport), budget_(budget) {}
    ~HtmlContainer() = default;

    // The engine's master style sheet: the HTML elements' usual look.
    static const char* const kMasterStyleSheet;
    static constexpr int kDefaultFontSize = 16;

    // The link a tap ended on (set while the engine handles the tap).
    void setClickedLink(std::optional<std::string> link) { clicked_ = std::move(link); }
    // Texts, backgrounds, borders and markers drawn since the count was last reset.
    size_t drawOperations() const { return drawOperations_; }
    void resetDrawOperations() {
        drawOperations_ = 0;
        drawVisits_ = 0;
    }
    // Elements (and table rows) the drawings since the reset walked.
    size_t drawVisits() const { return drawVisits_; }
    void countDrawVisits(size_t count) { drawVisits_ += count; }
    // After a layout: each element of ours keeps where its children's drawing reaches, so that a drawing walks
    // only the children that reach into the part that shows. A drawing before the index is built walks them all.
    void indexLayout(litehtml::element& root);
    unsigned layoutGeneration() const { return layoutGeneration_; }
    HtmlWorkBudget& budget() { return budget_; }
    const std::optional<std::string>& clickedLink() const { return clicked_; }

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override { return kDefaultFontSize; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                      bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override {}
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override {}
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    // The engine's own element for the tag, counting its selector matches and layouts against the owner's work
    // budget (HtmlWorkBudget): once that is spent they do neither.
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                      const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

private:
    struct FontEntry {
        Font font;
        unsigned decoration = 0;
        double ascent = 0;
        double xHeight = 0;
    };
    struct Clip {
        Rect rect;
        double radius = 0;
    };

    FontEntry* fontOf(litehtml::uint_ptr handle) const;
    std::string imageURL(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const;
    // Runs `draw` inside the clips the engine has set.
    void clipped(GraphicsContext& context, const std::function<void()>& draw) const;

    HtmlDocument& owner_;
    Size viewport_;
    HtmlWorkBudget& budget_;
    std::map<litehtml::uint_ptr, std::unique_ptr<FontEntry>> fonts_;
    litehtml::uint_ptr nextFont_ = 1;
    std::unordered_map<std::string, int> widths_;  // measured text widths by font handle and text
    std::vector<Clip> clips_;
    std::optional<std::string> clicked_;
    size_t drawOperations_ = 0;
    size_t drawVisits_ = 0;
    unsigned layoutGeneration_ = 1;
};

// Converts the engine's colour to ours.
Color colorOf(const litehtml::web_color& color);
// The engine's box as a rectangle.
Rect rectOf(const litehtml::position& position);

}  // namespace platform
