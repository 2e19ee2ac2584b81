/*
 * Gives the screen check its access to pixels, through cairo image surfaces and the image's own
 * pixel reader. Pixels exposes a drawn picture's memory, and small helpers compare, mix and print
 * colours. The remaining functions judge a single image: which part of it shows, whether it covers
 * what lies behind it, and whether it has just one colour. The last two work from a grid of
 * samples to keep their cost low on large images.
 */
#include "platform/ui/DrawnScreenPixels.h"

#include <cstdio>

#include <cairo.h>

#include "platform/graphics/Image.h"

namespace platform::drawncheck {

Pixels::Pixels(const Image& image) : scale_(image.scale()) {
    cairo_surface_t* surface = image.surface();
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return;
    // Cairo requires a flush before its pixel memory is read directly, so that pending drawing has
    // reached it.
    cairo_surface_flush(surface);
    // Points into the surface's own memory without copying it, so the surface has to stay alive as
    // long as these pixels are read.
    data_ = cairo_image_surface_get_data(surface);
    stride_ = cairo_image_surface_get_stride(surface);
    width_ = cairo_image_surface_get_width(surface);
    height_ = cairo_image_surface_get_height(surface);
}

// Straight-line distance between the colour channels, from 0 to about 1.73 (black to white) for
// channels between 0 and 1; alpha is ignored.
double distance(const Color& a, const Color& b) {
    double r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
    return std::sqrt(r * r + g * g + bl * bl);
}

// The alpha argument alone sets the mix, not the colours' own alpha, and the result is opaque:
// white over black at 0.25 gives a grey of 0.25.
Color blend(const Color& top, const Color& bottom, double alpha) {
    return Color::rgba(top.red * alpha + bottom.red * (1 - alpha), top.green * alpha + bottom.green * (1 - alpha),
                       top.blue * alpha + bottom.blue * (1 - alpha), 1);
}

std::string hex(const Color& c) { return c.withAlpha(1).hexString(); }

// The pattern may use up to two floating-point values, and one it does not use is ignored. Results
// longer than 95 characters are cut to fit the buffer.
std::string format(const char* pattern, double a, double b) {
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), pattern, a, b);
    return buffer;
}

// The box around the pixels that show, as fractions of the image's size, or nothing if none shows.
// In a 10 by 10 image whose pixels 2 to 7 show both ways, the result starts at 0.2 and is 0.6 wide
// and high.
std::optional<Rect> opaqueFraction(const Image& image) {
    cairo_surface_t* surface = image.surface();
    if (!surface) return std::nullopt;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    if (!data || w <= 0 || h <= 0) return std::nullopt;
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return Rect::make(0, 0, 1, 1);  // no alpha
    // From each edge inwards to the first pixel that shows: an opaque picture takes one row and column each.
    auto shows = [&](int x, int y) {
        // ARGB32 keeps alpha in the top byte of a native 32-bit word; 26 of 255 means a pixel
        // counts from about a tenth of full opacity.
        return (*reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride +
                                                   static_cast<size_t>(x) * 4) >>
                24) >= 26;
    };
    auto rowShows = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (shows(x, y)) return true;
        return false;
    };
    int minY = 0, maxY = h - 1;
    while (minY < h && !rowShows(minY)) ++minY;
    if (minY == h) return std::nullopt;
    while (maxY > minY && !rowShows(maxY)) --maxY;
    // Looks only at the rows found above, since the others hold nothing that shows.
    auto columnShows = [&](int x) {
        for (int y = minY; y <= maxY; ++y)
            if (shows(x, y)) return true;
        return false;
    };
    int minX = 0, maxX = w - 1;
    while (minX < w && !columnShows(minX)) ++minX;
    while (maxX > minX && !columnShows(maxX)) --maxX;
    if (maxX < 0) return std::nullopt;
    return Rect::make(double(minX) / w, double(minY) / h, double(maxX + 1 - minX) / w, double(maxY + 1 - minY) / h);
}

// Tests 25 points on a five by five grid. A resizable image is tested between its caps, the part
// that stretches; another is tested an eighth in from each edge, so rounded corners do not count
// against it. For a width of 80 the columns are 10, 24, 39, 54 and 69.
bool isOpaque(const Image& image) {
    const int w = image.pixelWidth(), h = image.pixelHeight();
    if (w <= 0 || h <= 0) return false;
    const EdgeInsets caps = image.capInsets();
    const double s = image.scale();
    const bool resizable = caps != EdgeInsets{};
    const int x0 = resizable ? int(caps.left * s) : w / 8, x1 = resizable ? w - 1 - int(caps.right * s) : w - 1 - w / 8;
    const int y0 = resizable ? int(caps.top * s) : h / 8, y1 = resizable ? h - 1 - int(caps.bottom * s) : h - 1 - h / 8;
    // Caps that meet or cross leave no middle to test, so the image is not taken as opaque.
    if (x1 < x0 || y1 < y0) return false;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (image.pixelAt(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * j / 4).alpha < 0.99) return false;
    return true;
}

bool isUniform(const Image& image) {
    const int w = image.pixelWidth(), h = image.pixelHeight();
    if (w <= 0 || h <= 0) return true;
    const Color first = image.pixelAt(0, 0);
    // At most 32 samples each way, spread so that the first and last pixels are included; smaller
    // images are read in full.
    const int columns = std::min(w, 32), rows = std::min(h, 32);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // A side of one pixel has no spacing, and the test avoids dividing by zero there.
            const Color c =
                image.pixelAt(columns > 1 ? i * (w - 1) / (columns - 1) : 0, rows > 1 ? j * (h - 1) / (rows - 1) : 0);
            // When the first pixel is fully clear its colour means nothing, so only alpha is
            // compared.
            if (std::fabs(c.alpha - first.alpha) > 0.02 || (first.alpha > 0 && distance(c, first) > 0.02)) return false;
        }
    return true;
}

}  // namespace platform::drawncheck
