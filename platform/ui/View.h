#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Placement.h"
#include "platform/ui/InterfaceObject.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"

namespace platform {

class GestureRecognizer;
class GraphicsContext;
class ViewController;
class Window;

// Autoresizing mask bits (how a view follows its superview's size change).
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1 << 0,
    AutoresizingFlexibleWidth = 1 << 1,
    AutoresizingFlexibleRightMargin = 1 << 2,
    AutoresizingFlexibleTopMargin = 1 << 3,
    AutoresizingFlexibleHeight = 1 << 4,
    AutoresizingFlexibleBottomMargin = 1 << 5,
};

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

// Block-animation options. The model takes the final values at once; the curve bits time what a shown window
// draws meanwhile (PresentationAnimator); the transition bits are kept for readers.
enum AnimationOptions : unsigned {
    AnimationOptionNone = 0,
    AnimationOptionLayoutSubviews = 1 << 0,
    AnimationOptionAllowUserInteraction = 1 << 1,
    AnimationOptionBeginFromCurrentState = 1 << 2,
    AnimationOptionRepeat = 1 << 3,
    AnimationOptionAutoreverse = 1 << 4,
    AnimationOptionCurveEaseInOut = 0 << 16,
    AnimationOptionCurveEaseIn = 1 << 16,
    AnimationOptionCurveEaseOut = 2 << 16,
    AnimationOptionCurveLinear = 3 << 16,
    AnimationOptionTransitionNone = 0 << 20,
    AnimationOptionTransitionFlipFromLeft = 1 << 20,
    AnimationOptionTransitionFlipFromRight = 2 << 20,
    AnimationOptionTransitionCurlUp = 3 << 20,
    AnimationOptionTransitionCurlDown = 4 << 20,
    AnimationOptionTransitionCrossDissolve = 5 << 20,
};

// A rectangle of the headless view tree: geometry, subviews in order, look and state. A renderer walks the
// tree (frame, transform, alpha, background, layer) and has each view draw its own content (draw).
//
// Ownership: a view owns its subviews; the back pointer to the superview is a plain pointer that the
// superview clears when it lets a subview go or is destroyed. So views may build subviews in their
// constructors. Main thread only.
class View : public Responder, public InterfaceObject {
public:
    static std::shared_ptr<View> create(Rect frame = {});
    explicit View(Rect frame = {});
    ~View() override;

    // Geometry. The frame is derived from center, bounds size and transform, as on the platform.
    Rect frame() const;
    virtual void setFrame(Rect frame);
    Rect bounds() const { return bounds_; }
    virtual void setBounds(Rect bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    AffineTransform transform() const { return transform_; }
    void setTransform(AffineTransform transform);

    // The tree.
    std::shared_ptr<View> superview() const;
    View* superviewPointer() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubviewAtIndex(const std::shared_ptr<View>& view, size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void removeFromSuperview();
    bool isDescendantOfView(const View* view) const;
    std::shared_ptr<View> viewWithTag(int tag);
    // The window the view is in (itself for a window), none when not in one.
    virtual std::shared_ptr<Window> window() const;

    // Look and state.
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(std::optional<Color> color);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    bool clipsToBounds() const { return layer_.masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_.setMasksToBounds(clips); }  // marks the view (Layer)
    std::optional<Color> tintColor() const;  // inherited from the superview chain when not set
    virtual void setTintColor(std::optional<Color> color);
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }

    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    // The escape gesture (a desktop window's Escape key): a dialog on screen closes as its cancel button would
    // and answers true (a dialog without one stays, and still answers true: nothing behind it goes back).
    // Views that are no dialog answer false.
    virtual bool accessibilityPerformEscape() { return false; }

    Layer& layer() { return layer_; }
    const Layer& layer() const { return layer_; }

    // Layout: setNeedsLayout asks for layoutSubviews at the next layout pass (a later turn of the run loop).
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const { return bounds_.size; }
    void sizeToFit();

    // Drawing. The renderer walks the tree and has each view draw what its kind shows (draw) over its
    // background and beneath its subviews. Views that draw themselves override drawRect (and drawsContent),
    // which the base draw calls with a context whose origin is the view's bounds origin; a kind's draw calls its
    // base's first (a label subclass draws behind its text).
    virtual bool drawsContent() const { return false; }
    virtual void drawRect(GraphicsContext& context, Rect rect) {}
    // Draws the view's content in its drawing coordinates (its top-left at the origin). `shown` is its bounds as
    // they are drawn: while a shown window animates a scroll, their origin is the presentation's, not the model's.
    virtual void draw(GraphicsContext& context, Rect shown);
    // Every change to what a view draws marks it: a shown window draws a frame after work that marked a view (or
    // moved, added, removed or laid out one), and after no other work.
    void setNeedsDisplay();
    // The texts and pictures the view's kind draws, and where, in its drawing coordinates (its top-left at the
    // origin): the renderer draws them from here, and the drawn-screen check reads them from here. None for a
    // plain view (what drawRect draws is its own).
    virtual std::vector<TextPlacement> textPlacements() const { return {}; }
    virtual std::vector<ImagePlacement> imagePlacements() const { return {}; }
    // Shapes the view's own `draw` paints that carry meaning by themselves (a page control's dots), in its drawing
    // coordinates: the drawn-screen check holds texts clear of them.
    virtual std::vector<Rect> markPlacements() const { return {}; }
    // A rectangle, in its drawing coordinates, on every point of which the view's own `draw` paints an opaque
    // colour (its background aside); none when it cannot say. The renderer leaves out what lies under it.
    virtual std::optional<Rect> opaqueDrawing() const { return std::nullopt; }
    unsigned displayGeneration() const { return displayGeneration_; }

    // Tree-change hooks.
    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) {}
    virtual void willRemoveSubview(View* subview) {}
    // A subview moved among its siblings (added again, brought to the front or sent to the back).
    virtual void didReorderSubviews() {}

    // Coordinates; a null view means the window's coordinates.
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(Rect rect, const View* view) const;
    Rect convertRectFromView(Rect rect, const View* view) const;

    // Hit testing (hidden, nearly transparent or non-interactive views take no touches).
    virtual std::shared_ptr<View> hitTest(Point point, const Event* event);
    virtual bool pointInside(Point point, const Event* event) const;

    // Editing: resigns the first responder when it is this view or inside it.
    bool endEditing(bool force);

    // Gesture recognisers attached to this view (a recogniser belongs to one view at a time).
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);

    std::shared_ptr<Responder> nextResponder() const override;
    // The controller whose view this is (set by the controller).
    ViewController* viewControllerPointer() const { return viewController_; }

    // What the test driver and the tree dump read as this view's visible text ("" when none).
    virtual std::string displayedText() const { return ""; }

    // Block animations. The animated properties take their final values at once; the completion runs on
    // the main run loop after delay + duration seconds of clock time (the next turn for zero), with true.
    // A shown window draws the change along the options' timing curve meanwhile (PresentationAnimator).
    using Animations = std::function<void()>;
    using Completion = std::function<void(bool finished)>;
    static void animate(double duration, Animations animations, Completion completion = {});
    static void animate(double duration, double delay, unsigned options, Animations animations,
                        Completion completion = {});
    static void transition(const std::shared_ptr<View>& view, double duration, unsigned options, Animations animations,
                           Completion completion = {});
    static void performWithoutAnimation(const Animations& animations);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    // Inside an animation block: its duration; 0 outside.
    static double currentAnimationDuration();
    // The duration used when the platform animates "with its default" (implicit animations).
    static constexpr double defaultAnimationDuration = 0.2;

protected:
    // Makes the layout scheduler know this view once it is owned; used by setNeedsLayout.
    void scheduleLayoutPass();

private:
    friend class ViewController;
    friend class Window;
    void detachFromSuperview(bool notify);
    void attachSubview(const std::shared_ptr<View>& view, size_t index);
    void resizeSubviews(Size oldSize);
    void autoresize(Size oldSuperSize, Size newSuperSize);
    void notifyWillMoveToWindow(Window* window);
    void notifyDidMoveToWindow();
    Point convertToWindow(Point point) const;
    Point convertFromWindow(Point point) const;

    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    View* superview_ = nullptr;
    ViewController* viewController_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    bool hidden_ = false;
    double alpha_ = 1;
    std::optional<Color> backgroundColor_;
    bool opaque_ = true;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    unsigned autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    std::optional<Color> tintColor_;
    bool exclusiveTouch_ = false;
    std::string accessibilityIdentifier_;
    std::string accessibilityLabel_;
    Layer layer_;
    bool needsLayout_ = true;
    bool appearanceApplied_ = false;
    unsigned displayGeneration_ = 0;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
};

}  // namespace platform
