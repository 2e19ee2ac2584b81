/*
 * Works out how views look during an animation while their model values already stand at the end.
 * Changes between beginBlock and endBlock are stored as differences, and valuesOf adds the part
 * still to go onto the current model. Views that have left the tree take a second path:
 * animateDeparture keeps them alive and departuresOf gives their values to the former container.
 * Both paths share one clock and extend busyUntil_, after which isAnimating drops what has ended.
 * willChange must run before a property is altered, or the starting value is lost.
 */
#include "platform/ui/PresentationAnimator.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

double now() { return Clock::current()->now(); }

// The y of a cubic Bézier timing curve with control points (x1, y1), (x2, y2) at the x `t`.
double bezier(double x1, double y1, double x2, double y2, double t) {
    auto coordinate = [](double p1, double p2, double s) {
        const double u = 1 - s;
        // The curve runs from (0, 0) to (1, 1), so the first point's term vanishes and the last
        // one's is just s cubed.
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // Bisection on x (monotonic for control x in [0, 1]); 30 steps are far below a pixel.
    double low = 0, high = 1, s = t;
    // The curve gives x and y in terms of s, so s has to be found for the wanted x before y can be
    // read. For ease-in-out at 0.5, s is 0.5 and y is 0.5 too.
    for (int i = 0; i < 30; ++i) {
        s = (low + high) / 2;
        if (coordinate(x1, x2, s) < t) low = s;
        else
            high = s;
    }
    return coordinate(y1, y2, s);
}

PresentationValues difference(const PresentationValues& from, const PresentationValues& to, bool& hasColor) {
    PresentationValues d;
    // The difference is start minus end, so adding all of it to the end values gives back the
    // start.
    d.center = Point{from.center.x - to.center.x, from.center.y - to.center.y};
    d.bounds =
        Rect::make(from.bounds.origin.x - to.bounds.origin.x, from.bounds.origin.y - to.bounds.origin.y,
                   from.bounds.size.width - to.bounds.size.width, from.bounds.size.height - to.bounds.size.height);
    const AffineTransform& a = from.transform;
    const AffineTransform& b = to.transform;
    d.transform = AffineTransform{a.a - b.a, a.b - b.b, a.c - b.c, a.d - b.d, a.tx - b.tx, a.ty - b.ty};
    d.alpha = from.alpha - to.alpha;
    // The flag tells valuesOf whether to touch the colour at all; without it, a view with no
    // background would be given one.
    hasColor = from.backgroundColor != to.backgroundColor;
    if (hasColor) {
        // A colour that comes or goes fades from or to the other one made transparent.
        Color f = from.backgroundColor.value_or(
            to.backgroundColor ? Color{to.backgroundColor->red, to.backgroundColor->green, to.backgroundColor->blue, 0}
                               : Color::clear());
        Color t = to.backgroundColor.value_or(Color{f.red, f.green, f.blue, 0});
        d.backgroundColor = Color{f.red - t.red, f.green - t.green, f.blue - t.blue, f.alpha - t.alpha};
    }
    return d;
}

bool same(const PresentationValues& a, const PresentationValues& b) {
    const AffineTransform& s = a.transform;
    const AffineTransform& t = b.transform;
    // Exact comparison is intended: it only detects that nothing changed, and any real difference,
    // however small, is animated.
    return a.center.x == b.center.x && a.center.y == b.center.y && a.bounds.origin.x == b.bounds.origin.x &&
           a.bounds.origin.y == b.bounds.origin.y && a.bounds.size.width == b.bounds.size.width &&
           a.bounds.size.height == b.bounds.size.height && s.a == t.a && s.b == t.b && s.c == t.c && s.d == t.d &&
           s.tx == t.tx && s.ty == t.ty && a.alpha == b.alpha && a.backgroundColor == b.backgroundColor;
}

// Key-frame value at `progress` of the animation's duration (key times spread evenly when absent).
template <class T, class Mix>
T keyFrame(const std::vector<T>& values, const std::vector<double>& keyTimes, double progress, Mix mix) {
    // The list must not be empty, which the callers check. A single value holds for the whole
    // duration.
    if (values.size() == 1) return values.front();
    for (size_t i = 1; i < values.size(); ++i) {
        double t0 = i - 1 < keyTimes.size() ? keyTimes[i - 1] : double(i - 1) / double(values.size() - 1);
        double t1 = i < keyTimes.size() ? keyTimes[i] : double(i) / double(values.size() - 1);
        // The last segment also takes progress beyond its own key time, where the clamp below
        // holds the final value. For values 0, 10, 0 without key times, progress 0.75 falls
        // halfway through the second segment and gives 5.
        if (progress <= t1 || i + 1 == values.size()) {
            // Two equal key times make a jump straight to the later value and avoid a division by
            // zero.
            double local = t1 > t0 ? std::clamp((progress - t0) / (t1 - t0), 0.0, 1.0) : 1.0;
            return mix(values[i - 1], values[i], local);
        }
    }
    return values.back();
}

}  // namespace

std::shared_ptr<PresentationAnimator> PresentationAnimator::shared() {
    static SharedInstance<PresentationAnimator> instance;
    return instance.get([] { return std::make_shared<PresentationAnimator>(); });
}

PresentationAnimator::~PresentationAnimator() {
    // Without this, willChange would call into a destroyed animator if a block were still open.
    if (capturing_ == this) capturing_ = nullptr;
}

void PresentationAnimator::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) {
        // Dropping the records makes views show their model values at once, and releases the
        // departing views held here.
        entries_.clear();
        leaving_.clear();
    }
}

double PresentationAnimator::curveProgress(TimingCurve curve, double t) {
    // Written as a negation so that a NaN, from a zero duration for instance, also counts as not
    // started.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    switch (curve) {
        case TimingCurve::Linear: return t;
        case TimingCurve::EaseIn: return bezier(0.42, 0, 1, 1, t);
        case TimingCurve::EaseOut: return bezier(0, 0, 0.58, 1, t);
        case TimingCurve::EaseInOut: return bezier(0.42, 0, 0.58, 1, t);
    }
    return t;
}

TimingCurve PresentationAnimator::curveOfOptions(unsigned options) {
    // Only these two bits choose the curve, so other option flags may be set alongside. No match
    // means ease-in-out.
    switch (options & (3u << 16)) {
        case AnimationOptionCurveEaseIn: return TimingCurve::EaseIn;
        case AnimationOptionCurveEaseOut: return TimingCurve::EaseOut;
        case AnimationOptionCurveLinear: return TimingCurve::Linear;
        default: return TimingCurve::EaseInOut;
    }
}

PresentationValues PresentationAnimator::modelValues(const View& view) {
    return PresentationValues{view.center(), view.bounds(), view.transform(), view.alpha(), view.backgroundColor()};
}

// MARK: recording

void PresentationAnimator::willChange(const View& view) {
    // Counted whether or not a block is open.
    ++changes_;
    if (capturing_) capturing_->recordChange(view);
}

void PresentationAnimator::beginBlock(double duration, double delay, TimingCurve curve) {
    blocks_.push_back(Block{duration, delay, curve, {}, {}});
    capturing_ = this;
}

void PresentationAnimator::recordChange(const View& view) {
    if (blocks_.empty()) return;
    // With nested blocks, a change belongs to the innermost one, which supplies its duration and
    // curve.
    Block& block = blocks_.back();
    if (std::find(block.seen.begin(), block.seen.end(), &view) != block.seen.end()) return;
    // Noted before the window check, so the first change decides: a view that enters a window
    // later in the same block is still not animated. The pointer is used only for comparison.
    block.seen.push_back(&view);
    auto owner = const_cast<View&>(view).weak_from_this();
    // A view still being built, or not in a window, has no picture on screen to move from: it just appears.
    if (owner.expired() || !view.window()) return;
    block.before.emplace_back(std::static_pointer_cast<const View>(std::const_pointer_cast<const Object>(owner.lock())),
                              modelValues(view));
}

void PresentationAnimator::endBlock() {
    if (blocks_.empty()) return;
    Block block = std::move(blocks_.back());
    blocks_.pop_back();
    // Recording goes on for the enclosing block as long as one is open.
    if (blocks_.empty()) capturing_ = nullptr;
    if (!enabled_) return;
    // Read once so that all views of the block move in step. A negative delay counts as none.
    const double begin = now() + std::max(0.0, block.delay);
    for (auto& [weak, from] : block.before) {
        auto view = weak.lock();
        if (!view) continue;
        // The end values are read only now, after all changes in the block, so several changes to
        // one view give one animation from its first state to its last.
        add(*view, from, modelValues(*view), begin, block.duration, block.curve);
    }
}

void PresentationAnimator::animateFrom(const View& view, const PresentationValues& from, double duration,
                                       TimingCurve curve, double delay) {
    if (!enabled_ || duration <= 0) return;
    add(view, from, modelValues(view), now() + std::max(0.0, delay), duration, curve);
}

void PresentationAnimator::animateAway(const View& view, const PresentationValues& to, double duration,
                                       TimingCurve curve) {
    if (!enabled_ || duration <= 0) return;
    // The model is left as it is and only the picture moves. The last argument marks the move as
    // one that stays at its end until the view leaves the tree.
    add(view, modelValues(view), to, now(), duration, curve, true);
}

void PresentationAnimator::add(const View& view, const PresentationValues& from, const PresentationValues& to,
                               double begin, double duration, TimingCurve curve, bool away) {
    // Leaving early also keeps busyUntil_ as it was, so a change to equal values does not cause
    // redrawing.
    if (duration <= 0 || same(from, to)) return;
    auto owner = const_cast<View&>(view).weak_from_this();
    if (owner.expired()) return;
    Animation animation;
    animation.delta = difference(from, to, animation.hasColor);
    animation.begin = begin;
    animation.duration = duration;
    animation.curve = curve;
    animation.away = away;
    // Keyed by address, which alone does not prove identity; the weak reference in the entry does.
    Entry& entry = entries_[&view];
    auto current = std::static_pointer_cast<const View>(std::const_pointer_cast<const Object>(owner.lock()));
    if (entry.view.lock() != current) entry = Entry{current, {}};  // a new view at a freed view's address
    // A move away that has ended is over once the view moves again (it was shown anew).
    const double t = now();
    std::erase_if(entry.animations, [t](const Animation& a) { return a.away && t >= a.begin + a.duration; });
    // Added beside the running ones, which makes interruptions smooth. Take x going from 100 to
    // 300 and, halfway at 200, on to 50: the model is 50, the first difference of -200 has half
    // left, the second of 250 is whole, and 50 - 100 + 250 is again 200.
    entry.animations.push_back(animation);
    busyUntil_ = std::max(busyUntil_, begin + duration);
}

void PresentationAnimator::animateDeparture(const View& container, std::shared_ptr<View> leaving, const View* beneath,
                                            const PresentationValues& from, const PresentationValues& to,
                                            double duration, TimingCurve curve) {
    if (!enabled_ || duration <= 0 || !leaving) return;
    auto owner = const_cast<View&>(container).weak_from_this();
    if (owner.expired()) return;
    // A view leaves once: a second move replaces the first.
    std::erase_if(leaving_, [&](const Leaving& l) { return l.view == leaving; });
    Leaving entry;
    entry.container = std::static_pointer_cast<const View>(std::const_pointer_cast<const Object>(owner.lock()));
    // A strong reference, as the tree no longer keeps the view alive; the container and the view
    // beneath are held weakly.
    entry.view = std::move(leaving);
    entry.from = from;
    entry.to = to;
    entry.begin = now();
    entry.duration = duration;
    entry.curve = curve;
    if (beneath)
        entry.beneath = std::static_pointer_cast<const View>(
            std::const_pointer_cast<const Object>(const_cast<View*>(beneath)->weak_from_this().lock()));
    leaving_.push_back(std::move(entry));
    busyUntil_ = std::max(busyUntil_, now() + duration);
}

std::vector<PresentationAnimator::Departure> PresentationAnimator::departuresOf(const View& container) {
    std::vector<Departure> out;
    if (!enabled_ || leaving_.empty()) return out;
    const double t = now();
    // Ended departures go here, which frees their views, as do those whose container no longer
    // exists.
    std::erase_if(leaving_, [t](const Leaving& l) { return t >= l.begin + l.duration || l.container.expired(); });
    for (const Leaving& l : leaving_) {
        if (l.container.lock().get() != &container) continue;
        // A view that came back into a window (a quick push and pop) is drawn where it is, not as a ghost.
        if (l.view->superviewPointer()) continue;
        const double s = curveProgress(l.curve, (t - l.begin) / l.duration);
        auto mix = [s](double a, double b) { return a + (b - a) * s; };
        // Starts from the end values, so the background colour, which is not mixed below, is the
        // final one throughout.
        PresentationValues v = l.to;
        v.center = Point{mix(l.from.center.x, l.to.center.x), mix(l.from.center.y, l.to.center.y)};
        v.bounds = Rect::make(mix(l.from.bounds.origin.x, l.to.bounds.origin.x),
                              mix(l.from.bounds.origin.y, l.to.bounds.origin.y),
                              mix(l.from.bounds.size.width, l.to.bounds.size.width),
                              mix(l.from.bounds.size.height, l.to.bounds.size.height));
        v.alpha = std::clamp(mix(l.from.alpha, l.to.alpha), 0.0, 1.0);
        const AffineTransform& a = l.from.transform;
        const AffineTransform& b = l.to.transform;
        v.transform = AffineTransform{mix(a.a, b.a), mix(a.b, b.b),   mix(a.c, b.c),
                                      mix(a.d, b.d), mix(a.tx, b.tx), mix(a.ty, b.ty)};
        auto beneath = l.beneath.lock();
        out.push_back(
            Departure{l.view, beneath && beneath->superviewPointer() == &container ? beneath.get() : nullptr, v});
    }
    return out;
}

void PresentationAnimator::noteDrawingChangesUntil(double endTime) {
    // Lets drawing that changes without a recorded animation keep isAnimating true; an earlier end
    // time does not shorten the period.
    if (enabled_) busyUntil_ = std::max(busyUntil_, endTime);
}

void PresentationAnimator::noteDrawingChangesAt(double time) {
    // Keeps the earliest requested time. Infinity stands for none, so that the first request after
    // clearing wins.
    if (enabled_) nextDrawingChange_ = std::min(nextDrawingChange_, time);
}

void PresentationAnimator::clearNextDrawingChange() { nextDrawingChange_ = std::numeric_limits<double>::infinity(); }

// MARK: reading

bool PresentationAnimator::isAnimating() {
    if (!enabled_) return false;
    const double t = now();
    // Also true during a delay before the start, because busyUntil_ covers the delay as well.
    if (t < busyUntil_) return true;
    // Everything has run its course; only the views moved away that are still in the tree stay where they went.
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = it->second;
        auto view = entry.view.lock();
        if (view && view->superviewPointer())
            std::erase_if(entry.animations, [](const Animation& a) { return !a.away; });
        // Entries of freed or detached views go entirely. Erasing yields the next iterator, since
        // the erased one can no longer be advanced.
        it = view && view->superviewPointer() && !entry.animations.empty() ? std::next(it) : entries_.erase(it);
    }
    leaving_.clear();
    return false;
}

PresentationValues PresentationAnimator::valuesOf(const View& view) {
    PresentationValues values = modelValues(view);
    if (!enabled_) return values;
    const double t = now();
    auto it = entries_.find(&view);
    if (it != entries_.end()) {
        // The entry belongs to a freed view whose address this one now has, so its animations must
        // not be applied.
        if (it->second.view.expired()) {
            entries_.erase(it);
        } else {
            auto& list = it->second.animations;
            const bool attached = view.superviewPointer() != nullptr;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [t, attached](const Animation& a) {
                                          // Ordinary animations end by time, but a move away lasts
                                          // until the view is detached; ending it by time would
                                          // make the view jump back to its model place.
                                          return a.away ? !attached : t >= a.begin + a.duration;
                                      }),
                       list.end());
            for (const Animation& a : list) {
                // The part still to go: all of it before the start, none at the end. A move away goes the other
                // way: none of it before the start, all of it from the end on.
                const double progress = curveProgress(a.curve, (t - a.begin) / a.duration);
                // For an alpha of 1 moving away to 0, the difference is 1, and halfway on a linear
                // curve 1 - 0.5 gives 0.5. An ordinary fade from 1 to 0 has a model of 0 and
                // reaches 0.5 as 0 + 0.5.
                const double left = a.away ? -progress : 1 - progress;
                const PresentationValues& d = a.delta;
                values.center.x += d.center.x * left;
                values.center.y += d.center.y * left;
                values.bounds.origin.x += d.bounds.origin.x * left;
                values.bounds.origin.y += d.bounds.origin.y * left;
                values.bounds.size.width += d.bounds.size.width * left;
                values.bounds.size.height += d.bounds.size.height * left;
                values.transform.a += d.transform.a * left;
                values.transform.b += d.transform.b * left;
                values.transform.c += d.transform.c * left;
                values.transform.d += d.transform.d * left;
                values.transform.tx += d.transform.tx * left;
                values.transform.ty += d.transform.ty * left;
                // Clamped after each step because overlapping animations can add up to more than 1
                // or less than 0.
                values.alpha = std::clamp(values.alpha + d.alpha * left, 0.0, 1.0);
                if (a.hasColor && d.backgroundColor) {
                    Color c = values.backgroundColor.value_or(Color::clear());
                    c.red = std::clamp(c.red + d.backgroundColor->red * left, 0.0, 1.0);
                    c.green = std::clamp(c.green + d.backgroundColor->green * left, 0.0, 1.0);
                    c.blue = std::clamp(c.blue + d.backgroundColor->blue * left, 0.0, 1.0);
                    c.alpha = std::clamp(c.alpha + d.backgroundColor->alpha * left, 0.0, 1.0);
                    values.backgroundColor = c;
                }
            }
            if (list.empty()) entries_.erase(it);
        }
    }
    // Comes last because layer animations replace values instead of adding to them, and so win
    // over the sums above.
    applyLayerAnimations(view.layer(), values, t);
    return values;
}

void PresentationAnimator::applyLayerAnimations(const Layer& layer, PresentationValues& values, double t) const {
    for (const auto& key : layer.animationKeys()) {
        const LayerAnimation* animation = layer.animationForKey(key);
        if (!animation || animation->duration <= 0) continue;
        double progress = (t - animation->beginTime) / animation->duration;
        if (progress < 0) continue;
        // Past its end an animation has no effect unless it fills forwards, in which case progress
        // is held at 1 and the last key value stays.
        if (progress >= 1 && !animation->fillsForwards) continue;
        progress = std::min(progress, 1.0);
        if (animation->keyPath == "transform" && !animation->transforms.empty()) {
            values.transform = keyFrame(animation->transforms, animation->keyTimes, progress,
                                        [](const AffineTransform& a, const AffineTransform& b, double s) {
                                            return AffineTransform{a.a + (b.a - a.a) * s,    a.b + (b.b - a.b) * s,
                                                                   a.c + (b.c - a.c) * s,    a.d + (b.d - a.d) * s,
                                                                   a.tx + (b.tx - a.tx) * s, a.ty + (b.ty - a.ty) * s};
                                        });
        } else if (!animation->values.empty()) {
            double value = keyFrame(animation->values, animation->keyTimes, progress,
                                    [](double a, double b, double s) { return a + (b - a) * s; });
            if (animation->keyPath == "opacity") values.alpha = std::clamp(value, 0.0, 1.0);
            else if (animation->keyPath == "transform.rotation.z" || animation->keyPath == "transform.rotation")
                values.transform = AffineTransform::rotation(value);
        }
    }
}

}  // namespace platform
