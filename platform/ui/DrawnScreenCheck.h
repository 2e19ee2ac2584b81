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
        Contrast,          // a text does not stand out from what is drawn behind it (or is not drawn at all)
        CutShort,          // a text is shortened or clipped, or runs out of its view or the screen
        Overlap,           // two texts on each other, a text on an icon or under a page control's dots
        UnderBar,          // content under the navigation bar or the status strip
        ShowsThrough,      // another screen shows around the screen on top
        Invisible,         // a control whose pixels do not differ from what lies around it
        PictureContrast,   // a picture that carries meaning does not stand out from what is drawn behind it
        Distorted,         // a picture drawn at another aspect ratio than its own
        AccessoryMissing,  // a row's accessory (a disclosure indicator, a check mark) asked for and not drawn
        PictureCut,        // a picture partly hidden under a view drawn over it, or cut by the screen or a clip
        TooSmall,          // a text drawn smaller than a person reads (shrunk to fit, or set so)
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
//     layout that draws it), none runs out of the screen or out of a clipping view that does not scroll, and
//     none runs off its ground: the nearest view under it that fills its frame with an opaque colour (a toast's
//     bar, a row, a button; not the root) holds all of its glyphs;
//  3. no two visible texts' glyphs lie on each other, no text lies partly on a picture (an image view; a
//     text wholly inside a picture has it as its background, which rule 1 reads), none lies on a web page's
//     part that shows or under it (its words are pixels to the check), and none lies under the marks a view draws
//     itself (View::markPlacements: a page control's dots);
//  4. no text, control, picture or web page (from its top down, while it rests at its top) of the screen lies
//     under a navigation bar (unless a scroll view was scrolled to put it there) or in the status strip (scrolled
//     there too, unless something opaque covers the strip: a bar's background run on up, a backdrop), and, when
//     the screen on top is named, no view of another screen is drawn outside it;
//  5. every visible control (buttons, segmented controls, switches, fields) wholly in sight has pixels that differ
//     from those around it (one partly out of sight, slid off the screen or scrolled partly away, is not judged
//     by the part left);
//  6. every visible picture that carries meaning stands out from what lies behind it: the colour of its ink
//     (where the image itself is opaque; of its colours, each of a twentieth of its ink or more, the one that
//     stands out most) has a contrast of kMinimumContrast with the most common colour behind it (where the image
//     is clear, and a ring two points wide around it). A picture carries meaning when an image view draws it
//     (a bar's and a button's background images are backgrounds), it is not resizable (a stretched panel or
//     bubble is a background), at least kMinimumIconSize on its shorter side, and it is either inside a
//     control (a button's image: an arrow, a check box, a menu button) or no larger than kMaximumIconSize on its
//     longer side (an icon, an arrow, an indicator); larger pictures (photos, banners, backgrounds, header
//     grounds) do not, nor one its screen marks as decoration (markDecoration). The designed colour pairs
//     (Options::designedColours) hold for a picture's ink as for a text;
//  7. no visible picture (an image view's, a button's or a bar's background image) is drawn at an aspect ratio
//     more than kMaximumDistortion away from its own, unless it is resizable or less than four pixels across a
//     side (a line or a fill, meant to stretch);
//  8. every visible table row that asks for an accessory of a kind (TableViewCell::setAccessoryType) without a
//     view of its own for it has pixels in the room at its right that it keeps for it that differ from the
//     row's own colour there: the accessory is drawn;
//  9. no picture of an image view (not stretched, not of one colour, not a screen's ground, not marked as
//     decoration, not scrolled away from its rest) is partly hidden under an opaque view drawn over it that is not a
//     bar or a panel floating over the screen (markFloating: a pop-over's bubble, which lies over the screen's rows
//     on purpose and goes when touched beside it) (another screen beside its own, a line or a panel across it), or
//     runs out of the screen (unless its screen is moved partly off) or out of a clipping view that does not
//     scroll: it is seen whole or not at all;
// 10. no visible text is drawn smaller than kMinimumTextSize (a label shrunk to fit a place too small for it).
// Visible: not hidden, alpha above 0.01 up the chain, inside the tree's bounds and every clipping ancestor, and
// not wholly covered by an opaque view drawn later. A dialog's dimming backdrop (a see-through dark fill over the
// whole tree: an alert's, a confirmation's, the wait overlay's) counts as opaque: what it dims is no content, only
// what the dialog's panel stands on. Views that draw their own texts (drawRect) and web pages are
// read as pixels only (rules 4 and 5 and the covering), not as texts: a page's <title> is not drawn on it.
// Where each text and picture is drawn comes from the view (View::textPlacements, View::imagePlacements), the
// same placements the renderer draws.
//
// `picture` is the root view drawn by Renderer::imageOfView (any scale).
class DrawnScreenCheck {
public:
    static constexpr double kMinimumContrast = 3.0;
    static constexpr double kStatusStripHeight = 20;
    // Rule 6's icons: at least this on the shorter side, at most this on the longer (points, as drawn).
    static constexpr double kMinimumIconSize = 4;
    static constexpr double kMaximumIconSize = 64;
    // Rule 7: how far a picture's drawn aspect ratio may differ from its own (a fraction).
    static constexpr double kMaximumDistortion = 0.05;
    // Rule 10: the smallest font size (points, as drawn) a text may have.
    static constexpr double kMinimumTextSize = 9;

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
    // that label; its text is then not reported as cut short (and is again, once `allowed` is false). Held weakly.
    static void allowTruncation(const std::shared_ptr<View>& label, bool allowed = true);
    static bool truncationAllowed(const View& view);
    // A screen that lays a text over another text or a picture on purpose (a badge on an icon's corner) says so
    // for that label; it is then not reported as overlapping. Held weakly.
    static void allowOverlap(const std::shared_ptr<View>& label);
    static bool overlapAllowed(const View& view);
    // A screen that shows a small picture only as decoration (it tells nothing that its texts do not) says so
    // for that image view; it is then not held to rule 6. Held weakly.
    static void markDecoration(const std::shared_ptr<View>& imageView);
    static bool decorationMarked(const View& view);
    // A panel that floats over the screen for a moment and is put away by a touch beside it (a pop-over's bubble)
    // says so; a picture of the screen partly under it is then not reported as cut (rule 9). Held weakly.
    static void markFloating(const std::shared_ptr<View>& panel);
    static bool floatingMarked(const View& view);

    // WCAG relative luminance of an opaque colour, and the contrast ratio of two colours (1 to 21).
    static double relativeLuminance(const Color& color);
    static double contrastRatio(const Color& a, const Color& b);
};

}  // namespace platform
