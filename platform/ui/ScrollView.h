#pragma once
#include <memory>

#include "platform/ui/View.h"

namespace platform {

class ScrollView;
class Timer;

// Scroll-view delegate; every operation is optional (no-op defaults).
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& targetContentOffset) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) {}
};

// A view whose bounds origin is the content offset over a content area of `contentSize`, with insets.
// Animated offset changes take their final value at once and report the end of the scrolling animation
// after `scrollAnimationDuration` on the clock. The test driver drags through beginDragging / dragBy /
// endDragging; a wheel or a trackpad scrolls through the same path (scrollWithWheel), so delegates, insets,
// paging and the table's cell reuse behave alike however the content is moved.
class ScrollView : public View {
public:
    static constexpr double scrollAnimationDuration = 0.3;
    static std::shared_ptr<ScrollView> create(Rect frame = {});
    explicit ScrollView(Rect frame = {});

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    virtual Size contentSize() const { return contentSize_; }
    virtual void setContentSize(Size size) { contentSize_ = size; }
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset) { setContentOffset(offset, false); }
    virtual void setContentOffset(Point offset, bool animated);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets) { contentInset_ = insets; }
    EdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
    void setScrollIndicatorInsets(EdgeInsets insets) { scrollIndicatorInsets_ = insets; }

    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool paging) { pagingEnabled_ = paging; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isTracking() const { return dragging_; }

    // Scrolls the least distance that shows `rect` (content coordinates) inside the inset bounds.
    void scrollRectToVisible(Rect rect, bool animated);
    // The offsets the content can take (insets included).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    // The driver's drag: a finger movement of `delta` moves the content with it (offset -= delta). At the
    // end, `velocity` is the content offset's speed as the finger lifts (points a second, the finger's turned
    // round); a paging view settles on the nearest page, or after a flick (faster than `flickVelocity`) on the
    // next page the flick's way. Any other view let go faster than `minimumDecelerationVelocity` goes on moving
    // and slows down, its speed falling by `decelerationRate` each millisecond, in steps of
    // `decelerationStepInterval` on the run loop's clock, until it comes to rest or meets the content's edge;
    // each step is a did-scroll, the rest a did-end-decelerating. Touching it (stopDecelerating), dragging or
    // scrolling it, or setting its offset stops it where it is.
    static constexpr double flickVelocity = 300;
    static constexpr double minimumDecelerationVelocity = 100;
    static constexpr double decelerationRate = 0.998;
    static constexpr double decelerationStepInterval = 1.0 / 60;
    void beginDragging();
    void dragBy(Point delta);
    void endDragging(Point velocity = {});
    // A finger comes down on the view: content still moving from a flick stops where it is (with the
    // delegate's did-end-decelerating). Answers whether it was moving.
    bool stopDecelerating();

    // Wheel and trackpad: one turn of the wheel is one short drag by `delta` (as a finger would move: the
    // content moves with it), with the delegate's will-begin-dragging, did-scroll and did-end-dragging; a
    // paging view moves a whole page in the turn's direction and settles there as after a flick.
    void scrollWithWheel(Point delta);
    // Whether the content can move at all along the axes that `delta` moves on (a paging view: to the next
    // page in that direction).
    bool canScrollWithWheel(Point delta) const;
    // The scroll view that a wheel turn over `view` moves: the innermost one around it (it included) that
    // scrolls and can move that way; none when no view can.
    static std::shared_ptr<ScrollView> wheelTarget(View& view, Point delta);

protected:
    // Called whenever the offset changed (before the delegate hears of it).
    virtual void didScroll() {}

private:
    Point clamped(Point offset) const;
    void stepDeceleration();
    void endDeceleration();

    std::weak_ptr<ScrollViewDelegate> delegate_;
    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets scrollIndicatorInsets_;
    bool pagingEnabled_ = false;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool scrollsToTop_ = true;
    bool dragging_ = false;
    bool decelerating_ = false;
    unsigned long long scrollGeneration_ = 0;
    // The deceleration after a flick: from `decelerationStart_` at clock time `decelerationBegan_` towards
    // `decelerationEnd_` (where the speed would fall to nothing), coming to rest at `decelerationRest_` (that
    // point in whole points, or where the content's edge stops it first).
    std::shared_ptr<Timer> decelerationTimer_;
    Point decelerationStart_, decelerationEnd_, decelerationRest_;
    double decelerationBegan_ = 0;
    bool steppingDeceleration_ = false;
};

}  // namespace platform
