/*
 * Shows a content view in a bubble that points at an anchor rectangle, above a clear backdrop that
 * catches taps beside it. Presenting stores the anchor in window coordinates, adds the backdrop
 * and the bubble to the window and calls layoutBubble, which picks a side and places bubble, arrow
 * and content. A tap on the backdrop goes through userDismiss, which consults the delegate, while
 * dismissPopoverAnimated closes without asking. The content controller gets matching begin and end
 * appearance calls both ways.
 */
#include "platform/widgets/PopoverController.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/DrawnScreenCheck.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// The bubble: a rounded body filled with the theme's gradient and an arrow on one side.
class PopoverBubbleView : public View {
public:
    PopoverBubbleView(const PopoverTheme& theme) : theme_(theme) {
        setBackgroundColor(Color::clear());
        setOpaque(false);
    }
    // The offset runs along the side that carries the arrow, in the bubble's own coordinates: from
    // the left edge for up and down, from the top edge for left and right.
    void setArrow(PopoverArrowDirection direction, double arrowOffset) {
        direction_ = direction;
        arrowOffset_ = arrowOffset;
        setNeedsDisplay();
    }
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect) override {
        Rect b = Rect::make(0, 0, bounds().width(), bounds().height());
        double h = theme_.arrowHeight, half = theme_.arrowBase / 2;
        Rect body = b;
        Path arrow;
        switch (direction_) {
            case PopoverArrowDirectionUp:
                // The direction is where the arrow points, so up puts it on the top side and the
                // body gives up that strip. In a bubble 100 high with an arrow height of 10, the
                // body spans 10 to 100 and the tip is at 0.
                body = Rect::make(0, h, b.width(), b.height() - h);
                arrow.moveTo({arrowOffset_ - half, h});
                arrow.lineTo({arrowOffset_, 0});
                arrow.lineTo({arrowOffset_ + half, h});
                break;
            case PopoverArrowDirectionDown:
                body = Rect::make(0, 0, b.width(), b.height() - h);
                arrow.moveTo({arrowOffset_ - half, body.maxY()});
                arrow.lineTo({arrowOffset_, b.maxY()});
                arrow.lineTo({arrowOffset_ + half, body.maxY()});
                break;
            case PopoverArrowDirectionLeft:
                body = Rect::make(h, 0, b.width() - h, b.height());
                arrow.moveTo({h, arrowOffset_ - half});
                arrow.lineTo({0, arrowOffset_});
                arrow.lineTo({h, arrowOffset_ + half});
                break;
            case PopoverArrowDirectionRight:
                body = Rect::make(0, 0, b.width() - h, b.height());
                arrow.moveTo({body.maxX(), arrowOffset_ - half});
                arrow.lineTo({b.maxX(), arrowOffset_});
                arrow.lineTo({body.maxX(), arrowOffset_ + half});
                break;
            default: break;
        }
        arrow.close();
        Path shape = Path::roundedRect(body, theme_.outerCornerRadius);
        // Body and arrow form one clip path, so a single gradient over the full bubble height runs
        // through both without a seam.
        shape.append(arrow);
        context.saveGState();
        context.addPath(shape);
        context.clip();
        Gradient gradient{{{0, theme_.fillTopColor}, {1, theme_.fillBottomColor}}};
        context.drawLinearGradient(gradient, {0, b.minY()}, {0, b.maxY()});
        context.restoreGState();
    }

private:
    // A reference, not a copy: the theme passed in must outlive the bubble, and drawing uses the
    // values it holds at that moment.
    const PopoverTheme& theme_;
    PopoverArrowDirection direction_ = PopoverArrowDirectionUp;
    double arrowOffset_ = 0;
};

}  // namespace

std::shared_ptr<PopoverController> PopoverController::create(std::shared_ptr<ViewController> content) {
    return std::shared_ptr<PopoverController>(new PopoverController(std::move(content)));
}

PopoverController::~PopoverController() {
    // The window may hold these views too, so releasing the controller alone could leave them on
    // screen.
    if (bubble_) bubble_->removeFromSuperview();
    if (backdrop_) backdrop_->removeFromSuperview();
}

void PopoverController::setPopoverContentSize(Size size, bool) {
    contentSize_ = size;
    // A visible popover is laid out again at once; otherwise the size waits for the next
    // presentation.
    if (visible_) layoutBubble();
}

void PopoverController::presentPopoverFromRect(Rect rect, const std::shared_ptr<View>& inView,
                                               unsigned permittedArrowDirections, bool animated) {
    if (!inView || !content_) return;
    auto window = inView->window();
    if (!window) return;
    auto keep = self<PopoverController>();
    // Presenting again first closes the current popover, without animation and without consulting
    // the delegate.
    if (visible_) dismissPopoverAnimated(false);
    window_ = window;
    // Converted once, at presentation: a later layout reuses this rectangle even if the view has
    // moved since.
    anchor_ = inView->convertRectToView(rect, nullptr);
    // Zero counts as any direction, because an empty mask would leave layoutBubble with no
    // placement to use.
    permitted_ = permittedArrowDirections ? permittedArrowDirections : unsigned(PopoverArrowDirectionAny);

    backdrop_ = View::create(window->bounds());
    backdrop_->setBackgroundColor(Color::clear());
    // The controller owns the backdrop, so a strong capture in its tap handler could form a cycle
    // that keeps both alive.
    std::weak_ptr<PopoverController> weak = keep;
    backdrop_->addGestureRecognizer(TapGestureRecognizer::create(keep, [weak](GestureRecognizer&) {
        if (auto me = weak.lock()) me->userDismiss();
    }));
    bubble_ = std::make_shared<PopoverBubbleView>(theme_);
    DrawnScreenCheck::markFloating(bubble_);  // lies over the screen's rows on purpose, put away by a touch beside it
    // The backdrop goes in before the bubble, so the bubble lies on top and only taps beside it
    // reach the backdrop.
    window->addSubview(backdrop_);
    window->addSubview(bubble_);
    auto contentView = content_->view();
    content_->beginAppearanceTransition(true, animated);
    bubble_->addSubview(contentView);
    visible_ = true;
    layoutBubble();
    content_->scheduleEndAppearance(animated);
}

void PopoverController::layoutBubble() {
    auto window = window_.lock();
    if (!window || !bubble_) return;
    const PopoverTheme& t = theme_;
    Rect w = window->bounds();
    double margin = t.minimumEdgeDistance, inset = t.viewContentInset;
    Size body{contentSize_.width + 2 * inset, contentSize_.height + 2 * inset};
    struct Placement {
        PopoverArrowDirection direction;
        Rect frame;
        bool fits;
    };
    // Works out the frame for one direction. The bubble touches the anchor on the arrow's axis and
    // is clamped to the margins only on the other. In a window 400 wide with margin 10, a body 200
    // wide and an anchor centred at 350, x would be 250 but becomes 190. The inner std::max keeps
    // the clamp range valid when the body is too large for the window.
    auto place = [&](PopoverArrowDirection direction) {
        Rect f;
        if (direction == PopoverArrowDirectionUp || direction == PopoverArrowDirectionDown) {
            double height = body.height + t.arrowHeight;
            double x =
                std::clamp(anchor_.midX() - body.width / 2, margin, std::max(margin, w.maxX() - margin - body.width));
            double y = direction == PopoverArrowDirectionUp ? anchor_.maxY() : anchor_.minY() - height;
            f = Rect::make(x, y, body.width, height);
        } else {
            double width = body.width + t.arrowHeight;
            double y =
                std::clamp(anchor_.midY() - body.height / 2, margin, std::max(margin, w.maxY() - margin - body.height));
            double x = direction == PopoverArrowDirectionLeft ? anchor_.maxX() : anchor_.minX() - width;
            f = Rect::make(x, y, width, body.height);
        }
        // The tiny tolerance keeps rounding errors from rejecting a frame that lies exactly on the
        // margin.
        bool fits = f.minX() >= margin - 1e-9 && f.minY() >= margin - 1e-9 && f.maxX() <= w.maxX() - margin + 1e-9 &&
                    f.maxY() <= w.maxY() - margin + 1e-9;
        return Placement{direction, f, fits};
    };
    // Directions are tried in the order up, down, left, right, and the first permitted one that
    // fits wins.
    std::optional<Placement> chosen;
    for (auto direction :
         {PopoverArrowDirectionUp, PopoverArrowDirectionDown, PopoverArrowDirectionLeft, PopoverArrowDirectionRight}) {
        if (!(permitted_ & direction)) continue;
        Placement p = place(direction);
        if (!chosen) chosen = p;  // the first permitted one when none fits
        if (p.fits) {
            chosen = p;
            break;
        }
    }
    arrowDirection_ = chosen->direction;
    Rect f = chosen->frame;
    bubble_->setFrame(f);
    Rect content;
    double arrowOffset;
    // The content frame and arrowOffset are relative to the bubble, while arrowPoint_ is in window
    // coordinates. Subtracting the frame's origin keeps the arrow on the anchor when the bubble
    // was pushed sideways: with the anchor centre at 350 and the bubble at 190, the offset is 160.
    switch (arrowDirection_) {
        case PopoverArrowDirectionUp:
            content = Rect::make(inset, t.arrowHeight + inset, contentSize_.width, contentSize_.height);
            arrowPoint_ = {anchor_.midX(), f.minY()};
            arrowOffset = anchor_.midX() - f.minX();
            break;
        case PopoverArrowDirectionDown:
            content = Rect::make(inset, inset, contentSize_.width, contentSize_.height);
            arrowPoint_ = {anchor_.midX(), f.maxY()};
            arrowOffset = anchor_.midX() - f.minX();
            break;
        case PopoverArrowDirectionLeft:
            content = Rect::make(t.arrowHeight + inset, inset, contentSize_.width, contentSize_.height);
            arrowPoint_ = {f.minX(), anchor_.midY()};
            arrowOffset = anchor_.midY() - f.minY();
            break;
        default:
            content = Rect::make(inset, inset, contentSize_.width, contentSize_.height);
            arrowPoint_ = {f.maxX(), anchor_.midY()};
            arrowOffset = anchor_.midY() - f.minY();
            break;
    }
    static_cast<PopoverBubbleView&>(*bubble_).setArrow(arrowDirection_, arrowOffset);
    if (content_->isViewLoaded()) content_->view()->setFrame(content);
}

void PopoverController::dismissPopoverAnimated(bool animated) {
    if (!visible_) return;
    // Holds the controller until the end, since the appearance calls below may drop the last
    // outside reference to it.
    auto keep = self<PopoverController>();
    // Cleared before the content is told, so a dismiss call made from its callbacks returns at the
    // check above.
    visible_ = false;
    content_->beginAppearanceTransition(false, animated);
    if (content_->isViewLoaded()) content_->view()->removeFromSuperview();
    bubble_->removeFromSuperview();
    backdrop_->removeFromSuperview();
    bubble_.reset();
    backdrop_.reset();
    content_->scheduleEndAppearance(animated);
}

void PopoverController::userDismiss() {
    if (!visible_) return;
    auto keep = self<PopoverController>();
    // The delegate can refuse, in which case nothing has changed yet and the popover stays up.
    if (auto d = delegate(); d && !d->popoverControllerShouldDismissPopover(*this)) return;
    dismissPopoverAnimated(true);
    // The delegate is fetched again because it may have been replaced or released during the
    // dismissal. It hears of dismissals by the user only, not of direct calls to
    // dismissPopoverAnimated.
    if (auto d = delegate()) d->popoverControllerDidDismissPopover(*this);
}

}  // namespace platform
