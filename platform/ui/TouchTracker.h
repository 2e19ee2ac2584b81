#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Responder.h"

namespace platform {

class ScrollView;
class View;
class Window;

// One finger on a window, from touch-down to lift, fed one step at a time (the test driver feeds a whole
// gesture at once, a desktop window its mouse as it moves). The touch goes to the hit-tested view; the
// gesture recognisers of that view and the views around it see it too (a control that acts on touches, or a
// text input, keeps it from the recognisers around it); a move that no recogniser takes drags the nearest
// scroll view that moves along the drag's main direction (pages side by side take a drag across, a table in
// one of them a drag along it), else the nearest one that scrolls. That scroll view, when it can move the
// drag's way, takes the drag before the recognisers of the views around it (a screen's side-menu pan gets a
// drag across its pages only at their first or last page); recognisers of views inside it still come first
// (a row's reorder grip). When the finger lifts, the scroll view is told how fast it moved (a paging view
// goes on to the next page after a flick). A recognised move or a drag cancels the touch in its view instead
// of ending it. A touch that comes down on content still moving after a flick stops it there, and, when it
// does not go on to drag, is cancelled instead of ending (it selects nothing).
// While an alert is up or the application ignores interaction, no touch begins.
class TouchTracker {
public:
    // `slop`: moves that stay within this many points of the start are not moves (a mouse's jitter in a click).
    explicit TouchTracker(std::shared_ptr<Window> window, double slop = 0);

    // Answers whether the touch reached a view (then moved and ended may follow).
    bool began(Point windowPoint);
    void moved(Point windowPoint);
    void ended(Point windowPoint);
    // The touch is lost (the window lost the pointer): cancelled in its view, nothing recognised.
    void cancelled();

    bool isTracking() const { return view_ != nullptr; }
    std::shared_ptr<View> view() const { return view_; }

    // The finger's speed (points a second) over its last moves up to `now`; none when it stood still.
    Point velocity(double now) const;

private:
    static constexpr double kVelocityWindow = 0.1;  // seconds of moves that make the speed at the lift

    void finish(Point windowPoint, bool lost);
    void noteSample(Point windowPoint, double time);

    std::shared_ptr<Window> window_;
    double slop_;
    std::shared_ptr<View> view_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::shared_ptr<ScrollView> scroller_;
    bool searchedScroller_ = false;
    bool moving_ = false;
    bool recognizedMove_ = false;
    bool stoppedScrolling_ = false;  // the touch stopped a scroll view's deceleration as it came down
    Touch touch_;
    Point start_;
    Point previous_;
    std::vector<std::pair<double, Point>> samples_;  // (clock time, window point) of the recent moves
};

}  // namespace platform
