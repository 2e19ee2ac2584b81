#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/graphics/GraphicsContextCairo.h"
#include "platform/graphics/ImageDecoder.h"

// The effects a drawing operation is painted with: the state's alpha and blend mode, and shadows (blurred
// silhouettes, cast from a picture's pixels or from a path).

namespace platform {

namespace {

// A box blur's averages: the rounded mean of a window of `window` bytes by the window's sum, looked up rather
// than divided (a pass divides once per byte).
std::vector<unsigned char> boxAverages(int window) {
    std::vector<unsigned char> averages(static_cast<size_t>(255 * window + 1));
    for (size_t sum = 0; sum < averages.size(); ++sum)
        averages[sum] = static_cast<unsigned char>((static_cast<int>(sum) + window / 2) / window);
    return averages;
}

// One pass of a box blur of `radius` along x over rows [y0, y1) and columns [x0, x1) of an A8 bitmap; what lies
// beyond the columns counts as empty. A row the same as the one above it (most rows of a shape with straight
// sides) takes that row's result.
void boxBlurRows(unsigned char* data, int stride, int x0, int y0, int x1, int y1, int radius,
                 const std::vector<unsigned char>& averages) {
    const int length = x1 - x0;
    std::vector<unsigned char> source(static_cast<size_t>(length));
    for (int y = y0; y < y1; ++y) {
        unsigned char* row = data + static_cast<size_t>(y) * stride + x0;
        if (y > y0 && std::memcmp(source.data(), row, source.size()) == 0) {
            std::memcpy(row, row - stride, source.size());
            continue;
        }
        std::memcpy(source.data(), row, source.size());
        int sum = 0;
        for (int i = 0; i <= radius && i < length; ++i) sum += source[i];
        for (int i = 0; i < length; ++i) {
            row[i] = averages[sum];
            if (int add = i + radius + 1; add < length) sum += source[add];
            if (int remove = i - radius; remove >= 0) sum -= source[remove];
        }
    }
}

// The same pass along y, row by row over all the columns at once (a column at a time would read the bitmap a
// byte per row, across the whole of it). Where the row entering the window is the same as the one leaving it,
// the sums stay and the next row is the same as this one.
void boxBlurColumns(unsigned char* data, int stride, int x0, int y0, int x1, int y1, int radius,
                    const std::vector<unsigned char>& averages) {
    const int width = x1 - x0, length = y1 - y0;
    std::vector<unsigned char> source(static_cast<size_t>(width) * static_cast<size_t>(length));
    auto sourceRow = [&](int i) { return source.data() + static_cast<size_t>(i) * static_cast<size_t>(width); };
    for (int i = 0; i < length; ++i)
        std::memcpy(sourceRow(i), data + static_cast<size_t>(y0 + i) * stride + x0, static_cast<size_t>(width));
    std::vector<int> sums(static_cast<size_t>(width), 0);
    for (int i = 0; i <= radius && i < length; ++i)
        for (int x = 0; x < width; ++x) sums[x] += sourceRow(i)[x];
    bool same = false;  // whether the sums are those of the row above
    for (int i = 0; i < length; ++i) {
        unsigned char* row = data + static_cast<size_t>(y0 + i) * stride + x0;
        if (same) std::memcpy(row, row - stride, static_cast<size_t>(width));
        else
            for (int x = 0; x < width; ++x) row[x] = averages[sums[x]];
        const int add = i + radius + 1, remove = i - radius;
        same = add < length && remove >= 0 &&
               std::memcmp(sourceRow(add), sourceRow(remove), static_cast<size_t>(width)) == 0;
        if (same) continue;
        if (add < length)
            for (int x = 0; x < width; ++x) sums[x] += sourceRow(add)[x];
        if (remove >= 0)
            for (int x = 0; x < width; ++x) sums[x] -= sourceRow(remove)[x];
    }
}

}  // namespace

void blurSilhouette(cairo_surface_t* mask, int radius, int left, int top, int right, int bottom) {
    if (radius <= 0) return;
    cairo_surface_flush(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const int maskWidth = cairo_image_surface_get_width(mask), maskHeight = cairo_image_surface_get_height(mask);
    int x0 = maskWidth, y0 = maskHeight, x1 = -1, y1 = -1;
    auto drawn = [](unsigned char value) { return value != 0; };
    for (int y = 0; y < maskHeight; ++y) {
        const unsigned char* row = data + static_cast<size_t>(y) * stride;
        const unsigned char* first = std::find_if(row, row + maskWidth, drawn);
        if (first == row + maskWidth) continue;
        const auto last =
            std::find_if(std::make_reverse_iterator(row + maskWidth), std::make_reverse_iterator(first), drawn);
        x0 = std::min(x0, static_cast<int>(first - row));
        x1 = std::max(x1, static_cast<int>(last.base() - row) - 1);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    if (x1 >= 0) {
        const int spread = 3 * radius + 1;
        x0 = std::max({0, left, x0 - spread}), y0 = std::max({0, top, y0 - spread});
        x1 = std::min({maskWidth, right, x1 + spread + 1}), y1 = std::min({maskHeight, bottom, y1 + spread + 1});
        const auto averages = boxAverages(2 * radius + 1);
        for (int pass = 0; pass < 3 && x1 > x0 && y1 > y0; ++pass) {
            boxBlurRows(data, stride, x0, y0, x1, y1, radius, averages);
            boxBlurColumns(data, stride, x0, y0, x1, y1, radius, averages);
        }
    }
    cairo_surface_mark_dirty(mask);
}

void GraphicsContext::withEffects(const std::function<void()>& draw) {
    const State& s = state();
    bool shadow = s.shadow && s.shadow->color.alpha > 0;
    if (!shadow && s.alpha >= 1) {
        cairo_set_operator(cr_, cairoOperator(s.blend));
        draw();
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        return;
    }
    // Draw into a group (keeping the current path for the operation), then composite it with shadow and alpha.
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_push_group(cr_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    draw();
    cairo_pattern_t* picture = cairo_pop_group(cr_);
    cairo_path_destroy(path);
    cairo_new_path(cr_);
    poppedReach_ = 0;
    compositeWithEffects(picture);
    cairo_pattern_destroy(picture);
}

namespace {

// Whether `picture` (a layer's bitmap) paints every pixel of the clip opaquely: the clip is one rectangle of whole
// device pixels, the bitmap lies over all of it, and each of its pixels there is opaque.
bool opaqueOverClip(cairo_t* cr, cairo_pattern_t* picture) {
    cairo_surface_t* group = nullptr;
    if (cairo_pattern_get_surface(picture, &group) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(group) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(group) != CAIRO_FORMAT_ARGB32)
        return false;
    // From device pixels to the bitmap's: only a move by whole pixels will do.
    cairo_matrix_t pattern, toUser, matrix;
    cairo_pattern_get_matrix(picture, &pattern);
    cairo_get_matrix(cr, &toUser);
    if (cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS) return false;
    cairo_matrix_multiply(&matrix, &toUser, &pattern);
    if (std::fabs(matrix.xx - 1) > 1e-9 || std::fabs(matrix.yy - 1) > 1e-9 || std::fabs(matrix.xy) > 1e-9 ||
        std::fabs(matrix.yx) > 1e-9)
        return false;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool opaque = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1;
    if (opaque) {
        // The clip in device pixels, and where the bitmap's pixels lie among them.
        const cairo_rectangle_t& r = list->rectangles[0];
        double offsetX = 0, offsetY = 0;
        cairo_surface_get_device_offset(group, &offsetX, &offsetY);
        const double originX = -offsetX - matrix.x0, originY = -offsetY - matrix.y0;  // device pixel of bitmap (0, 0)
        const int x0 = static_cast<int>(std::lround(r.x - originX)), y0 = static_cast<int>(std::lround(r.y - originY));
        const int x1 = x0 + static_cast<int>(std::lround(r.width)), y1 = y0 + static_cast<int>(std::lround(r.height));
        opaque = std::fabs(originX - std::round(originX)) < 1e-9 && std::fabs(originY - std::round(originY)) < 1e-9 &&
                 x0 >= 0 && y0 >= 0 && x1 <= cairo_image_surface_get_width(group) &&
                 y1 <= cairo_image_surface_get_height(group) && x1 > x0 && y1 > y0;
        if (opaque) {
            cairo_surface_flush(group);
            const unsigned char* data = cairo_image_surface_get_data(group);
            const int stride = cairo_image_surface_get_stride(group);
            for (int y = y0; y < y1 && opaque; ++y) {
                const auto* row =
                    reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
                for (int x = x0; x < x1; ++x)
                    if ((row[x] >> 24) != 0xff) {
                        opaque = false;
                        break;
                    }
            }
        }
    }
    cairo_rectangle_list_destroy(list);
    return opaque;
}

}  // namespace

void GraphicsContext::compositeWithEffects(cairo_pattern_t* picture) {
    const State& s = state();
    if (recording_) {
        // How far this picture's shadow (and the shadows inside it) reach, for drawAsLayer's bands.
        int reach = poppedReach_;
        if (s.shadow && s.shadow->color.alpha > 0)
            reach += static_cast<int>(std::ceil(std::fabs(s.shadow->offset.height) * scale_)) +
                     3 * static_cast<int>(std::lround(s.shadow->blur * scale_ / 2)) + 3;
        currentReach() = std::max(currentReach(), reach);
        poppedReach_ = 0;
        // A recorded group counts as unbounded when painted: record a fill of where it drew instead.
        cairo_surface_t* group = nullptr;
        if (cairo_pattern_get_surface(picture, &group) == CAIRO_STATUS_SUCCESS &&
            cairo_surface_get_type(group) == CAIRO_SURFACE_TYPE_RECORDING) {
            double x = 0, y = 0, width = 0, height = 0;
            cairo_recording_surface_ink_extents(group, &x, &y, &width, &height);
            if (width > 0 && height > 0) {
                if (s.shadow && s.shadow->color.alpha > 0) paintShadow(picture, *s.shadow, s.alpha);
                cairo_save(cr_);
                cairo_identity_matrix(cr_);
                cairo_rectangle(cr_, x, y, width, height);
                cairo_set_source_rgba(cr_, 0, 0, 0, 1);
                cairo_fill(cr_);
                cairo_restore(cr_);
            } else if (width < 0 || height < 0) {
                cairo_save(cr_);
                cairo_set_source(cr_, picture);
                cairo_paint(cr_);  // unbounded, and told so
                cairo_restore(cr_);
            }
            return;
        }
    }
    cairo_set_operator(cr_, cairoOperator(s.blend));
    // A shadow lies beneath its picture: where the picture is opaque over all of the clip, none of it shows.
    if (s.shadow && s.shadow->color.alpha > 0 &&
        !(s.alpha >= 1 && s.blend == BlendMode::Normal && opaqueOverClip(cr_, picture)))
        paintShadow(picture, *s.shadow, s.alpha);
    cairo_set_source(cr_, picture);
    cairo_paint_with_alpha(cr_, s.alpha);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
}

bool GraphicsContext::clipIsPixelAligned() const {
    // Cairo lists the clip as rectangles only when it is a region of whole device pixels (asked in device space,
    // so that a turned transform does not hide such a region).
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr_);
    cairo_restore(cr_);
    bool aligned = list->status == CAIRO_STATUS_SUCCESS;
    cairo_rectangle_list_destroy(list);
    return aligned;
}

void GraphicsContext::paintShadow(cairo_pattern_t* picture, const Shadow& shadow, double alpha) {
    cairo_surface_t* group = nullptr;
    if (cairo_pattern_get_surface(picture, &group) != CAIRO_STATUS_SUCCESS) return;
    const int radius = static_cast<int>(std::lround(shadow.blur * scale_ / 2));
    const int margin = 3 * radius + 3;  // how far the blur spreads what was drawn, and a pixel of filtering
    const double dx = shadow.offset.width * scale_, dy = shadow.offset.height * scale_;
    if (recording_) {
        // No pixels to blur: record a fill of where the shadow can fall, so that the extent holds it.
        double x0 = 0, y0 = 0, width = 0, height = 0;
        if (cairo_surface_get_type(group) == CAIRO_SURFACE_TYPE_RECORDING)
            cairo_recording_surface_ink_extents(group, &x0, &y0, &width, &height);
        if (width < 0 || height < 0) {
            cairo_save(cr_);
            cairo_set_source(cr_, picture);
            cairo_paint(cr_);  // unbounded, and told so
            cairo_restore(cr_);
        }
        if (width <= 0 || height <= 0) return;
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_rectangle(cr_, std::floor(x0 + dx) - margin, std::floor(y0 + dy) - margin, width + 2.0 * margin + 1,
                        height + 2.0 * margin + 1);
        setSource(cr_, shadow.color);
        cairo_fill(cr_);
        cairo_restore(cr_);
        return;
    }
    const int width = pixelWidth(), height = pixelHeight();
    // The silhouette, moved by the offset (in device pixels), as an alpha mask over the part of the bitmap the
    // shadow can reach: the picture's pixels, moved, and the blur's margin around them.
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(group, &offsetX, &offsetY);
    int left = 0, top = 0, right = width, bottom = height;
    if (cairo_surface_get_type(group) == CAIRO_SURFACE_TYPE_IMAGE) {
        const double groupX = -offsetX + dx, groupY = -offsetY + dy;
        left = std::max(0, static_cast<int>(std::floor(groupX)) - margin);
        top = std::max(0, static_cast<int>(std::floor(groupY)) - margin);
        right = std::min(width, static_cast<int>(std::ceil(groupX + cairo_image_surface_get_width(group))) + margin);
        bottom = std::min(height, static_cast<int>(std::ceil(groupY + cairo_image_surface_get_height(group))) + margin);
        if (right <= left || bottom <= top) return;
    }
    castShadow(shadow, alpha, left, top, right, bottom, [&](cairo_t* mcr) {
        cairo_set_source(mcr, picture);
        cairo_paint(mcr);
    });
}

void GraphicsContext::castShadow(const Shadow& shadow, double alpha, int left, int top, int right, int bottom,
                                 const std::function<void(cairo_t*)>& paintSilhouette) {
    const int radius = static_cast<int>(std::lround(shadow.blur * scale_ / 2));
    const double dx = shadow.offset.width * scale_, dy = shadow.offset.height * scale_;
    const int width = pixelWidth(), height = pixelHeight();
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top);
    cairo_surface_set_device_offset(mask, -left, -top);
    cairo_t* mcr = cairo_create(mask);
    cairo_translate(mcr, dx, dy);
    cairo_matrix_t device;
    cairo_get_matrix(cr_, &device);
    cairo_transform(mcr, &device);
    paintSilhouette(mcr);
    cairo_destroy(mcr);

    // In bitmap pixels, the blur's range is that of a mask over the whole bitmap; the mask holds all of it.
    blurSilhouette(mask, radius, std::max(0, -left), std::max(0, -top), width - left, height - top);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    setSource(cr_, shadow.color.withAlpha(shadow.color.alpha * alpha));
    cairo_mask_surface(cr_, mask, 0, 0);
    cairo_restore(cr_);
    cairo_surface_destroy(mask);
}

namespace {

// Blurred silhouettes of shadow paths, the latest few: a shape that moves by whole pixels casts the same shadow.
struct ShadowMaskKey {
    Path path;
    double scaleX = 1, scaleY = 1;  // device pixels per point
    int radius = 0;
    int rowsFrom = 0, rowsTo = 0;  // the mask's rows that lie on the bitmap
    bool operator==(const ShadowMaskKey&) const = default;
};
struct ShadowMasks {
    static constexpr size_t kKept = 4;
    std::mutex mutex;
    std::vector<std::pair<ShadowMaskKey, cairo_surface_t*>> masks;  // oldest first
    ~ShadowMasks() {
        for (auto& entry : masks) cairo_surface_destroy(entry.second);
    }
};
ShadowMasks& shadowMasks() {
    static ShadowMasks* masks = new ShadowMasks;  // lives as long as the process (drawing may run at exit)
    return *masks;
}

}  // namespace

bool GraphicsContext::castShadowOfPath(const Path& path) {
    const State& s = state();
    if (!s.shadow || s.shadow->color.alpha <= 0) return true;
    if (recording_ || fullPixelHeight_ > 0 || path.isEmpty() || s.blend != BlendMode::Normal) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return false;
    const Shadow& shadow = *s.shadow;
    const int radius = static_cast<int>(std::lround(shadow.blur * scale_ / 2));
    const int margin = 3 * radius + 3;
    const Rect box = path.bounds();
    // The shadow's corner in device pixels. The silhouette is cast with its corner on a whole pixel, and the copy
    // moved to its place within a pixel (exact where the corner is on a whole pixel, as a shape at rest is; a
    // blur moved by part of a pixel while it slides looks the same).
    const double x0 = m.xx * box.minX() + m.x0 + shadow.offset.width * scale_;
    const double y0 = m.yy * box.minY() + m.y0 + shadow.offset.height * scale_;
    const double shiftX = x0 - std::floor(x0), shiftY = y0 - std::floor(y0);
    const int left = static_cast<int>(std::floor(x0)) - margin, top = static_cast<int>(std::floor(y0)) - margin;
    const int maskWidth = static_cast<int>(std::ceil(m.xx * box.width())) + 2 * margin;
    const int maskHeight = static_cast<int>(std::ceil(m.yy * box.height())) + 2 * margin;
    if (maskWidth > ImageDecoder::kMaxDimension || maskHeight > ImageDecoder::kMaxDimension) return false;
    // What casts the shadow is cut at the bitmap's top and bottom, as a shadow drawn from a picture's pixels is.
    const int rowsFrom = std::max(0, -top), rowsTo = std::min(maskHeight, pixelHeight() - top);
    if (rowsTo <= rowsFrom) return true;
    ShadowMaskKey key{path, m.xx, m.yy, radius, rowsFrom, rowsTo};
    ShadowMasks& cache = shadowMasks();
    cairo_surface_t* mask = nullptr;
    {
        std::lock_guard lock(cache.mutex);
        for (auto& [k, made] : cache.masks)
            if (k == key) mask = cairo_surface_reference(made);
    }
    if (!mask) {
        mask = cairo_image_surface_create(CAIRO_FORMAT_A8, maskWidth, maskHeight);
        cairo_t* mcr = cairo_create(mask);
        cairo_rectangle(mcr, 0, rowsFrom, maskWidth, rowsTo - rowsFrom);
        cairo_clip(mcr);
        // The shape in device pixels, its corner at (margin, margin) in the mask.
        cairo_matrix_t moved = m;
        moved.x0 = margin - m.xx * box.minX();
        moved.y0 = margin - m.yy * box.minY();
        cairo_set_matrix(mcr, &moved);
        path.addTo(mcr);
        cairo_set_source_rgba(mcr, 0, 0, 0, 1);
        cairo_fill(mcr);
        cairo_destroy(mcr);
        blurSilhouette(mask, radius, 0, rowsFrom, maskWidth, rowsTo);
        std::lock_guard lock(cache.mutex);
        if (cache.masks.size() >= ShadowMasks::kKept) {
            cairo_surface_destroy(cache.masks.front().second);
            cache.masks.erase(cache.masks.begin());
        }
        cache.masks.emplace_back(std::move(key), cairo_surface_reference(mask));
    }
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    setSource(cr_, shadow.color.withAlpha(shadow.color.alpha * s.alpha));
    cairo_mask_surface(cr_, mask, left + shiftX, top + shiftY);
    cairo_restore(cr_);
    cairo_surface_destroy(mask);
    return true;
}

}  // namespace platform
