#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContextCairo.h"

// Transparency layers: drawing into a picture of its own that is composited with the effects as one, a large one
// in bands, and recordings that tell how far a drawing reaches.

namespace platform {

void GraphicsContext::beginTransparencyLayer() {
    State outer = state();
    cairo_push_group(cr_);
    states_.push_back(outer);
    layerDepths_.push_back(states_.size());
    layerBounded_.push_back(false);
    layerReach_.push_back(0);
    state().alpha = 1;
    state().shadow.reset();
    state().blend = BlendMode::Normal;
}

void GraphicsContext::beginTransparencyLayer(const Rect& rect) {
    // The layer's bitmap is as large as the clip: clip first to the rectangle, in whole device pixels (so that
    // no pixel inside is drawn partly), and lift that clip again before the layer is composited.
    Rect r = rect.standardized();
    double xs[4] = {r.minX(), r.maxX(), r.maxX(), r.minX()}, ys[4] = {r.minY(), r.minY(), r.maxY(), r.maxY()};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        cairo_user_to_device(cr_, &x, &y);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || r.isEmpty())
        x1 = x0 = y1 = y0 = 0;
    beginLayerInDeviceBox(std::floor(x0), std::floor(y0), std::ceil(x1), std::ceil(y1));
}

void GraphicsContext::beginLayerInDeviceBox(double x0, double y0, double x1, double y1) {
    cairo_path_t* path = cairo_copy_path(cr_);  // the current path lives on in the layer
    cairo_save(cr_);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr_, &matrix);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr_);
    cairo_set_matrix(cr_, &matrix);
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
    beginTransparencyLayer();
    layerBounded_.back() = true;
}

cairo_pattern_t* GraphicsContext::popLayer() {
    // Undo saves left open inside the layer; the state is the one the layer began in.
    while (states_.size() > layerDepths_.back()) {
        states_.pop_back();
        cairo_restore(cr_);
    }
    layerDepths_.pop_back();
    states_.pop_back();
    const bool bounded = layerBounded_.back();
    layerBounded_.pop_back();
    poppedReach_ = layerReach_.back();
    layerReach_.pop_back();
    cairo_pattern_t* layer = cairo_pop_group(cr_);
    const State& s = state();
    const bool effects = (s.shadow && s.shadow->color.alpha > 0) || s.alpha < 1;
    if (effects && !recording_ && !clipIsPixelAligned()) {
        // A clip with partly covered pixels takes its share of them once more as the layer is copied, as every
        // drawing with effects does; the shadow is cast by that copy.
        cairo_push_group(cr_);
        cairo_set_source(cr_, layer);
        cairo_paint(cr_);
        cairo_pattern_t* copy = cairo_pop_group(cr_);
        cairo_pattern_destroy(layer);
        layer = copy;
    }
    if (bounded) cairo_restore(cr_);
    return layer;
}

void GraphicsContext::endTransparencyLayer() {
    if (layerDepths_.empty()) return;
    cairo_pattern_t* layer = popLayer();
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    // The layer is a picture already: composited as is, with no further copy of it.
    compositeWithEffects(layer);
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
    cairo_pattern_destroy(layer);
}

void GraphicsContext::drawAsLayer(const Rect& bounds, const std::function<void(GraphicsContext&)>& draw) {
    const State s = state();
    const bool shadow = s.shadow && s.shadow->color.alpha > 0;
    Rect clip = clipBoundingBox();
    if (!recording_ && bounds.width() * bounds.height() * 2 < clip.width() * clip.height()) {
        // Much smaller than the clip: a layer as large as what is drawn.
        Rect extent = extentOfDrawing(draw);
        beginTransparencyLayer(extent);
        draw(*this);
        endTransparencyLayer();
        return;
    }
    // A large picture in bands: the layer would be as large as the clip, in device pixels within the bitmap.
    double cx0, cy0, cx1, cy1;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
    cairo_restore(cr_);
    const int x0 = std::max(0, static_cast<int>(std::floor(cx0))), y0 = std::max(0, static_cast<int>(std::floor(cy0)));
    const int x1 = std::min(pixelWidth(), static_cast<int>(std::ceil(cx1)));
    const int y1 = std::min(pixelHeight(), static_cast<int>(std::ceil(cy1)));
    const double dx = shadow ? s.shadow->offset.width * scale_ : 0, dy = shadow ? s.shadow->offset.height * scale_ : 0;
    const size_t bytes = static_cast<size_t>(std::max(0, x1 - x0)) * 4 * static_cast<size_t>(std::max(0, y1 - y0));
    const int bands = static_cast<int>((bytes + kLayerBandBytes - 1) / kLayerBandBytes);
    // Bands give the same pixels where each is composited on its own (the normal blend mode), the clip has no
    // partly covered pixels, and the silhouette moves by whole pixels (so that each band's part of it is whole).
    if (recording_ || !layerBands_ || bands < 2 || s.blend != BlendMode::Normal || !clipIsPixelAligned() ||
        std::fabs(dx - std::round(dx)) > 1e-9 || std::fabs(dy - std::round(dy)) > 1e-9) {
        beginTransparencyLayer();
        draw(*this);
        endTransparencyLayer();
        return;
    }
    const int rows = (y1 - y0 + bands - 1) / bands;
    // A shadow inside the picture is cast by what lies up to its reach away, maybe in the next band: each band's
    // layer takes in that many rows more on either side, and only the band's own rows are used.
    const int reach = record(draw)->reach_;
    if (reach * 2 >= rows) {
        beginTransparencyLayer();
        draw(*this);
        endTransparencyLayer();
        return;
    }
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    auto clipToRows = [](cairo_t* cr, int top, int bottom) {
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, -kFar, top, 2 * kFar, bottom - top);
        cairo_clip(cr);
        cairo_set_matrix(cr, &matrix);
    };
    // Each band's drawing in a layer of the band only. First the shadow, cast by the bands' silhouettes...
    auto eachBand = [&](const std::function<void(cairo_pattern_t*, int, int)>& use) {
        for (int top = y0; top < y1; top += rows) {
            const int bottom = std::min(y1, top + rows);
            beginLayerInDeviceBox(x0, std::max(y0, top - reach), x1, std::min(y1, bottom + reach));
            draw(*this);
            cairo_pattern_t* band = popLayer();
            use(band, top, bottom);
            cairo_pattern_destroy(band);
        }
    };
    if (shadow) {
        const int radius = static_cast<int>(std::lround(s.shadow->blur * scale_ / 2));
        const int margin = 3 * radius + 3;
        const int left = std::max(0, x0 + static_cast<int>(std::round(dx)) - margin);
        const int top = std::max(0, y0 + static_cast<int>(std::round(dy)) - margin);
        const int right = std::min(pixelWidth(), x1 + static_cast<int>(std::round(dx)) + margin);
        const int bottom = std::min(pixelHeight(), y1 + static_cast<int>(std::round(dy)) + margin);
        if (right > left && bottom > top) {
            cairo_set_operator(cr_, cairoOperator(s.blend));
            const int shift = static_cast<int>(std::round(dy));
            castShadow(*s.shadow, s.alpha, left, top, right, bottom, [&](cairo_t* mcr) {
                eachBand([&](cairo_pattern_t* band, int bandTop, int bandBottom) {
                    cairo_save(mcr);
                    clipToRows(mcr, bandTop + shift, bandBottom + shift);  // the band's rows, moved as the shadow
                    cairo_set_source(mcr, band);
                    cairo_paint(mcr);
                    cairo_restore(mcr);
                });
            });
            cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        }
    }
    // ... then the bands themselves.
    eachBand([&](cairo_pattern_t* band, int bandTop, int bandBottom) {
        cairo_save(cr_);
        clipToRows(cr_, bandTop, bandBottom);
        cairo_set_source(cr_, band);
        cairo_paint_with_alpha(cr_, s.alpha);
        cairo_restore(cr_);
    });
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
}

int GraphicsContext::shadowReach(const std::function<void(GraphicsContext&)>& draw) const {
    return record(draw)->reach_;
}

std::shared_ptr<GraphicsContext> GraphicsContext::record(const std::function<void(GraphicsContext&)>& draw) const {
    auto recording = std::shared_ptr<GraphicsContext>(new GraphicsContext(*this));
    draw(*recording);
    while (!recording->layerDepths_.empty()) recording->endTransparencyLayer();
    return recording;
}

Rect GraphicsContext::extentOfDrawing(const std::function<void(GraphicsContext&)>& draw) const {
    auto recording = record(draw);
    double x = 0, y = 0, width = 0, height = 0;
    cairo_recording_surface_ink_extents(recording->surface_, &x, &y, &width, &height);
    // Cairo tells a drawing without bounds (a paint of the whole plane) by a negative size.
    if (width < 0 || height < 0) return Rect::make(-kFar, -kFar, 2 * kFar, 2 * kFar);
    if (width == 0 || height == 0) return Rect{};
    // Device pixels back to user space: the box around the four corners.
    double xs[4] = {x, x + width, x + width, x}, ys[4] = {y, y, y + height, y + height};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        double ux = xs[i], uy = ys[i];
        cairo_device_to_user(cr_, &ux, &uy);
        x0 = std::min(x0, ux), y0 = std::min(y0, uy), x1 = std::max(x1, ux), y1 = std::max(y1, uy);
    }
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace platform
