#pragma once
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class Layer;
class View;

// The platform's timing curves (cubic Bézier from (0,0) to (1,1)).
enum class TimingCurve { EaseInOut, EaseIn, EaseOut, Linear };

// What a picture shows of a view while it animates: the model values (what the view answers) with the part of
// each running animation that is still to go added on top.
struct PresentationValues {
    Point center;
    Rect bounds;
    AffineTransform transform;
    double alpha = 1;
    std::optional<Color> backgroundColor;
};

// Animations in real time, for a window that a person watches. The model stays as the headless toolkit keeps
// it (an animation block sets its final values at once, completions run after the duration on the clock), so
// the application, hit testing and the tests see the same tree with or without it. While enabled, each change
// of a view's centre, bounds, transform, alpha or background colour inside an animation block, and each moving
// change the widgets make with a duration, is kept as an additive animation: the difference between the old and
// the new value, fading out along the block's timing curve. The renderer draws the presentation values; layer
// key-frame animations ("transform", "opacity", "transform.rotation.z") show their interpolated values too.
//
// Off unless a window is shown: headless runs and tests draw the model, and their pictures do not depend on
// time. Main thread only; a shared instance (reset between tests).
class PresentationAnimator {
public:
    static std::shared_ptr<PresentationAnimator> shared();

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // Whether any animation still runs (a window keeps drawing frames while it does).
    bool isAnimating();
    // The values to draw `view` with at the clock's current time.
    PresentationValues valuesOf(const View& view);
    // The curve's progress at `t` in [0, 1].
    static double curveProgress(TimingCurve curve, double t);
    static TimingCurve curveOfOptions(unsigned animationOptions);

    // An animated change made outside a block: `view` moved from `from` to its current values.
    void animateFrom(const View& view, const PresentationValues& from, double duration, TimingCurve curve,
                     double delay = 0);
    // A view that the model keeps where it is until a move away ends (a dismissed screen, taken out of the tree
    // then): drawn moving from its model values to `to` along `curve`, and at `to` after the end for as long as it
    // stays in its superview, so that no frame shows it back in place before it goes.
    void animateAway(const View& view, const PresentationValues& to, double duration, TimingCurve curve);
    // A view just taken out of `container` that moves away on screen (the old top of a navigation stack): a shown
    // window keeps drawing it with the container's subviews, just beneath the subview `beneath` (none: above them
    // all), from the values `from` to `to` (in the container's bounds) along `curve`, until the move ends. The
    // model has it gone at once.
    void animateDeparture(const View& container, std::shared_ptr<View> leaving, const View* beneath,
                          const PresentationValues& from, const PresentationValues& to, double duration,
                          TimingCurve curve);
    struct Departure {
        std::shared_ptr<View> view;
        const View* beneath = nullptr;  // the subview it is drawn beneath; none: above them all
        PresentationValues values;      // at the clock's current time
    };
    // The departing views of `container` at the clock's current time.
    std::vector<Departure> departuresOf(const View& container);

    // What a view draws changes with the clock until `endTime` (clock seconds): a layer animation, or a view
    // whose drawRect reads the clock (a progress arc moving, a turning ring, which say so each time they are
    // drawn). A shown window keeps drawing frames until then.
    void noteDrawingChangesUntil(double endTime);
    // What a view draws changes once at `time` (clock seconds) with nothing else changing (a text cursor's
    // blink): a shown window draws a frame then, and none in between. The earliest time noted since the last
    // clearNextDrawingChange (a window clears it before it draws, and the views note their next change again).
    void noteDrawingChangesAt(double time);
    double nextDrawingChange() const { return nextDrawingChange_; }
    void clearNextDrawingChange();

    // Animation blocks (View::animate): changes between begin and end are collected.
    void beginBlock(double duration, double delay, TimingCurve curve);
    void endBlock();
    // Called by a view before one of its animatable properties changes.
    static void willChange(const View& view);
    // Counts the view changes that can change a picture (geometry, alpha, background colour, the tree, layout
    // requests, and every property a view draws: View::setNeedsDisplay): a shown window draws after work only
    // when it moved.
    static unsigned long long changeCount() { return changes_; }
    static void noteChange() { ++changes_; }
    static PresentationValues modelValues(const View& view);

    ~PresentationAnimator();

private:
    struct Animation {
        PresentationValues delta;  // old - new, per component
        bool hasColor = false;
        double begin = 0;
        double duration = 0;
        TimingCurve curve = TimingCurve::EaseInOut;
        bool away = false;  // animateAway: `delta` is model - `to`, reached along the curve and kept
    };
    struct Entry {
        std::weak_ptr<const View> view;
        std::vector<Animation> animations;
    };
    struct Block {
        double duration, delay;
        TimingCurve curve;
        std::vector<std::pair<std::weak_ptr<const View>, PresentationValues>> before;
        std::vector<const View*> seen;
    };

    void recordChange(const View& view);
    void add(const View& view, const PresentationValues& from, const PresentationValues& to, double begin,
             double duration, TimingCurve curve, bool away = false);
    void applyLayerAnimations(const Layer& layer, PresentationValues& values, double now) const;

    struct Leaving {
        std::weak_ptr<const View> container;
        std::shared_ptr<View> view;
        PresentationValues from, to;
        double begin = 0, duration = 0;
        TimingCurve curve = TimingCurve::EaseInOut;
        std::weak_ptr<const View> beneath;
    };

    bool enabled_ = false;
    std::map<const View*, Entry> entries_;
    std::vector<Leaving> leaving_;
    std::vector<Block> blocks_;
    double busyUntil_ = 0;
    double nextDrawingChange_ = std::numeric_limits<double>::infinity();
    static inline PresentationAnimator* capturing_ = nullptr;  // the animator whose block is open, if any
    static inline unsigned long long changes_ = 0;
};

}  // namespace platform
