#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class Image;
class View;

// One fault of a drawn screen: the rule it breaks, the view (its class, its text and its frame in the checked
// tree's coordinates) and what was measured.
struct DrawnScreenFinding {
    enum class Rule {
        Contrast,      // a text does not stand out from what is drawn behind it (or is not drawn at all)
        CutShort,      // a text is shortened or clipped, or runs out of its view or the screen
        Overlap,       // two texts on each other, or a text on an icon
        UnderBar,      // content under the navigation bar or the status strip
        ShowsThrough,  // another screen shows around the screen on top
        Invisible,     // a control whose pixels do not differ from what lies around it
    };
    Rule rule;
    std::string viewClass;
    std::string text;  // the view's text, or "" for views without one
    Rect frame;
    std::string measured;

    static const char* ruleName(Rule rule);
    // One line: "contrast: Label \"Back\" {{8, 27}, {40, 30}}: 1.6:1 (text #666666 on #5a2d82), needs 3:1".
    std::string description() const;
};

// Reads a drawn screen the way a person's eye would, from the view tree and the pixels it was drawn into
// together, and answers what cannot be seen or read:
//  1. every visible text (labels, button and bar titles, field texts and placeholders, text views) stands out
//     from the pixels around its glyphs: a contrast of at least kMinimumContrast (relative luminance) between
//     the text's colour and the most common colour near its glyphs that is not the text's, and its glyphs are
//     drawn at all;
//  2. no visible text is shortened or clipped where its view is too small for it (measured with the same text
//     layout that draws it), none runs out of the screen or out of a clipping view that does not scroll;
//  3. no two visible texts' glyphs lie on each other, and no text lies partly on a picture (an image view; a
//     text wholly inside a picture has it as its background, which rule 1 reads);
//  4. no text, control, picture or web page (from its top down, while it rests at its top) of the screen lies
//     under a navigation bar or in the status strip (unless a scroll view was scrolled to put it there), and,
//     when the screen on top is named, no view of another screen is drawn outside it;
//  5. every visible control (buttons, segmented controls, switches, fields) has pixels that differ from those
//     around it.
// Visible: not hidden, alpha above 0.01 up the chain, inside the tree's bounds and every clipping ancestor, and
// not wholly covered by an opaque view drawn later. Views that draw their own texts (drawRect) and web pages are
// read as pixels only (rules 4 and 5 and the covering), not as texts: a page's <title> is not drawn on it.
//
// `picture` is the root view drawn by Renderer::imageOfView (any scale).
class DrawnScreenCheck {
public:
    static constexpr double kMinimumContrast = 3.0;
    static constexpr double kStatusStripHeight = 20;

    struct Options {
        // The view of the screen on top that should fill the root (a navigation controller's view, a presented
        // screen's); nothing drawn of another screen may show outside it. None: not checked (a menu or a pop-over
        // shows the screen beside or behind it on purpose).
        std::shared_ptr<View> screen;
        // Text and background colours that the screens' design fixes together although they fall short of
        // kMinimumContrast: a text of `text` on `background` is not reported (the caller keeps the list, with
        // where each pair comes from).
        struct ColourPair {
            Color text;
            Color background;
        };
        std::vector<ColourPair> designedColours;
    };

    static std::vector<DrawnScreenFinding> check(View& root, const Image& picture, const Options& options);
    static std::vector<DrawnScreenFinding> check(View& root, const Image& picture) { return check(root, picture, {}); }

    // A screen that shortens a text on purpose (a list that shows the first lines of long texts) says so for
    // that label; its text is then not reported as cut short. Held weakly.
    static void allowTruncation(const std::shared_ptr<View>& label);
    static bool truncationAllowed(const View& view);
    // A screen that lays a text over another text or a picture on purpose (a badge on an icon's corner) says so
    // for that label; it is then not reported as overlapping. Held weakly.
    static void allowOverlap(const std::shared_ptr<View>& label);
    static bool overlapAllowed(const View& view);

    // WCAG relative luminance of an opaque colour, and the contrast ratio of two colours (1 to 21).
    static double relativeLuminance(const Color& color);
    static double contrastRatio(const Color& a, const Color& b);
};

}  // namespace platform
