/*
 * Chooses between the normal and the highlighted image and works out where it lies in the bounds.
 * Drawing paints the plain view first, then the placements, which are computed anew from the
 * current state, so a setter only has to ask for a redraw.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/Renderer.h"
#include "platform/ui/ViewDrawing.h"

namespace platform {

std::shared_ptr<ImageView> ImageView::create(Rect frame) { return std::make_shared<ImageView>(frame); }

std::shared_ptr<ImageView> ImageView::create(std::shared_ptr<Image> image) {
    Size size = image ? image->size() : Size{};
    auto view = create(Rect::make(0, 0, size.width, size.height));
    view->setImage(std::move(image));
    return view;
}

ImageView::ImageView(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void ImageView::setImage(std::shared_ptr<Image> image) {
    image_ = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<Image> ImageView::currentImage() const {
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

// Goes by the normal image even while the highlighted one is shown, so highlighting does not
// change the fitted size.
Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{0, 0}; }

std::vector<ImagePlacement> ImageView::imagePlacements() const {
    auto image = currentImage();
    if (!image) return {};
    // Uses the size of the bounds with a zero origin, so a shifted bounds origin does not enter
    // the placement.
    const Rect b = Rect::make(0, 0, bounds().width(), bounds().height());
    return {ImagePlacement{image, Renderer::imageRect(image->size(), b, contentMode())}};
}

void ImageView::draw(GraphicsContext& context, Rect shown) {
    View::draw(context, shown);
    drawing::drawImagePlacements(*this, context);
}

}  // namespace platform
