/*
 * Each method works out a canvas size and a rectangle for the image, and one helper draws the
 * image there. The fitting methods divide the image's sides by a single ratio, which keeps its
 * proportions.
 */
#include "app/look/ResizingUIImage.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Screen.h"

using platform::Rect;
using platform::Size;

namespace {

std::shared_ptr<platform::Image> draw(const platform::Image& image, Size canvas, Rect at) {
    // An empty canvas gives null, so callers must check the result.
    if (canvas.width <= 0 || canvas.height <= 0) return nullptr;
    auto context = platform::GraphicsContext::create(canvas, false, platform::Screen::mainScreen()->scale());
    context->drawImage(image, at);
    return context->makeImage();
}

struct Ratios {
    double width, height;
};

// Image side over target side; a target side of 0 gives 1.
Ratios ratios(const platform::Image& image, Size target) {
    const Size size = image.size();
    return {target.width > 0 ? size.width / target.width : 1.0, target.height > 0 ? size.height / target.height : 1.0};
}

}  // namespace

std::shared_ptr<platform::Image> ResizingUIImage::sizeToFill(const platform::Image& image, Size size) {
    return draw(image, size, Rect::make(0, 0, size.width, size.height));
}

std::shared_ptr<platform::Image> ResizingUIImage::aspectToFit(const platform::Image& image, Size size) {
    const Ratios r = ratios(image, size);
    // The larger ratio makes both sides fit: 400 x 200 into 100 x 100 has ratios 4 and 2, and 4
    // gives 100 x 50.
    const double ratio = std::max(r.width, r.height);
    if (ratio <= 0) return nullptr;
    const Size drawn{image.size().width / ratio, image.size().height / ratio};
    return draw(image, drawn, Rect::make(0, 0, drawn.width, drawn.height));
}

std::shared_ptr<platform::Image> ResizingUIImage::aspectToFill(const platform::Image& image, Size size) {
    const Ratios r = ratios(image, size);
    // The smaller ratio covers the target: the same image is drawn 200 x 100 at x = -50.
    const double ratio = std::min(r.width, r.height);
    // An image side of 0 would otherwise lead to a division by zero.
    if (ratio <= 0) return nullptr;
    const Size drawn{image.size().width / ratio, image.size().height / ratio};
    return draw(image, size,
                Rect::make((size.width - drawn.width) / 2, (size.height - drawn.height) / 2, drawn.width,
                           drawn.height));
}
