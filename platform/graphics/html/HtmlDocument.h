#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/html/HtmlPageScan.h"
#include "platform/graphics/html/HtmlWorkBudget.h"

namespace litehtml {
class document;
}

namespace platform {

class GraphicsContext;
class HtmlContainer;

// One HTML page laid out and drawn by the HTML/CSS engine (litehtml) through our graphics layer: text measured
// and drawn with the same pango layout as every other text (TextLayout, fonts mapped as Font maps them),
// backgrounds, borders and list markers drawn into a GraphicsContext, pictures asked of the owner and drawn when
// they are handed in. One CSS pixel is one point.
//
// Nothing is fetched here: a picture the page names (its address resolved against the page's) is asked for once
// through the image request handler, and the owner hands it in later with setImage (or none when it could not be
// had); the page then needs a new layout (needsLayout), since a picture changes what surrounds it. Scripts are
// not run, linked style sheets are not fetched (a page's own <style> and style attributes apply).
//
// A page is read within bounds, as the engine cannot keep itself from a hostile one: a linear scan refuses a page
// past its limits (HtmlPageLimits: bytes, elements, words, nesting, attributes, CSS rules, table spans) before the
// engine sees it, and the read and each layout are given up once they have taken their work budget
// (HtmlWorkBudget, 2 s). Either way the page has failed (failure() says why, and the log says it once) and shows
// nothing. At most kMaxPictures pictures are asked for, and pictures are kept up to kPictureBytes decoded.
// One thread at a time; the web view reads and lays out on a worker thread and draws on the main thread.
class HtmlDocument : public Object {
public:
    // Asked once per picture address (absolute) the page names.
    using ImageRequestHandler = std::function<void(const std::string& url)>;

    // Parses `html` (UTF-8) as a page loaded from `baseURL`; `viewport` is the size of what shows it (media
    // queries, percentages of the viewport). Picture requests met while parsing go to `requestImage`.
    static std::shared_ptr<HtmlDocument> create(const std::string& html, const std::string& baseURL, Size viewport,
                                                ImageRequestHandler requestImage = {},
                                                HtmlWorkBudget budget = HtmlWorkBudget(),
                                                const HtmlPageLimits& limits = HtmlPageLimits::standard());
    HtmlDocument(const std::string& html, const std::string& baseURL, Size viewport, ImageRequestHandler requestImage,
                 HtmlWorkBudget budget, const HtmlPageLimits& limits);

    // Pictures a page may ask for; those it names beyond are not fetched and show as missing.
    static constexpr size_t kMaxPictures = 100;
    // Decoded bytes of the pictures one page keeps (a 4096 x 4096 picture takes all of it); a picture that would
    // pass it shows as missing.
    static constexpr size_t kPictureBytes = 64u << 20;

    // Why the page is not shown (over a limit, or its work took too long); none while it is fine.
    const std::optional<std::string>& failure() const { return failure_; }
    // What the scan before the read counted.
    const HtmlPageScan::Result& scan() const { return scan_; }
    // Decoded bytes of the pictures kept.
    size_t pictureBytes() const { return pictureBytes_; }
    ~HtmlDocument() override;
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // The page's address: the base given, or where a <base href> moved it.
    const std::string& baseURL() const;
    // The text of <title>, as the engine read it.
    const std::string& title() const;

    // Lays the page out to `width` points (the viewport's height stays); answers the size of the page (at least
    // `width` wide; wider when the page asks for more).
    Size layout(double width);
    // The size of the last layout (zero before the first).
    Size contentSize() const { return contentSize_; }
    // Whether something changed since the last layout (a picture came).
    bool needsLayout() const { return needsLayout_; }
    // Whether a layout to `width` would do anything.
    bool needsLayout(double width) const { return document_ && (needsLayout_ || width != layoutWidth_); }

    // The main thread's share of this page's work, as the page counts it: reads and layouts done on it (none when
    // a web view shows the page), and the longest time one call (a read, a layout, a drawing) held it.
    size_t readsAndLayoutsOnMainThread() const { return mainThreadWork_; }
    double longestMainThreadSlice() const { return longestMainSlice_; }
    // What the last drawing drew (texts, backgrounds, borders, markers): what lies in the visible part only.
    size_t lastDrawOperations() const { return lastDrawOperations_; }
    // The elements (and table rows) the last drawing walked: about those that show, however tall the page.
    size_t lastDrawVisits() const { return lastDrawVisits_; }

    // Draws the laid-out page with its top-left at `origin` (in the context's user space); only what lies in
    // `visible` (page coordinates) needs to be drawn.
    void draw(GraphicsContext& context, Point origin, Rect visible) const;

    // A tap at `point` (page coordinates): the absolute address of the link under it, if any.
    std::optional<std::string> linkAt(Point point);

    // The picture for `url` came (none: it could not be had). Marks the page for a new layout.
    void setImage(const std::string& url, std::shared_ptr<Image> image);
    // Addresses asked for and not yet handed in.
    const std::set<std::string>& pendingImages() const { return pending_; }
    std::shared_ptr<Image> imageFor(const std::string& url) const;

    // An address in the page resolved against the page's address.
    std::string resolve(const std::string& reference) const;
    // `reference` resolved against `base` (RFC 3986, dot segments removed); `reference` itself without a base.
    static std::string resolveAgainst(const std::string& base, const std::string& reference);

private:
    friend class HtmlContainer;
    // Asks for `url` (absolute) unless it was asked for before.
    void requestImage(const std::string& url);
    // Drops the engine's document and says why in the log.
    void giveUp(std::string reason);
    // Counts a call's time when it ran on the main thread.
    class MainThreadSlice;

    HtmlWorkBudget budget_;
    HtmlPageScan::Result scan_;
    std::optional<std::string> failure_;
    size_t pictureBytes_ = 0;
    size_t picturesAsked_ = 0;
    size_t mainThreadWork_ = 0;
    mutable double longestMainSlice_ = 0;
    mutable size_t lastDrawOperations_ = 0;
    mutable size_t lastDrawVisits_ = 0;
    std::unique_ptr<HtmlContainer> container_;
    std::shared_ptr<litehtml::document> document_;
    std::string baseURL_;
    std::string title_;
    Size viewport_;
    Size contentSize_;
    double layoutWidth_ = -1;
    bool needsLayout_ = true;
    ImageRequestHandler requestImage_;
    std::map<std::string, std::shared_ptr<Image>> images_;  // by address; null: failed
    std::set<std::string> pending_;
};

}  // namespace platform
