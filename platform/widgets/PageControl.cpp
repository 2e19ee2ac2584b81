/*
 * Lays out, draws and handles taps on a centred row of page dots. Both setters keep the current
 * page within the page count, and dotRects is the one source of dot positions for drawing. Taps go
 * through setCurrentPage too, but also send the change event.
 */
#include "platform/widgets/PageControl.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

std::shared_ptr<PageControl> PageControl::create(Rect frame) { return std::make_shared<PageControl>(frame); }

PageControl::PageControl(Rect frame) : Control(frame) {}

void PageControl::setNumberOfPages(int pages) {
    numberOfPages_ = std::max(0, pages);
    // Clamps the current page again: going from 5 pages to 3 while on page 4 moves it to page 2.
    setCurrentPage(currentPage_);
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
    // With no pages the upper limit is still 0, since std::clamp needs a range that isn't
    // reversed.
    currentPage_ = std::clamp(page, 0, std::max(0, numberOfPages_ - 1));
    setNeedsDisplay();
}

bool PageControl::showsDots() const { return numberOfPages_ > 1 || (numberOfPages_ == 1 && !hidesForSinglePage_); }

Size PageControl::sizeForNumberOfPages(int pages) const {
    if (pages <= 0) return Size{0, 0};
    // Gaps lie only between dots: 3 pages at diameter 7 and spacing 9 need 21 + 18 = 39 points.
    double width = pages * dotDiameter_ + (pages - 1) * dotSpacing_;
    return Size{width, std::max(dotDiameter_, 36.0)};
}

Size PageControl::sizeThatFits(Size) const { return sizeForNumberOfPages(numberOfPages_); }

std::vector<Rect> PageControl::dotRects() const {
    std::vector<Rect> rects;
    if (!showsDots()) return rects;
    Rect b = bounds();
    double width = numberOfPages_ * dotDiameter_ + (numberOfPages_ - 1) * dotSpacing_;
    double x = b.midX() - width / 2, y = b.midY() - dotDiameter_ / 2;
    for (int i = 0; i < numberOfPages_; ++i)
        rects.push_back(Rect::make(x + i * (dotDiameter_ + dotSpacing_), y, dotDiameter_, dotDiameter_));
    return rects;
}

void PageControl::drawRect(GraphicsContext& context, Rect) {
    auto rects = dotRects();
    for (size_t i = 0; i < rects.size(); ++i) {
        context.setFillColor(int(i) == currentPage_ ? currentPageIndicatorColor_ : pageIndicatorColor_);
        context.fillEllipseInRect(rects[i]);
    }
}

void PageControl::didTapInside(Point location) {
    if (numberOfPages_ <= 1) return;
    int page = location.x >= bounds().midX() ? currentPage_ + 1 : currentPage_ - 1;
    page = std::clamp(page, 0, numberOfPages_ - 1);
    // A tap past the first or last page changes nothing, so no event is sent.
    if (page == currentPage_) return;
    setCurrentPage(page);
    sendActionsForControlEvents(ControlEventValueChanged);
}

}  // namespace platform
