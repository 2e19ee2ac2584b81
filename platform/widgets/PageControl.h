#pragma once
#include <memory>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/Control.h"

namespace platform {

// A row of dots, one per page, the current one in its own colour. Dot colours, diameter and spacing are
// settable. A tap on the right half of the control moves to the next page, on the left half to the previous
// one, and sends ValueChanged; setting `currentPage` in code sends nothing.
class PageControl : public Control {
public:
    static std::shared_ptr<PageControl> create(Rect frame = {});
    explicit PageControl(Rect frame = {});

    int numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page);  // kept within the pages
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides) {
        hidesForSinglePage_ = hides;
        setNeedsDisplay();
    }

    Color pageIndicatorTintColor() const { return pageIndicatorColor_; }
    void setPageIndicatorTintColor(Color color) {
        pageIndicatorColor_ = color;
        setNeedsDisplay();
    }
    Color currentPageIndicatorTintColor() const { return currentPageIndicatorColor_; }
    void setCurrentPageIndicatorTintColor(Color color) {
        currentPageIndicatorColor_ = color;
        setNeedsDisplay();
    }
    double dotDiameter() const { return dotDiameter_; }
    void setDotDiameter(double diameter) {
        dotDiameter_ = diameter;
        setNeedsDisplay();
    }
    // The gap between two dots.
    double dotSpacing() const { return dotSpacing_; }
    void setDotSpacing(double spacing) {
        dotSpacing_ = spacing;
        setNeedsDisplay();
    }

    // The size the dots of `pages` pages need.
    Size sizeForNumberOfPages(int pages) const;
    // Where each dot is drawn, centred in the bounds; none when the control shows no dots.
    std::vector<Rect> dotRects() const;
    // Whether the dots show (no pages, or one page with hidesForSinglePage, shows none).
    bool showsDots() const;

    std::vector<Rect> markPlacements() const override { return dotRects(); }
    Size sizeThatFits(Size size) const override;
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override;

protected:
    void didTapInside(Point location) override;

private:
    int numberOfPages_ = 0;
    int currentPage_ = 0;
    bool hidesForSinglePage_ = false;
    Color pageIndicatorColor_ = Color::white(1, 0.2);
    Color currentPageIndicatorColor_ = Color::whiteColor();
    double dotDiameter_ = 7;
    double dotSpacing_ = 9;
};

}  // namespace platform
