/*
 * Builds the oval mask as part of setting the picture, so setting it again after a resize renews
 * the mask.
 */
#include "app/look/RoundedImageVIew.h"

#include "platform/graphics/Path.h"

std::shared_ptr<RoundedImageVIew> RoundedImageVIew::create(platform::Rect frame) {
    return std::make_shared<RoundedImageVIew>(frame);
}

void RoundedImageVIew::setImage(std::shared_ptr<platform::Image> image) {
    ImageView::setImage(std::move(image));
    layer().setMaskPath(platform::Path::ellipseInRect(bounds()));
    setClipsToBounds(true);
}
