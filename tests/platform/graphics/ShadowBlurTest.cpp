// The shadow blur against a plain box blur written out in full (every row and column blurred on its own): the
// same bytes for shapes whose rows or columns repeat (straight sides, stripes) and for random masks.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/graphics/GraphicsContextCairo.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A mask's bytes, row by row without padding.
Bytes bytesOf(cairo_surface_t* mask) {
    // Cairo may still have drawing pending; flushing completes it before the bytes are read
    // directly.
    cairo_surface_flush(mask);
    const int width = cairo_image_surface_get_width(mask), height = cairo_image_surface_get_height(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const unsigned char* data = cairo_image_surface_get_data(mask);
    Bytes bytes;
    // Rows start a stride apart, which can exceed the width (an A8 row of 30 pixels takes 32
    // bytes), so only the first width bytes of each are copied.
    for (int y = 0; y < height; ++y) bytes.insert(bytes.end(), data + y * stride, data + y * stride + width);
    return bytes;
}

// The blur as described: the drawn extent grown by the spread, within the bounds, three passes of a box of
// `radius` along x then y, each mean rounded, what lies outside the region counting as empty.
Bytes referenceBlur(Bytes bytes, int width, int height, int radius, int left, int top, int right, int bottom) {
    if (radius <= 0) return bytes;
    // The extent starts inverted, so any non-zero byte replaces all four limits, and x1 still at
    // -1 means the mask is empty.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bytes[y * width + x])
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    if (x1 < 0) return bytes;
    // Each of the three passes carries a value at most one radius further, so 3 * radius covers
    // the reach and one pixel is added. Radius 5 gives a spread of 16 and a window of 11.
    const int spread = 3 * radius + 1, window = 2 * radius + 1;
    x0 = std::max({0, left, x0 - spread}), y0 = std::max({0, top, y0 - spread});
    // The far limits become exclusive here, hence the extra 1. Columns 20 to 69 with radius 5 in a
    // mask 90 wide give x0 = 4 and x1 = 86.
    x1 = std::min({width, right, x1 + spread + 1}), y1 = std::min({height, bottom, y1 + spread + 1});
    auto at = [&](const Bytes& b, int x, int y) {
        return x < x0 || x >= x1 || y < y0 || y >= y1 ? 0 : b[y * width + x];
    };
    for (int pass = 0; pass < 3 && x1 > x0 && y1 > y0; ++pass) {
        for (int along = 0; along < 2; ++along) {
            // Each direction reads from a copy, since blurring in place would feed finished means
            // into the sums of their neighbours.
            const Bytes source = bytes;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    int sum = 0;
                    for (int d = -radius; d <= radius; ++d)
                        sum += along == 0 ? at(source, x + d, y) : at(source, x, y + d);
                    // Adding half the window rounds to the nearest value: with a window of 5, a
                    // sum of 7 gives 1 and a sum of 8 gives 2. The divisor stays the full window
                    // at the edges too, so values fade there.
                    bytes[y * width + x] = static_cast<unsigned char>((sum + window / 2) / window);
                }
        }
    }
    return bytes;
}

// Owns its surface and destroys it at the end, so a mask is passed by reference; a copy would
// destroy the same surface again. A new surface starts out all zero.
struct Mask {
    cairo_surface_t* surface;
    explicit Mask(int width, int height) : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height)) {}
    ~Mask() { cairo_surface_destroy(surface); }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    void set(int x, int y, unsigned char value) {
        // This writes behind cairo's back and without a range check; expectSameAsReference marks
        // the surface dirty before it is blurred.
        cairo_image_surface_get_data(surface)[y * cairo_image_surface_get_stride(surface) + x] = value;
    }
};

void expectSameAsReference(Mask& mask, int radius, int left, int top, int right, int bottom) {
    // The blur works in place, so the original bytes are taken first and the reference is computed
    // from them.
    const Bytes before = bytesOf(mask.surface);
    const Bytes expected = referenceBlur(before, mask.width(), mask.height(), radius, left, top, right, bottom);
    cairo_surface_mark_dirty(mask.surface);
    platform::blurSilhouette(mask.surface, radius, left, top, right, bottom);
    const Bytes blurred = bytesOf(mask.surface);
    ASSERT_EQ(blurred.size(), expected.size());
    // The bytes are packed without padding, so index 95 in a mask 90 wide is reported as (5, 1). A
    // failed assertion leaves only this function, and the caller goes on to its next case.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(int(blurred[i]), int(expected[i])) << "at (" << i % mask.width() << ", " << i / mask.width() << ")";
}

TEST(ShadowBlurTest, ShapesWithRepeatedRowsAndColumnsBlurAsEveryRowBlurredOnItsOwn) {
    struct Case {
        const char* name;
        int width, height, radius;
        int left, top, right, bottom;  // the bounds the blur stays within
        // Draws only add to the path; the loop below sets the colour and fills. The lambdas
        // capture nothing, which lets them convert to this plain function pointer.
        void (*draw)(cairo_t*);
    };
    const Case cases[] = {
        {"a rectangle on whole pixels", 90, 120, 5, 0, 0, 90, 120,
         [](cairo_t* cr) { cairo_rectangle(cr, 20, 20, 50, 80); }},
        {"a rectangle as large as the mask", 60, 70, 3, 0, 0, 60, 70,
         [](cairo_t* cr) { cairo_rectangle(cr, 0, 0, 60, 70); }},
        {"a rectangle cut by the bounds", 80, 80, 4, 10, 15, 70, 60,
         [](cairo_t* cr) { cairo_rectangle(cr, 5, 5, 60, 70); }},
        {"a rectangle on parts of pixels", 70, 90, 6, 0, 0, 70, 90,
         [](cairo_t* cr) { cairo_rectangle(cr, 20.3, 20.6, 30.5, 40.2); }},
        {"a rounded rectangle", 100, 100, 7, 0, 0, 100, 100,
         [](cairo_t* cr) {
             // A fresh sub-path keeps cairo from joining an earlier point to the first arc; the
             // straight sides are the lines it adds between one arc and the next.
             cairo_new_sub_path(cr);
             cairo_arc(cr, 40, 40, 15, M_PI, 1.5 * M_PI);
             cairo_arc(cr, 60, 40, 15, 1.5 * M_PI, 2 * M_PI);
             cairo_arc(cr, 60, 60, 15, 0, 0.5 * M_PI);
             cairo_arc(cr, 40, 60, 15, 0.5 * M_PI, M_PI);
             cairo_close_path(cr);
         }},
        {"stripes across and down", 64, 64, 2, 0, 0, 64, 64,
         [](cairo_t* cr) {
             for (int i = 8; i < 56; i += 12) cairo_rectangle(cr, 8, i, 48, 5), cairo_rectangle(cr, i, 8, 3, 48);
         }},
        {"rows repeated exactly a window apart", 40, 60, 2, 0, 0, 40, 60,
         [](cairo_t* cr) {
             // Radius 2 makes a window of 5, the distance between these lines. Moving the window
             // from rows 10 to 14 on to 11 to 15 drops one drawn row and takes in another just
             // like it.
             for (int y = 10; y < 50; y += 5) cairo_rectangle(cr, 10, y, 20, 1);
         }},
        {"no blur", 30, 30, 0, 0, 0, 30, 30, [](cairo_t* cr) { cairo_rectangle(cr, 5, 5, 10, 10); }},
        {"nothing drawn", 30, 30, 4, 0, 0, 30, 30, [](cairo_t*) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mask mask(c.width, c.height);
        cairo_t* cr = cairo_create(mask.surface);
        c.draw(cr);
        // An alpha of 0.8 fills whole pixels with 204 instead of 255, so the means are not taken
        // from full coverage alone.
        cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
        cairo_fill(cr);
        cairo_destroy(cr);
        expectSameAsReference(mask, c.radius, c.left, c.top, c.right, c.bottom);
    }
}

TEST(ShadowBlurTest, RandomMasksWithRunsOfEqualRowsBlurAsEveryRowBlurredOnItsOwn) {
    // The fixed seed repeats the same masks in every run. The numbers are reduced with % because
    // the standard distributions may differ between libraries.
    std::mt19937 random(52);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Sides run from 1 to 48 and the radius from 0 to 6, so a window of up to 13 can be wider
        // than the whole mask.
        const int width = 1 + int(random() % 48), height = 1 + int(random() % 48), radius = int(random() % 7);
        Mask mask(width, height);
        // Runs of equal rows, each row random or a copy of the one above; some bytes left empty.
        std::vector<unsigned char> row(size_t(width), 0);
        for (int y = 0; y < height; ++y) {
            // One row in three is drawn anew and the others repeat the one above; until the first
            // draw the rows are empty.
            if (random() % 3 == 0)
                for (auto& b : row) b = random() % 2 ? 0 : static_cast<unsigned char>(random() % 256);
            for (int x = 0; x < width; ++x) mask.set(x, y, row[size_t(x)]);
        }
        // Each bound moves in by 0 to 3 pixels. In a mask 1 wide, left can be 3 and right -2,
        // which leaves no region, and the mask must then stay as it was.
        const int left = int(random() % 4), top = int(random() % 4);
        const int right = width - int(random() % 4), bottom = height - int(random() % 4);
        expectSameAsReference(mask, radius, left, top, right, bottom);
    }
}

}  // namespace
