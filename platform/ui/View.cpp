/*
 * Keeps a tree of views, with its geometry, layout, events and block animations. Bounds, center
 * and transform are the stored geometry; the frame is computed from them, and points pass between
 * views by way of the root's coordinates. Tree edits go through attachSubview and
 * detachFromSuperview, which keep the owning list and the plain back pointer in step and fire the
 * hooks in a fixed order. Layout requests collect in one shared state, and a single queued pass
 * lays out each affected tree from its root. Setters tell PresentationAnimator about a change
 * before they write it, and animate opens and closes its blocks around the caller's changes.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Process state of the view layer: the views waiting for the next layout pass and the animation
// settings. Held as a shared instance so that each test starts without leftovers.
struct ViewLayerState {
    // Weak, so a queued request does not keep a removed view alive. The same view may be queued
    // more than once; runLayoutPass reduces the entries to distinct roots.
    std::vector<std::weak_ptr<View>> pendingLayout;
    // True from the moment a pass is queued until it starts, so many requests share one pass.
    bool layoutPassScheduled = false;
    bool animationsEnabled = true;
    // A stack with one entry per animate call in progress, innermost last; nested blocks therefore
    // see their own duration.
    std::vector<double> animationDurations;
};

std::shared_ptr<ViewLayerState> layerState() {
    static SharedInstance<ViewLayerState> instance;
    return instance.get([] { return std::make_shared<ViewLayerState>(); });
}

// Lays out the trees of all queued views. Each view is traced up to its root when the pass runs,
// so a view moved since its request is laid out where it is now.
void runLayoutPass(const std::weak_ptr<ViewLayerState>& weakState) {
    auto state = weakState.lock();
    if (!state) return;
    // Cleared before any layout runs: a request made during this pass must be able to queue the
    // next one.
    state->layoutPassScheduled = false;
    // The list is taken out first because layoutSubviews may call setNeedsLayout, which appends to
    // pendingLayout while the roots are being walked.
    auto pending = std::move(state->pendingLayout);
    state->pendingLayout.clear();
    std::vector<std::shared_ptr<View>> roots;
    for (auto& weak : pending) {
        auto view = weak.lock();
        if (!view) continue;
        std::shared_ptr<View> root = view;
        while (auto parent = root->superview()) root = parent;
        // Two queued views in one tree lead to the same root, which is then walked once.
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
    for (auto& root : roots) root->layoutIfNeeded();
}

Point applyTransform(const AffineTransform& t, Point p) { return t.apply(p); }

}  // namespace

std::shared_ptr<View> View::create(Rect frame) { return std::make_shared<View>(frame); }

// The frame's position survives only in the center. A frame at (10, 20) sized 100 x 50 gives
// bounds (0, 0, 100, 50) and center (60, 45).
View::View(Rect frame) : layer_(*this) {
    bounds_ = Rect::make(0, 0, frame.size.width, frame.size.height);
    center_ = Point{frame.midX(), frame.midY()};
}

View::~View() {
    // Subviews may outlive this view through other owners, so their plain back pointers must not
    // be left dangling.
    for (auto& sub : subviews_) sub->superview_ = nullptr;
    // A recogniser someone else still holds must not point at this view any more.
    for (auto& recognizer : gestureRecognizers_) recognizer->attachToView(nullptr);
}

// MARK: geometry

Rect View::frame() const {
    // Without a transform the frame is the bounds size placed around the center. With one it is
    // the bounding box of the four transformed corners: 100 x 50 turned by 90 degrees gives a
    // frame of 50 x 100.
    Size size = bounds_.size;
    if (transform_.isIdentity())
        return Rect::make(center_.x - size.width / 2, center_.y - size.height / 2, size.width, size.height);
    Point corners[4] = {{-size.width / 2, -size.height / 2},
                        {size.width / 2, -size.height / 2},
                        {size.width / 2, size.height / 2},
                        {-size.width / 2, size.height / 2}};
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (auto& c : corners) {
        // The translation is left out here and added once to the finished box, so the corners are
        // only turned and scaled about the center.
        AffineTransform linear = transform_;
        linear.tx = 0;
        linear.ty = 0;
        Point p = applyTransform(linear, c);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return Rect::make(center_.x + transform_.tx + minX, center_.y + transform_.ty + minY, maxX - minX, maxY - minY);
}

// Turns a frame back into center and bounds size, the inverse of frame(). The bounds origin is
// kept, so a scrolled view stays scrolled.
void View::setFrame(Rect frame) {
    PresentationAnimator::willChange(*this);
    Size size = frame.size;
    if (!transform_.isIdentity()) {
        // Bounds size whose transformed bounding box has the frame's size.
        double a = std::fabs(transform_.a), b = std::fabs(transform_.b), c = std::fabs(transform_.c),
               d = std::fabs(transform_.d);
        // The box of a w x h rectangle is a*w + c*h wide and b*w + d*h high, with absolute values;
        // this solves the two equations. For a 90 degree turn a = d = 0 and b = c = 1, so det is
        // -1 and a 50 x 100 frame gives a size of 100 x 50.
        double det = a * d - c * b;
        if (std::fabs(det) > 1e-12) {
            size.width = (frame.size.width * d - c * frame.size.height) / det;
            size.height = (a * frame.size.height - b * frame.size.width) / det;
        } else {
            // At a 45 degree turn all four factors are equal and det is 0: many sizes share the
            // same box, so the current size is kept and only the center moves.
            size = bounds_.size;
        }
        center_ = Point{frame.midX() - transform_.tx, frame.midY() - transform_.ty};
    } else {
        center_ = Point{frame.midX(), frame.midY()};
    }
    Rect b = bounds_;
    b.size = size;
    // Goes through the virtual setBounds, so overrides, autoresizing and the layout request also
    // apply to frame changes.
    setBounds(b);
}

void View::setBounds(Rect bounds) {
    PresentationAnimator::willChange(*this);
    Size old = bounds_.size;
    // Must be stored before resizeSubviews, which reads the new size from bounds_ and gets only
    // the old one as an argument.
    bounds_ = bounds;
    // A change of origin alone, as in scrolling, neither resizes subviews nor asks for layout.
    if (old.width != bounds.size.width || old.height != bounds.size.height) {
        resizeSubviews(old);
        setNeedsLayout();
    }
}

void View::setCenter(Point center) {
    PresentationAnimator::willChange(*this);
    center_ = center;
}

// Bounds and center stay as they are; the frame follows because it is computed on each call.
void View::setTransform(AffineTransform transform) {
    PresentationAnimator::willChange(*this);
    transform_ = transform;
}

void View::setAlpha(double alpha) {
    PresentationAnimator::willChange(*this);
    alpha_ = alpha;
}

void View::setBackgroundColor(std::optional<Color> color) {
    PresentationAnimator::willChange(*this);
    backgroundColor_ = color;
}

void View::resizeSubviews(Size oldSize) {
    if (!autoresizesSubviews_) return;
    // Iterates over a copy, since a subview's setFrame is virtual and an override may change the
    // subview list.
    auto copy = subviews_;
    for (auto& sub : copy) sub->autoresize(oldSize, bounds_.size);
}

// Fits the frame to the superview's new size, one axis at a time. An axis without flexible bits
// keeps its leading position and its size.
void View::autoresize(Size oldSuper, Size newSuper) {
    if (autoresizingMask_ == AutoresizingNone) return;
    Rect f = frame();
    // Splits delta among the flexible parts in proportion to their old lengths. With lead 20, size
    // 120 and trail 60 in 200, growing by 60 with size and trail flexible, size gets 60 * 120 /
    // 180 = 40. The trail's 20 is not stored; it follows from lead and size.
    auto distribute = [](double delta, double oldTotal, bool flexLead, bool flexSize, bool flexTrail, double& lead,
                         double& size) {
        double trail = oldTotal - lead - size;
        double parts = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
        int count = int(flexLead) + int(flexSize) + int(flexTrail);
        if (count == 0 || delta == 0) return;
        // When the flexible parts add up to nothing there is no proportion to use, so each gets an
        // equal share; this also avoids dividing by zero.
        auto share = [&](double part) { return parts > 0 ? delta * part / parts : delta / count; };
        double leadDelta = flexLead ? share(lead) : 0;
        double sizeDelta = flexSize ? share(size) : 0;
        lead += leadDelta;
        size += sizeDelta;
    };
    double x = f.origin.x, w = f.size.width, y = f.origin.y, h = f.size.height;
    distribute(newSuper.width - oldSuper.width, oldSuper.width, autoresizingMask_ & AutoresizingFlexibleLeftMargin,
               autoresizingMask_ & AutoresizingFlexibleWidth, autoresizingMask_ & AutoresizingFlexibleRightMargin, x,
               w);
    distribute(newSuper.height - oldSuper.height, oldSuper.height, autoresizingMask_ & AutoresizingFlexibleTopMargin,
               autoresizingMask_ & AutoresizingFlexibleHeight, autoresizingMask_ & AutoresizingFlexibleBottomMargin, y,
               h);
    // A shrinking superview can take away more than the view has, so the lengths stop at zero.
    setFrame(Rect::make(x, y, std::max(0.0, w), std::max(0.0, h)));
}

// MARK: tree

std::shared_ptr<View> View::superview() const { return superview_ ? superview_->self<View>() : nullptr; }

// Adding a view that is already a subview moves it to the end, which is the front.
void View::addSubview(const std::shared_ptr<View>& view) { attachSubview(view, subviews_.size()); }

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, size_t index) { attachSubview(view, index); }

// Places the view directly behind the sibling, or at the front when the sibling is not a subview
// here.
void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    if (it == subviews_.end()) return addSubview(view);
    size_t index = size_t(it - subviews_.begin());
    if (view->superview_ == this) {
        // attachSubview removes the view before inserting it, which shifts later siblings down by
        // one. In [A, B, C], A below C starts with index 2 and needs 1, giving [B, A, C].
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own - subviews_.begin() < it - subviews_.begin()) --index;
    }
    attachSubview(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    if (it == subviews_.end()) return addSubview(view);
    // One past the sibling, with the same correction as in insertSubviewBelow when the view leaves
    // an earlier place in this list.
    size_t index = size_t(it - subviews_.begin()) + 1;
    if (view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own - subviews_.begin() < it - subviews_.begin()) --index;
    }
    attachSubview(view, index);
}

// Common path of all insertions. The will hooks run while the view is still in its old place, the
// did hooks once the new links are set, so window() and superview() answer correctly in both. Null
// and the view itself are ignored.
void View::attachSubview(const std::shared_ptr<View>& view, size_t index) {
    if (!view || view.get() == this) return;
    if (view->superview_ == this) {
        // Only a change of place among the siblings.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        // The index counts places after this removal, so it is limited to the shortened list. No
        // move hooks run, because neither superview nor window changes.
        subviews_.erase(it);
        subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
        PresentationAnimator::noteChange();
        didReorderSubviews();
        return;
    }
    // The old superview may be the owner that keeps the view alive, and detaching drops that
    // reference.
    auto keep = view;
    Window* newWindow = nullptr;
    {
        const View* root = this;
        while (root->superview_) root = root->superview_;
        newWindow = const_cast<Window*>(dynamic_cast<const Window*>(root));
    }
    Window* oldWindow = nullptr;
    if (view->superview_) {
        const View* root = view->superview_;
        while (root->superview_) root = root->superview_;
        oldWindow = const_cast<Window*>(dynamic_cast<const Window*>(root));
    }
    view->willMoveToSuperview(this);
    // Moving within one window, or between two trees without a window, sends no window
    // notifications.
    if (newWindow != oldWindow) view->notifyWillMoveToWindow(newWindow);
    if (view->superview_) view->detachFromSuperview(false);
    // The limit is applied after detaching, and an index past the end appends.
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    view->superview_ = this;
    if (newWindow != oldWindow) view->notifyDidMoveToWindow();
    view->didMoveToSuperview();
    didAddSubview(view.get());
    // Queues the layout of views built before they had an owner, for which scheduleLayoutPass
    // could do nothing.
    view->setNeedsLayout();
}

// Undoes both links and calls only the old superview's willRemoveSubview; the move hooks are up to
// the caller. The caller must also hold a reference, since the erase may release the last one.
void View::detachFromSuperview(bool notify) {
    View* parent = superview_;
    if (!parent) return;
    parent->willRemoveSubview(this);
    auto it =
        std::find_if(parent->subviews_.begin(), parent->subviews_.end(), [this](auto& s) { return s.get() == this; });
    superview_ = nullptr;
    if (it != parent->subviews_.end()) parent->subviews_.erase(it);
    (void)notify;
}

void View::removeFromSuperview() {
    if (!superview_) return;
    PresentationAnimator::noteChange();
    // Keeps this object alive to the end of the method, after the superview has given up its
    // reference.
    auto keep = self<View>();
    // Read before detaching: afterwards the superview chain no longer leads to the window.
    auto win = window();
    if (auto app = Application::sharedIfExists()) {
        if (auto responder = std::dynamic_pointer_cast<View>(app->firstResponder())) {
            // Focus is given up while the view is still in the tree, so the responder can still
            // reach its window and superviews.
            if (responder.get() == this || responder->isDescendantOfView(this)) responder->resignFirstResponder();
        }
    }
    willMoveToSuperview(nullptr);
    if (win) notifyWillMoveToWindow(nullptr);
    detachFromSuperview(true);
    if (win) notifyDidMoveToWindow();
    didMoveToSuperview();
}

// Goes from the view down to its descendants, with each superview told before its subviews.
void View::notifyWillMoveToWindow(Window* newWindow) {
    // Appearance is applied once in a view's life, on first entering a window and before its own
    // hook, so willMoveToWindow can override it. Later moves do not apply it again.
    if (newWindow && !appearanceApplied_) {
        appearanceApplied_ = true;
        Appearance::shared()->applyTo(*this);
    }
    willMoveToWindow(newWindow);
    auto copy = subviews_;
    for (auto& sub : copy) sub->notifyWillMoveToWindow(newWindow);
}

void View::notifyDidMoveToWindow() {
    didMoveToWindow();
    auto copy = subviews_;
    for (auto& sub : copy) sub->notifyDidMoveToWindow();
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    // A view already in front causes no change mark and no reorder hook.
    if (it == subviews_.end() || it + 1 == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
    PresentationAnimator::noteChange();
    didReorderSubviews();
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end() || it == subviews_.begin()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
    PresentationAnimator::noteChange();
    didReorderSubviews();
}

// A view counts as its own descendant, which callers such as hit or focus checks must allow for.
// Null gives false.
bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

// Searches depth first, starting with this view. The default tag is 0, so looking for 0 on an
// untagged view returns that view.
std::shared_ptr<View> View::viewWithTag(int tag) {
    if (tag_ == tag) return self<View>();
    for (auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

std::shared_ptr<Window> View::window() const {
    const View* root = this;
    while (root->superview_) root = root->superview_;
    auto* window = dynamic_cast<const Window*>(root);
    if (!window) return nullptr;
    // A window being torn down (its last owner gone) has no owner left to share: what its controllers take out of
    // it on their way (a pop-over's views) leaves a window that is no longer there.
    return std::static_pointer_cast<Window>(const_cast<Window*>(window)->weak_from_this().lock());
}

void View::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    setNeedsDisplay();
}

void View::setContentMode(ContentMode mode) {
    if (mode == contentMode_) return;
    contentMode_ = mode;
    setNeedsDisplay();
}

void View::setTintColor(std::optional<Color> color) {
    tintColor_ = color;
    setNeedsDisplay();
}

// The nearest colour up the superview chain wins, starting with the view's own.
std::optional<Color> View::tintColor() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->tintColor_) return v->tintColor_;
    return std::nullopt;
}

// MARK: drawing

void View::setNeedsDisplay() {
    // An unsigned counter that wraps around, so compare it for a difference, not for larger or
    // smaller.
    ++displayGeneration_;
    PresentationAnimator::noteChange();
}

void View::draw(GraphicsContext& context, Rect) {
    if (!drawsContent()) return;
    // The hook draws in the view's own coordinates (its bounds origin at the origin of its bounds).
    context.saveGState();
    const Rect b = bounds();
    // Moves the bounds origin to the context's origin: with bounds starting at y = 30, content
    // drawn at y = 30 lands at 0. The saved state undoes the shift afterwards.
    context.translate(-b.origin.x, -b.origin.y);
    GraphicsContext::pushContext(context.self<GraphicsContext>());
    drawRect(context, b);
    GraphicsContext::popContext();
    context.restoreGState();
}

// MARK: layout

void View::setNeedsLayout() {
    PresentationAnimator::noteChange();
    needsLayout_ = true;
    scheduleLayoutPass();
}

void View::scheduleLayoutPass() {
    auto weak = weak_from_this();
    // Inside a constructor, or without a shared owner, there is no reference to queue.
    // needsLayout_ stays set, so the view is still laid out when a pass reaches it.
    if (weak.expired()) return;
    auto state = layerState();
    state->pendingLayout.push_back(std::static_pointer_cast<View>(weak.lock()));
    if (state->layoutPassScheduled) return;
    state->layoutPassScheduled = true;
    // Weak, so a pass still waiting in the run loop does nothing once the shared state has gone.
    std::weak_ptr<ViewLayerState> weakState = state;
    dispatchMain([weakState] { runLayoutPass(weakState); });
}

// Lays out this view and then everything beneath it. Subviews are visited even when this view
// needs no layout, because they may.
void View::layoutIfNeeded() {
    auto keep = weak_from_this().lock();
    if (needsLayout_) {
        // Cleared first, so a setNeedsLayout made inside layoutSubviews is kept for the next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Copied after layoutSubviews, so subviews it has just added or resized are laid out in the
    // same walk.
    auto copy = subviews_;
    for (auto& sub : copy) sub->layoutIfNeeded();
}

// Keeps the frame's origin, so the view grows or shrinks to the right and downwards.
void View::sizeToFit() {
    Size size = sizeThatFits(bounds_.size);
    Rect f = frame();
    setFrame(Rect::make(f.origin.x, f.origin.y, size.width, size.height));
}

// MARK: coordinates

Point View::convertToWindow(Point p) const {
    // A root window ends the walk, and its own center and transform are not applied. In a tree
    // without a window the result is in the coordinates around the root view.
    if (!superview_ && dynamic_cast<const Window*>(this)) return p;
    // Transforms act about the middle of the bounds, so the point is first measured from there.
    // With bounds (0, 0, 100, 50) and center (70, 45), the point (10, 5) becomes (-40, -20) and
    // then (30, 25).
    Point rel{p.x - (bounds_.origin.x + bounds_.size.width / 2), p.y - (bounds_.origin.y + bounds_.size.height / 2)};
    Point t = transform_.isIdentity() ? rel : transform_.apply(rel);
    Point inSuper{t.x + center_.x, t.y + center_.y};
    return superview_ ? superview_->convertToWindow(inSuper) : inSuper;
}

Point View::convertFromWindow(Point p) const {
    if (!superview_ && dynamic_cast<const Window*>(this)) return p;
    // Runs the steps of convertToWindow backwards, from the root down, so the superview's
    // conversion has to come first.
    Point inSuper = superview_ ? superview_->convertFromWindow(p) : p;
    Point rel{inSuper.x - center_.x, inSuper.y - center_.y};
    if (!transform_.isIdentity()) rel = transform_.invert().apply(rel);
    return Point{rel.x + bounds_.origin.x + bounds_.size.width / 2, rel.y + bounds_.origin.y + bounds_.size.height / 2};
}

// Both views convert by way of their own root, so the result has meaning only when they are in the
// same tree.
Point View::convertPointToView(Point point, const View* view) const {
    Point w = convertToWindow(point);
    return view ? view->convertFromWindow(w) : w;
}

Point View::convertPointFromView(Point point, const View* view) const {
    Point w = view ? view->convertToWindow(point) : point;
    return convertFromWindow(w);
}

Rect View::convertRectToView(Rect rect, const View* view) const {
    Point a = convertPointToView(rect.origin, view);
    Point b = convertPointToView(Point{rect.maxX(), rect.maxY()}, view);
    // A transform can swap the corners: after a half turn the converted origin is the bottom right
    // one. Taking minimum and absolute difference keeps the size from going negative.
    return Rect::make(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

Rect View::convertRectFromView(Rect rect, const View* view) const {
    Point a = convertPointFromView(rect.origin, view);
    Point b = convertPointFromView(Point{rect.maxX(), rect.maxY()}, view);
    return Rect::make(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

// MARK: hit testing and events

std::shared_ptr<View> View::hitTest(Point point, const Event* event) {
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
    if (!pointInside(point, event)) return nullptr;
    auto copy = subviews_;
    // Later subviews are drawn on top, so they are asked first.
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
        const auto& sub = *it;
        Point rel{point.x - sub->center_.x, point.y - sub->center_.y};
        if (!sub->transform_.isIdentity()) rel = sub->transform_.invert().apply(rel);
        Point inSub{rel.x + sub->bounds_.origin.x + sub->bounds_.size.width / 2,
                    rel.y + sub->bounds_.origin.y + sub->bounds_.size.height / 2};
        if (auto hit = sub->hitTest(inSub, event)) return hit;
    }
    return self<View>();
}

bool View::pointInside(Point point, const Event*) const {
    // The right and bottom edges are excluded, so a point on the border of two adjoining views
    // belongs to only one of them.
    return point.x >= bounds_.minX() && point.x < bounds_.maxX() && point.y >= bounds_.minY() &&
           point.y < bounds_.maxY();
}

// Answers true when there is nothing to resign here, and false only when the responder refuses and
// force is not set.
bool View::endEditing(bool force) {
    auto app = Application::sharedIfExists();
    if (!app) return true;
    auto responder = std::dynamic_pointer_cast<View>(app->firstResponder());
    if (!responder) return true;
    if (responder.get() != this && !responder->isDescendantOfView(this)) return true;
    bool resigned = responder->resignFirstResponder();
    if (!resigned && force) {
        // Forcing clears the application's first responder directly, despite the refusal.
        app->setFirstResponderInternal(nullptr);
        resigned = true;
    }
    return resigned;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    if (auto previous = recognizer->view()) {
        // Adding a recogniser again to the same view leaves a single entry; one attached elsewhere
        // is first removed there.
        if (previous.get() == this) return;
        previous->removeGestureRecognizer(recognizer.get());
    }
    gestureRecognizers_.push_back(recognizer);
    recognizer->attachToView(this);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                           [&](auto& r) { return r.get() == recognizer; });
    if (it == gestureRecognizers_.end()) return;
    // The list may hold the last reference, and the recogniser still has to be told that it has no
    // view.
    auto keep = *it;
    gestureRecognizers_.erase(it);
    keep->attachToView(nullptr);
}

std::shared_ptr<Responder> View::nextResponder() const {
    // A controller comes between its view and the superview in the responder chain.
    if (viewController_) return viewController_->self<Responder>();
    if (superview_) return superview_->self<Responder>();
    return nullptr;
}

// MARK: animations

void View::animate(double duration, Animations animations, Completion completion) {
    animate(duration, 0, AnimationOptionNone, std::move(animations), std::move(completion));
}

// Runs the animations block at once and queues the completion for later. The block's duration can
// be read through currentAnimationDuration meanwhile.
void View::animate(double duration, double delay, unsigned options, Animations animations, Completion completion) {
    auto state = layerState();
    bool enabled = state->animationsEnabled;
    state->animationDurations.push_back(enabled ? duration : 0);
    auto animator = PresentationAnimator::shared();
    // Decided once, so beginBlock and endBlock stay paired even if the block switches animations
    // on or off.
    const bool shown = enabled && duration > 0 && animator->isEnabled();
    if (shown) animator->beginBlock(duration, delay, PresentationAnimator::curveOfOptions(options));
    if (animations) animations();
    if (shown) animator->endBlock();
    layerState()->animationDurations.pop_back();
    if (!completion) return;
    // Depends on the view setting only: even when the animator draws nothing, a delay of 0.1 and a
    // duration of 0.3 complete after 0.4 seconds. Negative values count as zero.
    double after = enabled ? std::max(0.0, delay) + std::max(0.0, duration) : 0;
    dispatchAfter(after, [completion = std::move(completion)] { completion(true); });
}

void View::transition(const std::shared_ptr<View>& view, double duration, unsigned options, Animations animations,
                      Completion completion) {
    auto keep = view;
    // The wrapper is passed even without a completion, so the view stays alive until the time is
    // over.
    animate(duration, 0, options, std::move(animations), [keep, completion = std::move(completion)](bool finished) {
        if (completion) completion(finished);
    });
}

void View::performWithoutAnimation(const Animations& animations) {
    auto state = layerState();
    // The earlier setting is put back rather than true, so nested calls and a global switch-off
    // survive.
    bool was = state->animationsEnabled;
    state->animationsEnabled = false;
    if (animations) animations();
    layerState()->animationsEnabled = was;
}

bool View::areAnimationsEnabled() { return layerState()->animationsEnabled; }
void View::setAnimationsEnabled(bool enabled) { layerState()->animationsEnabled = enabled; }

double View::currentAnimationDuration() {
    auto state = layerState();
    return state->animationDurations.empty() ? 0 : state->animationDurations.back();
}

}  // namespace platform
