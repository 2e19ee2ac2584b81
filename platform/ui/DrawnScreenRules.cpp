#include "platform/ui/DrawnScreenRules.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/graphics/Placement.h"
#include "platform/ui/Control.h"
#include "platform/ui/DrawnScreenPixels.h"
#include "platform/ui/DrawnTree.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace platform::drawncheck {

namespace {

using Finding = DrawnScreenFinding;
using Rule = DrawnScreenFinding::Rule;

class Checker {
public:
    Checker(View& root, const Image& picture, const DrawnScreenCheck::Options& options)
        : pixels_(picture), options_(options), nodes_(drawnTree(root)) {
        rootRect_ = Rect::make(0, 0, root.bounds().width(), root.bounds().height());
        // Each image view's picture is read once (its transparent margins take a pass over its pixels).
        pictures_.reserve(nodes_.size());
        for (const Node& node : nodes_) pictures_.push_back(node.visible.isNull() ? std::nullopt : pictureOf(node));
    }

    std::vector<Finding> run() {
        if (pixels_.empty()) return {};
        collectCovers();
        collectTexts();
        checkTexts();
        checkOverlaps();
        checkUnderBars();
        checkShowThrough();
        checkControls();
        checkPictures();
        checkAccessories();
        return std::move(findings_);
    }

private:
    struct Cover {
        int node;
        Rect rect;
        Color color;
        double alpha;  // 1: opaque
    };
    struct Text {
        DrawnText drawn;
        Rect shown;  // the glyphs' box inside the clips and outside what covers it
    };

    void add(Rule rule, const Node& node, std::string text, std::string measured) {
        findings_.push_back(Finding{rule, node.view->className(), std::move(text), node.frame, std::move(measured)});
    }

    // Opaque views and see-through fills that are drawn over what came before them.
    void collectCovers() {
        for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
            const Node& node = nodes_[i];
            if (node.visible.isNull()) continue;
            View& view = *node.view;
            if (auto bg = view.backgroundColor(); bg && bg->alpha > 0.01) {
                const double alpha = bg->alpha * node.alpha;
                if (isDimmingBackdrop(node, *bg, alpha)) {
                    // What a dialog dims is only what its panel stands on: the backdrop hides it as an opaque view.
                    covers_.push_back(Cover{i, node.visible, *bg, 1});
                    continue;
                }
                double radius = view.layer().cornerRadius();
                Rect rect = radius > 0 ? node.visible.insetBy(radius * 0.3, radius * 0.3) : node.visible;
                if (!rect.isNull() && !rect.isEmpty())
                    covers_.push_back(Cover{i, rect, *bg, alpha >= 0.99 ? 1 : alpha});
            } else if (dynamic_cast<NavigationBar*>(&view) && node.alpha >= 0.99) {
                covers_.push_back(Cover{i, node.visible, Color::white(1), 1});
                // A bar right under the status strip whose background runs on up through it covers the strip too.
                const double strip = DrawnScreenCheck::kStatusStripHeight;
                if (std::fabs(node.visible.minY() - strip) < 0.5 && barContinuesAbove(node.visible))
                    covers_.push_back(
                        Cover{i, Rect::make(node.visible.minX(), 0, node.visible.width(), strip), Color::white(1), 1});
            } else if (const auto& picture = pictures_[i]; picture && picture->opaque && node.alpha >= 0.99) {
                // The middle that the check found opaque: inside a stretched picture's caps, else its outer eighths.
                auto* imageView = static_cast<ImageView*>(node.view);
                const EdgeInsets caps = imageView->currentImage()->capInsets();
                const Rect drawn = picture->drawn;
                Rect middle =
                    caps != EdgeInsets{} ? drawn.inset(caps) : drawn.insetBy(drawn.width() / 8, drawn.height() / 8);
                Rect rect = middle.intersection(node.visible);
                if (!rect.isNull()) covers_.push_back(Cover{i, rect, Color::white(1), 1});
            }
        }
    }

    // A dialog's backdrop (an alert's, a confirmation's, the wait overlay's): a see-through dark fill over the
    // whole root, at least kDimmingAlpha opaque. What lies under it is not read as content.
    bool isDimmingBackdrop(const Node& node, const Color& fill, double alpha) const {
        constexpr double kDimmingAlpha = 0.25, kDarkLuminance = 0.05;
        return node.parent >= 0 && alpha >= kDimmingAlpha && alpha < 0.99 &&
               DrawnScreenCheck::relativeLuminance(fill.withAlpha(1)) <= kDarkLuminance &&
               node.visible.insetBy(-0.5, -0.5).containsRect(rootRect_);
    }

    // Whether cover `c` lies over node `index`: drawn later, opaque, and not inside the node itself (nor, with
    // `exceptBars`, a bar; with `exceptFloating`, a panel floating over the screen).
    bool liesOver(const Cover& cover, int index, bool exceptBars, bool exceptFloating = false) const {
        return cover.node > index && cover.alpha >= 1 && !isAncestor(nodes_, index, cover.node) &&
               !(exceptBars && nodes_[cover.node].inBar) && !(exceptFloating && isFloating(cover.node));
    }

    // Whether node `index` is a panel marked as floating over the screen, or lies in one.
    bool isFloating(int index) const {
        for (int n = index; n >= 0; n = nodes_[n].parent)
            if (DrawnScreenCheck::floatingMarked(*nodes_[n].view)) return true;
        return false;
    }

    // Whether the pixel row just above `bar` matches its own top row (nearly every column): its background
    // was drawn on up, rather than what lies behind it showing there.
    bool barContinuesAbove(Rect bar) const {
        const auto area = pixels_.area(bar);
        const int above = area.y0 - 1;
        if (above < 0 || area.count() == 0) return false;
        int same = 0;
        for (int x = area.x0; x < area.x1; ++x) same += distance(pixels_.at(x, above), pixels_.at(x, area.y0)) < 0.06;
        return same >= 0.95 * (area.x1 - area.x0);
    }

    // What of `box` (of node `index`) is not under an opaque view drawn later: a cover over all of it leaves
    // nothing, one across it leaves the larger side (the whole box stays when a cover only takes a corner).
    // Covers are applied until none cuts more, so that covers side by side add up.
    Rect uncovered(int index, Rect box, bool exceptBars = false, bool exceptFloating = false) const {
        for (bool cut = true; cut && !box.isNull();) {
            cut = false;
            for (const Cover& cover : covers_) {
                if (!liesOver(cover, index, exceptBars, exceptFloating)) continue;
                const Rect c = cover.rect;
                if (!c.intersects(box)) continue;
                if (c.containsRect(box)) return Rect::null();
                Rect rest = box;
                if (c.minY() <= box.minY() + 0.01 && c.maxY() >= box.maxY() - 0.01) {
                    const double left = c.minX() - box.minX(), right = box.maxX() - c.maxX();
                    rest = left >= right ? Rect::make(box.minX(), box.minY(), std::max(left, 0.0), box.height())
                                         : Rect::make(c.maxX(), box.minY(), right, box.height());
                } else if (c.minX() <= box.minX() + 0.01 && c.maxX() >= box.maxX() - 0.01) {
                    const double top = c.minY() - box.minY(), bottom = box.maxY() - c.maxY();
                    rest = top >= bottom ? Rect::make(box.minX(), box.minY(), box.width(), std::max(top, 0.0))
                                         : Rect::make(box.minX(), c.maxY(), box.width(), bottom);
                }
                if (rest == box) continue;
                if (rest.width() <= 0.01 || rest.height() <= 0.01) return Rect::null();
                box = rest;
                cut = true;
            }
        }
        return box;
    }

    // The pixels of `area` that no opaque view drawn after node `index` lies on.
    template <class Visit>
    void forEachUncoveredPixel(int index, Rect area, Visit visit) const {
        forEachUncoveredPixelAt(index, area, [&](int, int, const Color& c) { visit(c); });
    }
    template <class Visit>
    void forEachUncoveredPixelAt(int index, Rect area, Visit visit) const {
        std::vector<Pixels::Area> over;
        for (const Cover& cover : covers_)
            if (liesOver(cover, index, false) && cover.rect.intersects(area)) over.push_back(pixels_.area(cover.rect));
        pixels_.forEach(pixels_.area(area), [&](int x, int y, const Color& c) {
            for (const auto& a : over)
                if (x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1) return;
            visit(x, y, c);
        });
    }

    // A see-through fill drawn later over the text tints it as it tints the background.
    Color seenThrough(int index, Rect box, Color color) const {
        const Point middle{box.midX(), box.midY()};
        for (const Cover& cover : covers_)
            if (cover.node > index && cover.alpha < 1 && !isAncestor(nodes_, index, cover.node) &&
                cover.rect.contains(middle))
                color = blend(cover.color, color, cover.alpha);
        return color;
    }

    void collectTexts() {
        for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
            const Node& node = nodes_[i];
            auto drawn = textOf(node);
            if (!drawn || drawn->ink.isNull()) continue;
            // A view of no width or height still draws its text, unclipped by itself.
            const bool sized = node.frame.width() > 0 && node.frame.height() > 0;
            if (sized && node.visible.isNull()) continue;
            Rect shown = clipsOf(i, drawn->ink);
            if (!shown.isNull() && node.view->clipsToBounds()) shown = shown.intersection(node.frame);
            if (!shown.isNull()) shown = uncovered(i, shown);
            if (shown.isNull() || shown.width() < 0.5 || shown.height() < 0.5) continue;
            drawn->node = i;
            texts_.push_back(Text{std::move(*drawn), shown});
        }
    }

    // `box` inside the root and every clipping ancestor of node `index`.
    Rect clipsOf(int index, Rect box) const {
        box = box.intersection(rootRect_);
        for (int i = nodes_[index].parent; i >= 0 && !box.isNull(); i = nodes_[i].parent)
            if (nodes_[i].view->clipsToBounds()) box = box.intersection(nodes_[i].frame);
        return box;
    }

    // Rules 1, 2 and 10 for each text.
    void checkTexts() {
        for (const Text& text : texts_) {
            const Node& node = nodes_[text.drawn.node];
            checkContrast(text, node);
            checkCutShort(text, node);
            checkSize(text, node);
        }
    }

    // Rule 10: a text mostly in sight is drawn at a size a person reads.
    void checkSize(const Text& text, const Node& node) {
        const Rect ink = text.drawn.ink;
        if (text.shown.width() * text.shown.height() < 0.5 * ink.width() * ink.height()) return;
        if (text.drawn.pointSize > 0 && text.drawn.pointSize < DrawnScreenCheck::kMinimumTextSize - 0.01)
            add(Rule::TooSmall, node, text.drawn.text,
                format("%.1f", text.drawn.pointSize) + " points, needs " +
                    format("%.0f", DrawnScreenCheck::kMinimumTextSize));
    }

    void checkContrast(const Text& text, const Node& node) {
        if (inDisabledControl(nodes_, text.drawn.node)) return;
        // A text mostly under a view drawn over it cannot be read whatever its colours; what shows of it is too
        // little to read its background from.
        const Rect ink = text.drawn.ink;
        if (text.shown.width() * text.shown.height() < 0.5 * ink.width() * ink.height()) return;
        // The pixels around the glyphs: the glyphs' box and two points around it, inside the text's own view.
        const Rect around = text.shown.insetBy(-2, -2).intersection(
            node.visible.isNull() ? text.shown : node.visible.unionWith(text.shown));
        ColorHistogram histogram;
        const int index = text.drawn.node;
        forEachUncoveredPixel(index, around, [&](const Color& c) { histogram.add(c); });
        if (histogram.total() == 0) return;
        const std::vector<Color>& colors = text.drawn.colors;
        double worst = 100;
        Color worstText, worstBack;
        for (Color color : colors) {
            // The background: the most common colour far from the text's; when there is too little of one,
            // the most common of all (the text is then drawn on its own colour).
            const Color opaque = color.withAlpha(1);
            auto far = histogram.mostCommon([&](const Color& c) { return distance(c, opaque) > 0.18; });
            auto any = histogram.mostCommon();
            Color back = far && far->second >= 0.15 ? far->first : any->first;
            Color shown = seenThrough(text.drawn.node, text.shown, blend(opaque, back, color.alpha * node.alpha));
            double ratio = DrawnScreenCheck::contrastRatio(shown, back);
            if (ratio >= DrawnScreenCheck::kMinimumContrast && !inkDrawn(index, text.shown, shown, back)) {
                add(Rule::Contrast, node, text.drawn.text,
                    "its glyphs are not drawn (no pixels of " + hex(shown) + " on " + hex(back) + ")");
                return;
            }
            if (ratio < worst) worst = ratio, worstText = shown, worstBack = back;
        }
        if (worst < DrawnScreenCheck::kMinimumContrast && !designedPair(worstText, worstBack))
            add(Rule::Contrast, node, text.drawn.text,
                format("%.1f:1", worst) + " (text " + hex(worstText) + " on " + hex(worstBack) + "), needs " +
                    format("%.0f:1", DrawnScreenCheck::kMinimumContrast));
    }

    // A text colour on a background that the screens' design fixes together (Options::designedColours).
    bool designedPair(const Color& text, const Color& back) const {
        for (const auto& pair : options_.designedColours)
            if (distance(text, pair.text.withAlpha(1)) < 0.01 && distance(back, pair.background.withAlpha(1)) < 0.01)
                return true;
        return false;
    }

    // Whether pixels of the text's colour are there: some pixels in the glyphs' box at least half-way from the
    // background to the text.
    bool inkDrawn(int index, Rect box, const Color& text, const Color& back) const {
        const double span = distance(text, back);
        int count = 0;
        forEachUncoveredPixel(index, box, [&](const Color& c) {
            if (distance(c, text) <= span * 0.5) ++count;
        });
        return count >= 2;
    }

    void checkCutShort(const Text& text, const Node& node) {
        if (DrawnScreenCheck::truncationAllowed(*node.view)) return;
        // A button's title label is cut short for the button.
        if (node.parent >= 0 && DrawnScreenCheck::truncationAllowed(*nodes_[node.parent].view)) return;
        if (!text.drawn.cutShort.empty()) {
            add(Rule::CutShort, node, text.drawn.text, text.drawn.cutShort);
            return;
        }
        // Running out of the screen (unless the screen it belongs to is itself moved partly off, as a front
        // screen beside an open menu) or out of a clipping view that does not scroll.
        const Rect ink = text.drawn.ink;
        const Rect fixed = node.fixedClip;
        const bool screenInside = owningScreenInside(text.drawn.node);
        if (screenInside &&
            (ink.minX() < rootRect_.minX() - 0.5 || ink.maxX() > rootRect_.maxX() + 0.5 ||
             (!node.inScrollView && (ink.minY() < rootRect_.minY() - 0.5 || ink.maxY() > rootRect_.maxY() + 0.5)))) {
            add(Rule::CutShort, node, text.drawn.text, "runs out of the screen: glyphs at " + ink.description());
            return;
        }
        if (!fixed.isNull() && fixed != rootRect_ &&
            (ink.minX() < fixed.minX() - 0.5 || ink.maxX() > fixed.maxX() + 0.5 || ink.minY() < fixed.minY() - 0.5 ||
             ink.maxY() > fixed.maxY() + 0.5)) {
            add(Rule::CutShort, node, text.drawn.text,
                "clipped: glyphs at " + ink.description() + " shown in " + fixed.description());
            return;
        }
        checkOffItsGround(text, node);
    }

    // Running off the ground it is drawn on: the nearest view under the text (itself included, the root not)
    // that fills its frame with an opaque colour (a toast's bar, a row, a button) ends inside the glyphs, so
    // that part of the text stands on whatever lies beyond (a bar too short for its message).
    void checkOffItsGround(const Text& text, const Node& node) {
        int ground = text.drawn.node;
        for (; ground >= 0 && nodes_[ground].parent >= 0; ground = nodes_[ground].parent) {
            auto bg = nodes_[ground].view->backgroundColor();
            if (bg && bg->alpha >= 0.99) break;
        }
        if (ground < 0 || nodes_[ground].parent < 0) return;
        const Rect shown = text.shown, on = nodes_[ground].frame;
        if (shown.minX() < on.minX() - 0.5 || shown.maxX() > on.maxX() + 0.5 || shown.minY() < on.minY() - 0.5 ||
            shown.maxY() > on.maxY() + 0.5)
            add(Rule::CutShort, node, text.drawn.text,
                "runs off its ground: glyphs at " + shown.description() + " on " + nodes_[ground].view->className() +
                    " " + on.description());
    }

    // Whether the screen a view belongs to (the nearest view of a view controller) lies within the root.
    bool owningScreenInside(int index) const {
        for (int i = index; i >= 0; i = nodes_[i].parent)
            if (nodes_[i].view->viewControllerPointer())
                return nodes_[i].frame.minX() >= rootRect_.minX() - 0.5 &&
                       nodes_[i].frame.maxX() <= rootRect_.maxX() + 0.5;
        return true;
    }

    // The screen a node belongs to: its nearest view of a view controller (-1: none).
    int screenOf(int index) const {
        for (int i = index; i >= 0; i = nodes_[i].parent)
            if (nodes_[i].view->viewControllerPointer()) return i;
        return -1;
    }

    // A text that its screen lays over others on purpose (DrawnScreenCheck::allowOverlap), or its label's owner.
    bool overlapMarked(int index) const {
        const Node& node = nodes_[index];
        return DrawnScreenCheck::overlapAllowed(*node.view) ||
               (node.parent >= 0 && DrawnScreenCheck::overlapAllowed(*nodes_[node.parent].view));
    }

    // Rule 3, within each screen: a screen drawn over another (a pop-over, a bar over its content) hides what it
    // lies on, which the other rules read.
    void checkOverlaps() {
        for (size_t a = 0; a < texts_.size(); ++a)
            for (size_t b = a + 1; b < texts_.size(); ++b) {
                if (screenOf(texts_[a].drawn.node) != screenOf(texts_[b].drawn.node)) continue;
                if (overlapMarked(texts_[a].drawn.node) || overlapMarked(texts_[b].drawn.node)) continue;
                Rect both = texts_[a].shown.intersection(texts_[b].shown);
                if (both.isNull() || both.width() <= 1 || both.height() <= 1) continue;
                // The earlier text is hidden there under an opaque view drawn after it (the later text's panel,
                // a toast over the middle of a long title): they do not run into each other.
                if (uncovered(texts_[a].drawn.node, both).isNull() || uncovered(texts_[b].drawn.node, both).isNull())
                    continue;
                const Node& later = nodes_[texts_[b].drawn.node];
                add(Rule::Overlap, later, texts_[b].drawn.text,
                    "on \"" + texts_[a].drawn.text + "\" (" + nodes_[texts_[a].drawn.node].view->className() + " " +
                        nodes_[texts_[a].drawn.node].frame.description() + "), overlapping " + both.description());
            }
        for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
            const auto& picture = pictures_[i];
            if (!picture || picture->ink.isNull()) continue;
            Rect icon = uncovered(i, picture->ink);
            if (icon.isNull()) continue;
            for (const Text& text : texts_) {
                if (screenOf(text.drawn.node) != screenOf(i) || overlapMarked(text.drawn.node)) continue;
                Rect both = text.shown.intersection(icon);
                if (both.isNull() || both.width() <= 1 || both.height() <= 1) continue;
                // A text wholly inside a picture has it for its background (a badge, a banner): rule 1 reads it.
                if (picture->drawn.insetBy(-1, -1).containsRect(text.shown)) continue;
                add(Rule::Overlap, nodes_[text.drawn.node], text.drawn.text,
                    "on the picture of " + nodes_[i].view->className() + " " + picture->ink.description() +
                        ", overlapping " + both.description());
            }
        }
        // A web page laid over a text of its screen, or a text over a page: the page's own words are read as
        // pixels only, so a text within the part of the page that shows runs into them (a page that does not fill
        // its view still lays its words where the view stands).
        for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
            auto* web = dynamic_cast<WebView*>(nodes_[i].view);
            if (!web || !web->document() || nodes_[i].visible.isNull()) continue;
            const Rect page = uncovered(i, nodes_[i].visible);
            if (page.isNull()) continue;
            for (const Text& text : texts_) {
                const int node = text.drawn.node;
                if (screenOf(node) != screenOf(i) || isAncestor(nodes_, i, node) || overlapMarked(node)) continue;
                Rect both = text.shown.intersection(page);
                if (both.isNull() || both.width() <= 1 || both.height() <= 1) continue;
                add(Rule::Overlap, nodes_[node], text.drawn.text,
                    "on the web page of " + nodes_[i].view->className() + " " + page.description() + ", overlapping " +
                        both.description());
            }
        }
        // Marks a view draws itself (a page control's dots) on a text of its screen: one finding for each text.
        for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
            if (nodes_[i].visible.isNull()) continue;
            std::vector<Rect> marks;
            for (const Rect& local : nodes_[i].view->markPlacements()) {
                Rect mark = uncovered(i, inRoot(nodes_[i], local).intersection(nodes_[i].visible));
                if (!mark.isNull()) marks.push_back(mark);
            }
            if (marks.empty()) continue;
            for (const Text& text : texts_) {
                if (screenOf(text.drawn.node) != screenOf(i) || isAncestor(nodes_, i, text.drawn.node)) continue;
                Rect overlapped = Rect::null();
                for (const Rect& mark : marks) {
                    Rect both = text.shown.intersection(mark);
                    if (both.isNull() || both.width() <= 0.5 || both.height() <= 0.5) continue;
                    overlapped = overlapped.isNull() ? both : overlapped.unionWith(both);
                }
                if (overlapped.isNull()) continue;
                add(Rule::Overlap, nodes_[text.drawn.node], text.drawn.text,
                    "under the marks of " + nodes_[i].view->className() + " " + nodes_[i].frame.description() +
                        ", overlapping " + overlapped.description());
            }
        }
    }

    // What of a screen a person reads or uses: texts, controls and pictures that are not backgrounds.
    bool isContent(int index, Rect& rect) const {
        const Node& node = nodes_[index];
        if (node.visible.isNull()) return false;
        if (dynamic_cast<Control*>(node.view)) {
            rect = node.visible;
            return true;
        }
        if (const auto& picture = pictures_[index]; picture && !picture->ink.isNull()) {
            // A picture over most of the screen is its background.
            if (picture->ink.width() * picture->ink.height() >= 0.6 * rootRect_.width() * rootRect_.height())
                return false;
            rect = picture->ink;
            return true;
        }
        return false;
    }

    // Rule 4, first half.
    void checkUnderBars() {
        // A bar that shows (not under a screen presented over it), with the view it stands in: the content of
        // that view lies under it, not that of a screen beside it.
        struct Bar {
            int node;
            Rect rect;
        };
        std::vector<Bar> bars;
        for (int i = 0; i < static_cast<int>(nodes_.size()); ++i)
            if (dynamic_cast<NavigationBar*>(nodes_[i].view) && !nodes_[i].visible.isNull())
                if (Rect shown = uncovered(i, nodes_[i].visible); !shown.isNull()) bars.push_back(Bar{i, shown});
        const Rect strip = Rect::make(0, 0, rootRect_.width(), DrawnScreenCheck::kStatusStripHeight);
        auto under = [&](int index, Rect rect, const std::string& text) {
            const Node& node = nodes_[index];
            if (node.inBar) return;
            // A picture across the whole width from the top edge is a header's background, which runs on under
            // the status strip as bars do.
            const bool headerBackground = dynamic_cast<ImageView*>(node.view) &&
                                          rect.minY() <= rootRect_.minY() + 0.5 &&
                                          rect.width() >= rootRect_.width() - 0.5;
            auto inStrip = [&](Rect shown) {
                Rect both = shown.isNull() ? Rect::null() : shown.intersection(strip);
                if (!headerBackground && !both.isNull() && both.width() > 0.5 && both.height() > 0.5)
                    add(Rule::UnderBar, node, text, "lies in the status strip at " + both.description());
            };
            if (node.scrolled) {
                // Scrolled by the person, content passes under a bar; into the status strip only where something
                // opaque (a bar's background run on up, a backdrop of the strip) covers the strip.
                inStrip(uncovered(index, rect));
                return;
            }
            for (const Bar& bar : bars) {
                const int holder = nodes_[bar.node].parent;
                if (holder >= 0 && !isAncestor(nodes_, holder, index)) continue;
                Rect both = rect.intersection(bar.rect);
                if (!both.isNull() && both.width() > 0.5 && both.height() > 0.5) {
                    add(Rule::UnderBar, node, text,
                        "lies under the navigation bar " + bar.rect.description() + " at " + both.description());
                    return;
                }
            }
            inStrip(rect);
        };
        // The content of the screen on top, when it is named (what lies behind it is read by the next rule).
        int first = 0, end = static_cast<int>(nodes_.size());
        if (const int screen = screenNode(); screen >= 0) first = screen, end = nodes_[screen].end;
        // What a bar covers lies under it all the same: only other covers hide content here.
        for (int i = first; i < end; ++i) {
            const Node& node = nodes_[i];
            if (node.inBar || (node.visible.isNull() && node.frame.width() > 0 && node.frame.height() > 0)) continue;
            if (auto text = textOf(node); text && !text->ink.isNull()) {
                Rect shown = clipsOf(i, text->ink);
                if (!shown.isNull()) shown = uncovered(i, shown, true);
                if (!shown.isNull()) under(i, shown, text->text);
                continue;
            }
            // A web page at rest shows its top: from there down it is content, whatever its first lines hold.
            if (auto* web = dynamic_cast<WebView*>(node.view); web && web->document()) {
                const auto& scroll = web->scrollView();
                const double offset = scroll->contentOffset().y;
                if (offset > -scroll->contentInset().top + 1) continue;
                const double top = node.frame.minY() - offset;
                Rect page =
                    Rect::make(node.frame.minX(), top, node.frame.width(), std::max(0.0, node.frame.maxY() - top))
                        .intersection(node.visible);
                if (!page.isNull()) page = uncovered(i, page, true);
                if (!page.isNull()) under(i, page, web->pageTitle());
                continue;
            }
            Rect rect;
            if (!isContent(i, rect)) continue;
            // A control's own title is reported as a text; its image or background as the control.
            if (node.parent >= 0 && dynamic_cast<Control*>(nodes_[node.parent].view)) continue;
            rect = uncovered(i, rect, true);
            if (!rect.isNull()) under(i, rect, node.view->displayedText());
        }
    }

    int screenNode() const {
        if (!options_.screen) return -1;
        for (int i = 0; i < static_cast<int>(nodes_.size()); ++i)
            if (nodes_[i].view == options_.screen.get()) return i;
        return -1;
    }

    // Rule 4, second half: the screen on top should hide what lies behind it; a view of another screen, drawn
    // before it, that its opaque views leave uncovered shows through (around it, or through a part of it that
    // draws nothing).
    void checkShowThrough() {
        const int screen = screenNode();
        if (screen < 0) return;
        int skipUntil = -1;
        for (int i = 0; i < screen; ++i) {
            if (i < skipUntil || isAncestor(nodes_, i, screen)) continue;
            const Node& node = nodes_[i];
            if (node.visible.isNull() || !drawsSomething(i)) continue;
            Rect shown = uncovered(i, node.visible);
            if (shown.isNull() || shown.width() <= 0.5 || shown.height() <= 0.5) continue;
            const int owner = screenOf(i);
            const std::string of =
                owner >= 0 ? " (of " + nodes_[owner].view->viewControllerPointer()->className() + ")" : "";
            add(Rule::ShowsThrough, node, node.view->displayedText(),
                "shows at " + shown.description() + of + ", behind the screen on top " +
                    nodes_[screen].frame.description());
            skipUntil = node.end;  // one finding for the view and what it holds
        }
    }

    bool drawsSomething(int index) const {
        View& view = *nodes_[index].view;
        if (auto bg = view.backgroundColor(); bg && bg->alpha > 0.01) return true;
        if (view.drawsContent() || dynamic_cast<Control*>(&view) || dynamic_cast<NavigationBar*>(&view)) return true;
        if (auto* imageView = dynamic_cast<ImageView*>(&view)) return imageView->currentImage() != nullptr;
        if (auto* label = dynamic_cast<Label*>(&view)) return !label->text().empty();
        return dynamic_cast<TextView*>(&view) || dynamic_cast<WebView*>(&view);
    }

    // Rule 5.
    void checkControls() {
        for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
            const Node& node = nodes_[i];
            if (!dynamic_cast<Control*>(node.view) || node.visible.isNull()) continue;
            // A control inside another (a field's button) is read with it.
            bool nested = false;
            for (int p = node.parent; p >= 0 && !nested; p = nodes_[p].parent)
                nested = dynamic_cast<Control*>(nodes_[p].view);
            if (nested) continue;
            // A control partly out of sight (slid off the screen with its screen beside an open menu, scrolled
            // partly out of its view) is not judged by the part left: its title or image may lie in the rest.
            if (!node.visible.insetBy(-0.5, -0.5).containsRect(node.frame)) continue;
            Rect shown = uncovered(i, node.visible);
            if (shown.isNull() || shown.width() * shown.height() < 4) continue;
            // What lies around it: a ring three points wide outside its frame, inside the root.
            ColorHistogram ring;
            const Rect outer = node.frame.insetBy(-3, -3);
            const Pixels::Area inner = pixels_.area(node.frame);
            pixels_.forEach(pixels_.area(outer), [&](int x, int y, const Color& c) {
                if (x >= inner.x0 && x < inner.x1 && y >= inner.y0 && y < inner.y1) return;
                ring.add(c);
            });
            auto around = ring.mostCommon();
            if (!around || ring.total() < 8) continue;
            int differing = 0, count = 0;
            pixels_.forEach(pixels_.area(shown), [&](int, int, const Color& c) {
                ++count;
                if (distance(c, around->first) > 0.15) ++differing;
            });
            if (count == 0) continue;
            if (differing < std::max(3, count / 200))
                add(Rule::Invisible, node, node.view->displayedText(),
                    std::to_string(differing) + " of " + std::to_string(count) + " pixels differ from " +
                        hex(around->first) + " around it");
        }
    }

    // Rules 6 and 7 for each picture a view draws.
    void checkPictures() {
        for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
            const Node& node = nodes_[i];
            if (node.visible.isNull()) continue;
            // A turned or scaled view's picture is not where the tree's frames say, nor is what lies around it.
            if (!node.view->transform().isIdentity()) continue;
            for (const ImagePlacement& placed : node.view->imagePlacements()) {
                if (!placed.image) continue;
                const Rect drawn = placed.rect.offsetBy(node.frame.minX(), node.frame.minY());
                checkAspect(i, placed, drawn);
                if (carriesMeaning(i, placed, drawn)) checkPictureContrast(i, *placed.image, drawn);
            }
            checkPictureCut(i);
        }
    }

    // Rule 9: an image view's picture is seen whole or not at all: not partly under an opaque view drawn over it
    // (another screen standing beside its own, a line or a panel laid across it). A bar over scrolled content is
    // rule 4's. Nor may it run out of the screen or out of a clipping view that does not scroll, as a text may
    // not. Content scrolled away from its rest, a stretched picture (a background), a screen's ground, a fill of
    // one colour and a picture marked as decoration are left out.
    void checkPictureCut(int index) {
        const Node& node = nodes_[index];
        const auto& picture = pictures_[index];
        if (!picture || node.scrolled || picture->image->capInsets() != EdgeInsets{}) return;
        if (DrawnScreenCheck::decorationMarked(*node.view) || isUniform(*picture->image)) return;  // a fill
        const Rect ink = picture->ink;
        if (ink.isNull() || std::min(ink.width(), ink.height()) < DrawnScreenCheck::kMinimumIconSize) return;
        constexpr double kTolerance = 2;  // points of a picture's edge that may go under its neighbour or a clip
        // Running out of the screen (unless its screen is itself moved partly off) or out of a clipping view that
        // does not scroll, as a text may not.
        const Rect whole = picture->wholeInk, fixed = node.fixedClip;
        auto outside = [&](Rect bounds, bool vertically) {
            return whole.minX() < bounds.minX() - kTolerance || whole.maxX() > bounds.maxX() + kTolerance ||
                   (vertically &&
                    (whole.minY() < bounds.minY() - kTolerance || whole.maxY() > bounds.maxY() + kTolerance));
        };
        // A screen's ground (a picture across the screen, half its height or more) may be cut to fill it.
        if (whole.width() >= rootRect_.width() - 0.5 && whole.height() >= rootRect_.height() / 2) return;
        if (owningScreenInside(index) && outside(rootRect_, !node.inScrollView)) {
            add(Rule::PictureCut, node, node.view->displayedText(),
                "runs out of the screen: the picture's " + sizeText(whole.size) + " at " + whole.description());
            return;
        }
        if (!fixed.isNull() && fixed != rootRect_ && outside(fixed, true)) {
            add(Rule::PictureCut, node, node.view->displayedText(),
                "clipped: the picture's " + sizeText(whole.size) + " at " + whole.description() + " shown in " +
                    fixed.description());
            return;
        }
        const Rect shown = uncovered(index, ink, true, true);
        if (shown.isNull()) return;  // not seen at all
        const double hiddenWidth = ink.width() - shown.width(), hiddenHeight = ink.height() - shown.height();
        if (hiddenWidth <= kTolerance && hiddenHeight <= kTolerance) return;
        // What lies over it, for the finding: the outermost views (not those inside one already named).
        std::string over;
        std::vector<int> named;
        for (const Cover& cover : covers_) {
            if (!liesOver(cover, index, true, true) || !cover.rect.intersects(ink)) continue;
            if (std::any_of(named.begin(), named.end(), [&](int n) { return isAncestor(nodes_, n, cover.node); }))
                continue;
            named.push_back(cover.node);
            over += (over.empty() ? "" : ", ") + nodes_[cover.node].view->className() + " " + cover.rect.description();
        }
        add(Rule::PictureCut, node, node.view->displayedText(),
            format("%.0f x %.0f pt", hiddenWidth > kTolerance ? hiddenWidth : ink.width(),
                   hiddenHeight > kTolerance ? hiddenHeight : ink.height()) +
                " of the picture's " + sizeText(ink.size) + " hidden under " + over);
    }

    // Rule 7: drawn at the picture's own aspect ratio. A resizable picture keeps its caps and stretches its
    // middle, and one of fewer than four pixels across a side or of one colour throughout is a line or a fill:
    // they are meant to stretch.
    void checkAspect(int index, const ImagePlacement& placed, Rect drawn) {
        const Image& image = *placed.image;
        if (image.capInsets() != EdgeInsets{} || image.pixelWidth() < 4 || image.pixelHeight() < 4 || isUniform(image))
            return;
        if (drawn.width() <= 0 || drawn.height() <= 0) return;
        const Rect shown = clipsOf(index, drawn);
        if (shown.isNull() || uncovered(index, shown).isNull()) return;
        const Size own = image.size();
        const double ratio = (drawn.width() / drawn.height()) / (own.width / own.height);
        if (std::fabs(ratio - 1) <= DrawnScreenCheck::kMaximumDistortion) return;
        const std::string how =
            ratio > 1 ? format("%.0f %% wider", (ratio - 1) * 100) : format("%.0f %% taller", (1 / ratio - 1) * 100);
        add(Rule::Distorted, nodes_[index], nodes_[index].view->displayedText(),
            "a picture of " + sizeText(own) + " drawn at " + sizeText(drawn.size) + ", " + how + " than its own");
    }

    static std::string sizeText(Size size) { return format("%.0f x %.0f pt", size.width, size.height); }

    // What rule 6 holds to a contrast: an image view's picture (not a bar's or a button's background image, not
    // resizable) that is a control's image or no larger than an icon, unless its screen shows it as decoration.
    bool carriesMeaning(int index, const ImagePlacement& placed, Rect drawn) const {
        const Node& node = nodes_[index];
        if (placed.background || !dynamic_cast<ImageView*>(node.view) || placed.image->capInsets() != EdgeInsets{})
            return false;
        if (DrawnScreenCheck::decorationMarked(*node.view)) return false;
        const double shorter = std::min(drawn.width(), drawn.height()),
                     longer = std::max(drawn.width(), drawn.height());
        if (shorter < DrawnScreenCheck::kMinimumIconSize) return false;
        bool inControl = false;
        for (int p = node.parent; p >= 0 && !inControl; p = nodes_[p].parent)
            inControl = dynamic_cast<Control*>(nodes_[p].view);
        return inControl || longer <= DrawnScreenCheck::kMaximumIconSize;
    }

    // Rule 6: the picture's colours against what lies behind it. Its ink is where the image itself is opaque;
    // what lies behind is read where it is clear and in a ring two points wide around it. The colour of the ink
    // that stands out most (of those that make up a twentieth of it or more) must reach kMinimumContrast.
    void checkPictureContrast(int index, const Image& image, Rect drawn) {
        const Node& node = nodes_[index];
        if (inDisabledControl(nodes_, index)) return;
        const Rect visible = clipsOf(index, drawn);
        if (visible.isNull()) return;
        const Rect shown = uncovered(index, visible);
        // A picture mostly under a view drawn over it cannot be seen whatever its colours.
        if (shown.isNull() || shown.width() * shown.height() < 0.5 * visible.width() * visible.height()) return;
        const int pw = image.pixelWidth(), ph = image.pixelHeight();
        const double scale = pixels_.scale();
        ColorHistogram ink, behind;
        forEachUncoveredPixelAt(index, clipsOf(index, drawn.insetBy(-2, -2)), [&](int x, int y, const Color& c) {
            const double px = (x + 0.5) / scale, py = (y + 0.5) / scale;
            if (!drawn.contains(Point{px, py})) {
                behind.add(c);
                return;
            }
            const int ix = std::clamp(static_cast<int>((px - drawn.minX()) / drawn.width() * pw), 0, pw - 1);
            const int iy = std::clamp(static_cast<int>((py - drawn.minY()) / drawn.height() * ph), 0, ph - 1);
            const double alpha = image.pixelAt(ix, iy).alpha;
            if (alpha >= 0.6) ink.add(c);
            else if (alpha <= 0.05)
                behind.add(c);
        });
        auto back = behind.mostCommon();
        if (!back || behind.total() < 8 || ink.total() < 4) return;
        const double least = std::max(4.0, 0.05 * ink.total());
        double best = 0;
        Color bestInk = back->first;
        for (const auto& [color, share] : ink.common(least)) {
            const double ratio = DrawnScreenCheck::contrastRatio(color, back->first);
            if (ratio > best) best = ratio, bestInk = color;
        }
        if (best == 0 || best >= DrawnScreenCheck::kMinimumContrast || designedPair(bestInk, back->first)) return;
        add(Rule::PictureContrast, node, node.view->displayedText(),
            format("%.1f:1", best) + " (picture of " + sizeText(image.size()) + " in " + hex(bestInk) + " on " +
                hex(back->first) + "), needs " + format("%.0f:1", DrawnScreenCheck::kMinimumContrast));
    }

    // Rule 8: a row that asks for an accessory of a kind (a disclosure indicator, a check mark, a detail button)
    // and gives no view of its own for it has it drawn in the room it keeps for it at its right: pixels there
    // that differ from the row's own colour.
    void checkAccessories() {
        for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
            auto* cell = dynamic_cast<TableViewCell*>(nodes_[i].view);
            if (!cell || nodes_[i].visible.isNull() || cell->accessoryType() == TableViewCellAccessoryType::None)
                continue;
            if (cell->accessoryView() || cell->isEditing() || cell->showingDeleteConfirmation()) continue;
            const Node& node = nodes_[i];
            const Rect content = cell->contentView()->frame();
            const Rect room = Rect::make(node.frame.minX() + content.maxX(), node.frame.minY(),
                                         node.frame.width() - content.maxX(), node.frame.height());
            if (room.width() < 1) continue;
            const Rect visible = clipsOf(i, room).intersection(node.visible);
            if (visible.isNull()) continue;
            const Rect shown = uncovered(i, visible);
            if (shown.isNull() || shown.width() * shown.height() < 0.5 * room.width() * room.height()) continue;
            ColorHistogram colours;
            forEachUncoveredPixel(i, shown, [&](const Color& c) { colours.add(c); });
            auto ground = colours.mostCommon();
            if (!ground) continue;
            int differing = 0;
            forEachUncoveredPixel(i, shown, [&](const Color& c) { differing += distance(c, ground->first) > 0.15; });
            // An indicator's stroke covers some ten square points; four is a speck.
            const double scale = pixels_.scale();
            if (differing >= 4 * scale * scale) continue;
            add(Rule::AccessoryMissing, node, cell->displayedText(),
                std::string(accessoryName(cell->accessoryType())) + " asked for, nothing drawn in " +
                    room.description() + " (" + std::to_string(differing) + " pixels differ from " +
                    hex(ground->first) + ")");
        }
    }

    static const char* accessoryName(TableViewCellAccessoryType type) {
        switch (type) {
            case TableViewCellAccessoryType::DisclosureIndicator: return "a disclosure indicator";
            case TableViewCellAccessoryType::DetailDisclosureButton: return "a detail disclosure button";
            case TableViewCellAccessoryType::Checkmark: return "a check mark";
            case TableViewCellAccessoryType::None: break;
        }
        return "an accessory";
    }

    Pixels pixels_;
    const DrawnScreenCheck::Options& options_;
    std::vector<Node> nodes_;
    std::vector<std::optional<DrawnPicture>> pictures_;  // by node
    Rect rootRect_;
    std::vector<Cover> covers_;
    std::vector<Text> texts_;
    std::vector<Finding> findings_;
};

}  // namespace

std::vector<DrawnScreenFinding> checkRules(View& root, const Image& picture, const DrawnScreenCheck::Options& options) {
    return Checker(root, picture, options).run();
}

}  // namespace platform::drawncheck
