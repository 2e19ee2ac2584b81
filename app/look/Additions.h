#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

// Image helpers: the tall-screen variant of a named image, and a stretchable copy.
class Additions {
public:
    static constexpr const char* kTallScreenSuffix = "-568h@2x";

    // The main bundle's image `name`; on a phone whose main screen is 568 points high at scale 2, the image
    // "<name>-568h@2x" (before the extension, when the name has one) when it exists, marked scale 2.
    static std::shared_ptr<platform::Image> imageNamedForDevice(const std::string& name);
    // The name of the tall-screen variant of `name`.
    static std::string tallScreenVariantName(const std::string& name);
    // A stretchable copy with caps of `capSize` on both sides of each axis.
    static std::shared_ptr<platform::Image> resizableImagePortableWithCapSize(const platform::Image& image,
                                                                              platform::Size capSize);
};
