#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

// Images: drawn scaled (with kept scaled copies), in nine parts by their cap insets, or tiled.

namespace platform {

namespace {
// Whether `v` is a whole number (of device pixels), within rounding.
bool isWhole(double v) { return std::fabs(v - std::round(v)) < 1e-6; }

// Paints the part `source` (in pixels of the image) of `surface` into `target` (user space).
// Scaling filters every source pixel each time; with `keep`, where the part lands on whole device pixels of a
// bitmap, scaled but neither turned nor mirrored, the scaled pixels are made once, as they would be painted here,
// and kept with the image (Image::scaledPixels): the next drawing at that size only copies them.
void paintPart(cairo_t* cr, const Image& image, cairo_surface_t* surface, const Rect& source, const Rect& target,
               bool keep) {
    if (source.isEmpty() || target.isEmpty()) return;
    cairo_save(cr);
    cairo_rectangle(cr, target.origin.x, target.origin.y, target.size.width, target.size.height);
    cairo_clip(cr);
    cairo_translate(cr, target.origin.x, target.origin.y);
    cairo_scale(cr, target.size.width / source.size.width, target.size.height / source.size.height);
    cairo_translate(cr, -source.origin.x, -source.origin.y);
    auto setSource = [&](cairo_t* into) {
        // Pad, so that a scaled edge is not faded against transparency.
        cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, source.origin.x, source.origin.y,
                                                                   source.size.width, source.size.height);
        cairo_set_source_surface(into, part, source.origin.x, source.origin.y);
        cairo_pattern_set_extend(cairo_get_source(into), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(into), CAIRO_FILTER_GOOD);
        cairo_surface_destroy(part);
    };
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double x0 = m.xx * source.minX() + m.x0, x1 = m.xx * source.maxX() + m.x0;
    const double y0 = m.yy * source.minY() + m.y0, y1 = m.yy * source.maxY() + m.y0;
    const bool scaled = std::fabs(m.xx - 1) > 1e-9 || std::fabs(m.yy - 1) > 1e-9;
    cairo_surface_t* copy = nullptr;
    if (keep && scaled && m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0 && isWhole(x0) && isWhole(x1) && isWhole(y0) &&
        isWhole(y1) && cairo_surface_get_type(cairo_get_group_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE) {
        const double left = std::round(x0), top = std::round(y0);
        Image::ScaledKey key{source.minX(),
                             source.minY(),
                             source.width(),
                             source.height(),
                             m.xx,
                             m.yy,
                             static_cast<int>(std::round(x1) - left),
                             static_cast<int>(std::round(y1) - top)};
        copy = image.scaledPixels(key, [&](cairo_t* into) {
            cairo_matrix_t moved = m;
            moved.x0 -= left;
            moved.y0 -= top;
            cairo_set_matrix(into, &moved);
            setSource(into);
            cairo_paint(into);
        });
        if (copy) {
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, copy, left, top);
            cairo_paint(cr);
            cairo_surface_destroy(copy);
        }
    }
    if (!copy) {
        setSource(cr);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}
}  // namespace

void GraphicsContext::drawImage(const Image& image, const Rect& rect) {
    Rect target = rect.standardized();
    if (target.isEmpty()) return;
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    withEffects([&] {
        cairo_surface_t* surface = image.surface();
        double s = image.scale();
        double pw = image.pixelWidth(), ph = image.pixelHeight();
        EdgeInsets caps = image.capInsets();
        if (caps == EdgeInsets{}) {
            paintPart(cr_, image, surface, Rect::make(0, 0, pw, ph), target, keepsScaledImages_);
            return;
        }
        // Nine parts: corners at their size, edges stretched along one side, the middle both ways.
        double left = std::min(caps.left, target.width() / 2), right = std::min(caps.right, target.width() / 2);
        double top = std::min(caps.top, target.height() / 2), bottom = std::min(caps.bottom, target.height() / 2);
        double sx[4] = {0, caps.left * s, pw - caps.right * s, pw};
        double sy[4] = {0, caps.top * s, ph - caps.bottom * s, ph};
        double tx[4] = {target.minX(), target.minX() + left, target.maxX() - right, target.maxX()};
        double ty[4] = {target.minY(), target.minY() + top, target.maxY() - bottom, target.maxY()};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                paintPart(cr_, image, surface,
                          Rect::make(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]),
                          Rect::make(tx[col], ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]),
                          keepsScaledImages_);
    });
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
}

void GraphicsContext::prepareScaledImage(const Image& image, Size size, double scale) {
    if (size.width <= 0 || size.height <= 0 || scale <= 0) return;
    // Drawn into a context of a point: the copy is made whole (it is kept for every place on whole pixels) and
    // only a corner of it painted.
    auto context = create(Size{1, 1}, false, scale);
    context->setKeepsScaledImages(true);
    context->drawImage(image, Rect::make(0, 0, size.width, size.height));
}

void GraphicsContext::drawTiledImage(const Image& image, const Rect& rect) {
    Rect target = rect.standardized();
    if (target.isEmpty()) return;
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    withEffects([&] {
        cairo_save(cr_);
        cairo_rectangle(cr_, target.origin.x, target.origin.y, target.size.width, target.size.height);
        cairo_clip(cr_);
        cairo_scale(cr_, 1 / image.scale(), 1 / image.scale());
        cairo_set_source_surface(cr_, image.surface(), 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_REPEAT);
        cairo_paint(cr_);
        cairo_restore(cr_);
    });
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
}

}  // namespace platform
