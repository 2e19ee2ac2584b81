#pragma once
#include <memory>
#include <optional>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class PopoverController;
class View;
class ViewController;

enum PopoverArrowDirection : unsigned {
    PopoverArrowDirectionUp = 1 << 0,
    PopoverArrowDirectionDown = 1 << 1,
    PopoverArrowDirectionLeft = 1 << 2,
    PopoverArrowDirectionRight = 1 << 3,
    PopoverArrowDirectionAny = 15,
    PopoverArrowDirectionUnknown = 0,
};

// The popover's look.
struct PopoverTheme {
    double outerCornerRadius = 8;
    double innerCornerRadius = 6;
    Color fillTopColor = Color::white(0.2);
    Color fillBottomColor = Color::white(0.1);
    Color outerStrokeColor = Color::black();
    double arrowBase = 25;
    double arrowHeight = 13;
    double viewContentInset = 3;
    // The least distance kept between the popover and the edges of its window.
    double minimumEdgeDistance = 10;
};

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
    // Only for a dismissal by the user (a tap outside), as on the platform.
    virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

// Shows a content controller in a bubble with an arrow pointing at a rectangle of a view. The bubble goes into
// the view's window above a full-window backdrop; a tap on the backdrop asks the delegate and dismisses. The
// content size is `popoverContentSize` (set it before presenting, or again while shown to resize); the arrow
// takes the first permitted direction for which the bubble fits the window (up: the bubble below the rectangle,
// then down, left, right), and the bubble slides along its edge to stay inside the window. Main thread only.
class PopoverController : public Object {
public:
    static std::shared_ptr<PopoverController> create(std::shared_ptr<ViewController> content);

    std::shared_ptr<ViewController> contentViewController() const { return content_; }
    std::shared_ptr<PopoverControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PopoverControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    PopoverTheme& theme() { return theme_; }
    void setTheme(PopoverTheme theme) { theme_ = theme; }

    Size popoverContentSize() const { return contentSize_; }
    void setPopoverContentSize(Size size, bool animated = false);

    void presentPopoverFromRect(Rect rect, const std::shared_ptr<View>& inView, unsigned permittedArrowDirections,
                                bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return visible_; }
    PopoverArrowDirection popoverArrowDirection() const { return arrowDirection_; }

    // The bubble (content inside) and the backdrop while shown; frames in window coordinates.
    std::shared_ptr<View> popoverView() const { return bubble_; }
    std::shared_ptr<View> backdropView() const { return backdrop_; }
    // Where the arrow's tip points, in window coordinates.
    Point arrowPoint() const { return arrowPoint_; }

    // The backdrop's tap: asks the delegate, dismisses, tells it.
    void userDismiss();

    ~PopoverController() override;

private:
    explicit PopoverController(std::shared_ptr<ViewController> content) : content_(std::move(content)) {}
    void layoutBubble();

    std::shared_ptr<ViewController> content_;
    std::weak_ptr<PopoverControllerDelegate> delegate_;
    PopoverTheme theme_;
    Size contentSize_{320, 480};
    bool visible_ = false;
    PopoverArrowDirection arrowDirection_ = PopoverArrowDirectionUnknown;
    unsigned permitted_ = PopoverArrowDirectionAny;
    Rect anchor_;  // in window coordinates
    Point arrowPoint_;
    std::shared_ptr<View> bubble_, backdrop_;
    std::weak_ptr<View> window_;
};

}  // namespace platform
