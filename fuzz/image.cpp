// Image decoding (PNG, JPEG, GIF): the decoded pixels are read back at the corners.
#include "fuzz/FuzzSupport.h"
#include "platform/graphics/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image = platform::Image::fromData(std::string(fuzzsupport::text(data, size)));
    if (!image) return 0;
    int width = image->pixelWidth(), height = image->pixelHeight();
    (void)image->pixelAt(0, 0);
    (void)image->pixelAt(width - 1, height - 1);
    (void)image->size();
    return 0;
}
