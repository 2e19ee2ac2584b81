/*
 * Compares two images exactly, first their pixel sizes and then the memory of their cairo
 * surfaces, stopping at the first row that differs.
 */
#include "tests/support/SameBitmaps.h"

#include <cairo.h>

#include <cstring>

namespace testsupport {

::testing::AssertionResult sameBitmaps(const platform::Image& a, const platform::Image& b) {
    const int width = a.pixelWidth(), height = a.pixelHeight();
    if (width != b.pixelWidth() || height != b.pixelHeight())
        return ::testing::AssertionFailure()
               << "sizes differ: " << width << "x" << height << " and " << b.pixelWidth() << "x" << b.pixelHeight();
    cairo_surface_t* x = a.surface();
    cairo_surface_t* y = b.surface();
    // Cairo requires a flush before direct access to the pixels, so that pending drawing has
    // reached memory.
    cairo_surface_flush(x);
    cairo_surface_flush(y);
    // Goes row by row because strides may differ and padding is not picture: at 4 bytes a pixel, a
    // width of 10 compares 40 bytes.
    for (int row = 0; row < height; ++row)
        if (std::memcmp(cairo_image_surface_get_data(x) + static_cast<size_t>(row) * cairo_image_surface_get_stride(x),
                        cairo_image_surface_get_data(y) + static_cast<size_t>(row) * cairo_image_surface_get_stride(y),
                        static_cast<size_t>(width) * 4) != 0)
            return ::testing::AssertionFailure() << "row " << row << " differs";
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
