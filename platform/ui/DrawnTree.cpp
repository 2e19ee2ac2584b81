/*
 * Flattens a laid-out view tree into an array of nodes, then works out what a node's view draws. A
 * depth-first walk carries origin, clips, opacity and scroll state down from parent to child and
 * appends a node for each view that is neither hidden nor faded out. Nodes refer to each other by
 * index, so the array must keep its order and stay whole while parent and end are in use. The
 * picture and text readers take one such node and turn the placements its view reports into root
 * coordinates, measuring the text again to tell whether it was cut short.
 */
#include "platform/ui/DrawnTree.h"

#include <functional>

#include "platform/graphics/Image.h"
#include "platform/graphics/Placement.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/DrawnScreenPixels.h"

namespace platform::drawncheck {

namespace {

// Counts the lead bytes of UTF-8 and skips continuation bytes. A four-byte character (lead 0xF0 or
// above) counts as two, a surrogate pair: one ASCII letter, one two-byte letter and one emoji give
// 1 + 1 + 2 = 4. colorsOf compares this with the range lengths, so both must be in the same unit.
size_t utf16Units(const std::string& text) {
    size_t units = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    return units;
}

// The colours of a placed text: those of its coloured ranges, and its own where they leave characters.
std::vector<Color> colorsOf(const TextPlacement& placed) {
    std::vector<Color> colors;
    size_t covered = 0;
    for (const auto& range : placed.ranges) {
        colors.push_back(range.color);
        covered += range.length;
    }
    // "Hello" with one range of length 2 has 2 of 5 units covered, so the text's own colour is
    // added. Empty text without ranges gives no colours.
    if (covered < utf16Units(placed.text)) colors.push_back(placed.color);
    return colors;
}

// What a label's placed text needs and is not given: the lines kept hold less than the text (or, on one line,
// the text is wider than the label).
std::string labelCutShort(const Label& label, const TextPlacement& placed) {
    const double width = placed.rect.width(), height = label.bounds().height();
    const std::string& text = placed.text;
    const Font& font = placed.font;
    const LineBreakMode mode = placed.mode;
    const int kept = placed.linesKept();
    const bool truncating = mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateTail ||
                            mode == LineBreakMode::TruncateMiddle;
    const bool oneLine = kept == 1 && (mode == LineBreakMode::Clip || truncating);
    const TextLayout natural(text, font);
    if (width <= 0) return format("needs %.0f pt of width, the view has none", natural.size().width);
    if (oneLine || kept == 1) {
        // Half a point of slack absorbs rounding: 100.4 pt in a width of 100 passes, 100.6 is
        // reported.
        if (natural.size().width > width + 0.5)
            return format("needs %.0f pt on one line, has %.0f", natural.size().width, width);
        if (natural.lineCount() > 1) return format("needs %.0f lines, shows %.0f", natural.lineCount(), 1);
    } else {
        // Lays the text out again at the label's width to count the lines it wants. Truncating and
        // clipping modes are measured as word wrap, since their own layout would hide the lines
        // that are lost.
        TextLayout whole(text, font, width, 0,
                         mode == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap,
                         placed.alignment);
        if (whole.lineCount() > kept) return format("needs %.0f lines, shows %.0f", whole.lineCount(), kept);
    }
    // Height matters just for a clipping label, as another one still draws past its bounds. Text
    // starting at 4 and 20 high ends at 24, which is reported for a height of 22 (limit 23).
    const TextLayout shown(text, font, width, kept, mode, placed.alignment);
    if (label.clipsToBounds() && placed.rect.minY() + shown.size().height > height + 1)
        return format("needs %.0f pt of height, has %.0f", placed.rect.minY() + shown.size().height, height);
    return {};
}

// A field's text when it runs past its text rectangle (a field being edited scrolls its text; a secure one shows
// bullets).
std::string fieldCutShort(const TextField& field, const TextPlacement& placed) {
    // Without a clip there is no rectangle to measure against; this return also guards the
    // dereferences of placed.clip below.
    if (field.isEditing() || field.isSecureTextEntry() || !placed.clip) return {};
    const double width =
        TextLayout(placed.text, placed.font, placed.clip->width(), 1, LineBreakMode::Clip, placed.alignment)
            .size()
            .width;
    return width > placed.clip->width() + 0.5 ? format("needs %.0f pt, has %.0f", width, placed.clip->width())
                                              : std::string();
}

}  // namespace

std::vector<Node> drawnTree(View& root) {
    std::vector<Node> nodes;
    const Rect rootRect = Rect::make(0, 0, root.bounds().width(), root.bounds().height());
    std::function<void(View&, int, Point, Rect, Rect, double, bool, bool, bool)> visit =
        [&](View& view, int parent, Point origin, Rect clip, Rect fixedClip, double alpha, bool scrolled, bool inScroll,
            bool inBar) {
            // Opacity multiplies down the chain: 0.1 inside 0.05 gives 0.005, under the limit.
            // Returning here drops the whole subtree, so its views get no node.
            alpha *= view.alpha();
            if (view.isHidden() || alpha <= 0.01) return;
            Node node;
            node.view = &view;
            node.parent = parent;
            // The root sits at zero whatever its own frame says, which makes its top-left corner
            // the origin of every other rectangle.
            node.frame = parent < 0 ? rootRect : view.frame().offsetBy(origin.x, origin.y);
            node.visible = node.frame.intersection(clip);
            if (node.visible.isNull()) node.visible = Rect::null();
            node.fixedClip = fixedClip;
            node.alpha = alpha;
            node.scrolled = scrolled;
            node.inScrollView = inScroll;
            node.inBar = inBar || dynamic_cast<NavigationBar*>(&view) != nullptr;
            // The node is reached by index from here on, because the recursive calls push into the
            // same vector and may move its storage.
            const int index = static_cast<int>(nodes.size());
            nodes.push_back(node);
            Rect childClip = clip, childFixed = fixedClip;
            bool childScrolled = scrolled, childInScroll = inScroll;
            auto* scroll = dynamic_cast<ScrollView*>(&view);
            // A view's clipping narrows what its children get, not its own visible part. A scroll
            // view leaves the fixed clip alone, since content outside it can be scrolled into
            // view.
            if (view.clipsToBounds()) {
                childClip = clip.intersection(node.frame);
                if (!scroll) childFixed = fixedClip.intersection(node.frame);
            }
            if (scroll) {
                childInScroll = true;
                const auto offset = scroll->contentOffset();
                const auto inset = scroll->contentInset();
                // Rest is the negated inset: with a top inset of 20 the offset rests at -20, and
                // above -19 counts as scrolled. Once set, the flag holds for the whole subtree.
                childScrolled = childScrolled || offset.y > -inset.top + 1 || offset.x > -inset.left + 1;
            }
            // Subtracting the bounds' origin applies scrolling: a frame top of 100 with bounds
            // starting at 30 puts a child at y 50 on 120.
            const Point childOrigin{node.frame.minX() - view.bounds().minX(), node.frame.minY() - view.bounds().minY()};
            auto subviews = view.subviews();
            for (auto& sub : subviews)
                visit(*sub, index, childOrigin, childClip, childFixed, alpha, childScrolled, childInScroll,
                      nodes[index].inBar);
            // Known only after the children are in. For a root holding A (with child B) and then
            // C, the ends are 4, 3, 3 and 4, which is what isAncestor tests against.
            nodes[index].end = static_cast<int>(nodes.size());
        };
    visit(root, -1, Point{0, 0}, rootRect, rootRect, 1, false, false, false);
    return nodes;
}

// Scales by frame size over bounds size: bounds 100 wide in a frame 200 wide at x 10 turn local x
// 5, width 20 into x 20, width 40. An empty side uses scale 1 to avoid dividing by zero.
Rect inRoot(const Node& node, Rect local) {
    const Size bounds = node.view->bounds().size;
    const double sx = bounds.width > 0 ? node.frame.width() / bounds.width : 1;
    const double sy = bounds.height > 0 ? node.frame.height() / bounds.height : 1;
    return Rect::make(node.frame.minX() + local.minX() * sx, node.frame.minY() + local.minY() * sy, local.width() * sx,
                      local.height() * sy);
}

std::optional<DrawnPicture> pictureOf(const Node& node) {
    if (!dynamic_cast<ImageView*>(node.view)) return std::nullopt;
    // The first placement that has an image and is not a background decides the result; later ones
    // are not tried, even when it yields nothing.
    for (const ImagePlacement& placed : node.view->imagePlacements()) {
        if (placed.background || !placed.image) continue;
        Rect drawn = inRoot(node, placed.rect);
        if (node.view->clipsToBounds()) drawn = drawn.intersection(node.frame);
        if (drawn.isNull()) return std::nullopt;
        auto fraction = opaqueFraction(*placed.image);
        if (!fraction) return std::nullopt;
        DrawnPicture picture;
        picture.image = placed.image;
        picture.drawn = drawn;
        // A stretched image's caps keep their size: the fraction is only a good guess, so the whole drawn
        // rectangle stands for a resizable one.
        picture.ink = placed.image->capInsets() == EdgeInsets{}
                          ? Rect::make(drawn.minX() + fraction->minX() * drawn.width(),
                                       drawn.minY() + fraction->minY() * drawn.height(),
                                       fraction->width() * drawn.width(), fraction->height() * drawn.height())
                          : drawn;
        // Must be copied before the next line cuts the ink to the visible part. A picture clipped
        // away entirely is still returned, with its whole ink intact.
        picture.wholeInk = picture.ink;
        picture.ink = picture.ink.intersection(node.visible);
        picture.opaque = isOpaque(*placed.image);
        return picture;
    }
    return std::nullopt;
}

std::optional<DrawnText> textOf(const Node& node) {
    auto placements = node.view->textPlacements();
    if (placements.empty()) return std::nullopt;
    // Only the first placement is read. The result's node index stays -1 here, so a caller that
    // needs it has to fill it in.
    const TextPlacement& placed = placements.front();
    DrawnText drawn;
    drawn.text = placed.text;
    const Rect ink = placed.inkRect();
    // A null box is kept null instead of being shifted. The box is not cut to the node's visible
    // part, so it can reach outside what shows.
    drawn.ink = ink.isNull() ? Rect::null() : ink.offsetBy(node.frame.minX(), node.frame.minY());
    drawn.colors = colorsOf(placed);
    drawn.pointSize = placed.font.pointSize;
    if (auto* label = dynamic_cast<Label*>(node.view)) drawn.cutShort = labelCutShort(*label, placed);
    else if (auto* field = dynamic_cast<TextField*>(node.view))
        drawn.cutShort = fieldCutShort(*field, placed);
    return drawn;
}

// Climbs the parent links from the node itself up to the root, whose parent of -1 ends the loop,
// so a label inside a disabled control counts as well.
bool inDisabledControl(const std::vector<Node>& nodes, int index) {
    for (int i = index; i >= 0; i = nodes[i].parent)
        if (auto* control = dynamic_cast<Control*>(nodes[i].view); control && !control->isEnabled()) return true;
    return false;
}

}  // namespace platform::drawncheck
