#pragma once
// The drawn-screen check's view of the tree: each view as it is drawn (where, how much of it shows, what fades
// it), the picture an image view draws and the text a view draws, where the view itself places them. Internal to
// the check (DrawnScreenCheck.cpp and the files beside it).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class Image;
class View;

namespace drawncheck {

// A view as it is drawn: its rectangle in the root's coordinates, the part of it that shows, and what fades it.
struct Node {
    View* view = nullptr;
    int parent = -1;
    int end = 0;            // one past the last node of its subtree (nodes are in drawing order)
    Rect frame;             // in the root's coordinates
    Rect visible;           // the frame inside the root and every clipping ancestor (null when none of it shows)
    Rect fixedClip;         // the part inside the root and the clipping ancestors that do not scroll
    double alpha = 1;       // up the chain
    bool scrolled = false;  // inside a scroll view that was scrolled away from its rest
    bool inScrollView = false;
    bool inBar = false;  // part of a navigation bar
};

// The visible views under `root` (not hidden, not faded away), in drawing order.
std::vector<Node> drawnTree(View& root);
// Whether node `node` lies in the subtree of node `ancestor`.
inline bool isAncestor(const std::vector<Node>& nodes, int ancestor, int node) {
    return ancestor < node && node < nodes[ancestor].end;
}

// A rectangle of a view's drawing coordinates in the root's: the tree is read without transforms, so a turned or
// scaled view's drawing is taken as stretched over its frame.
Rect inRoot(const Node& node, Rect local);

// The rectangle (root coordinates) that an image view's picture covers, and its non-transparent part.
struct DrawnPicture {
    std::shared_ptr<Image> image;
    Rect drawn;
    Rect ink;       // inside what clips it
    Rect wholeInk;  // as placed, before the clipping ancestors and the root cut it (its own clip applied)
    bool opaque = false;
};
// An image view's picture where the view places it (View::imagePlacements, which the renderer draws).
std::optional<DrawnPicture> pictureOf(const Node& node);

// A text as drawn: its colours, the box of its glyphs (root coordinates), and whether it is cut short.
struct DrawnText {
    int node = -1;
    std::string text;
    std::vector<Color> colors;  // the colours its characters are drawn in
    Rect ink;                   // the glyphs' box (inside what the view clips its text to)
    double pointSize = 0;       // the size its font is drawn at (after any shrinking to fit)
    std::string cutShort;       // what was measured, when cut short
};

// The text a view draws where it places it (View::textPlacements, which the renderer draws): a label's, a field's
// (its text, else its placeholder), a text view's (never cut short: it scrolls).
std::optional<DrawnText> textOf(const Node& node);

// Disabled controls are dimmed on purpose; their titles are not held to the contrast of active ones.
bool inDisabledControl(const std::vector<Node>& nodes, int index);

}  // namespace drawncheck
}  // namespace platform
