#pragma once
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

// Redrawing an image into a target size, in a new transparent bitmap at the main screen's scale.
class ResizingUIImage {
public:
    // The whole image stretched to exactly `size`.
    static std::shared_ptr<platform::Image> sizeToFill(const platform::Image& image, platform::Size size);
    // The largest size of the image's aspect ratio inside `size` (smaller images are enlarged); the answer
    // has that size, not the target's. A target side of 0 leaves that side's ratio at 1.
    static std::shared_ptr<platform::Image> aspectToFit(const platform::Image& image, platform::Size size);
    // The image scaled to cover `size`, centred in a bitmap of exactly `size`; what falls outside is cut off.
    static std::shared_ptr<platform::Image> aspectToFill(const platform::Image& image, platform::Size size);
};
