#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/foundation/SharedInstance.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/Placement.h"

namespace platform {

namespace {

constexpr double kFar = 1e6;  // "everywhere" for clip shapes, in user units

struct ContextStack {
    std::mutex mutex;
    std::vector<std::shared_ptr<GraphicsContext>> contexts;
};

std::shared_ptr<ContextStack> contextStack() {
    static SharedInstance<ContextStack> shared;
    return shared.get([] { return std::make_shared<ContextStack>(); });
}

cairo_operator_t cairoOperator(BlendMode mode) {
    switch (mode) {
        case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
        case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
        case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
        case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
        case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
        case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
        case BlendMode::SourceIn: return CAIRO_OPERATOR_IN;
        case BlendMode::SourceOut: return CAIRO_OPERATOR_OUT;
        case BlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
        case BlendMode::DestinationOver: return CAIRO_OPERATOR_DEST_OVER;
        case BlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
        case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::Xor: return CAIRO_OPERATOR_XOR;
    }
    return CAIRO_OPERATOR_OVER;
}

void setSource(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// One pass of a box blur of `radius` over rows [y0, y1) and columns [x0, x1) of an A8 bitmap, along x or y.
void boxBlurPass(unsigned char* data, int stride, int x0, int y0, int x1, int y1, int radius, bool horizontal) {
    int lines = horizontal ? y1 - y0 : x1 - x0;
    int length = horizontal ? x1 - x0 : y1 - y0;
    int window = 2 * radius + 1;
    std::vector<int> source(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> unsigned char& {
            return horizontal ? data[static_cast<size_t>(y0 + line) * stride + x0 + i]
                              : data[static_cast<size_t>(y0 + i) * stride + x0 + line];
        };
        for (int i = 0; i < length; ++i) source[i] = at(i);
        int sum = 0;
        for (int i = 0; i <= radius && i < length; ++i) sum += source[i];
        for (int i = 0; i < length; ++i) {
            at(i) = static_cast<unsigned char>((sum + window / 2) / window);
            int add = i + radius + 1, remove = i - radius;
            if (add < length) sum += source[add];
            if (remove >= 0) sum -= source[remove];
        }
    }
}

// Blurs a shadow's silhouette (an A8 mask) in place: three box passes of `radius` each way, only around what was
// drawn, out to the blur's spread, and within the mask's columns [left, right) and rows [top, bottom) (what lies
// beyond counts as empty).
void blurSilhouette(cairo_surface_t* mask, int radius, int left, int top, int right, int bottom) {
    if (radius <= 0) return;
    cairo_surface_flush(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const int maskWidth = cairo_image_surface_get_width(mask), maskHeight = cairo_image_surface_get_height(mask);
    int x0 = maskWidth, y0 = maskHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < maskHeight; ++y) {
        const unsigned char* row = data + static_cast<size_t>(y) * stride;
        for (int x = 0; x < maskWidth; ++x)
            if (row[x]) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    }
    if (x1 >= 0) {
        const int spread = 3 * radius + 1;
        x0 = std::max({0, left, x0 - spread}), y0 = std::max({0, top, y0 - spread});
        x1 = std::min({maskWidth, right, x1 + spread + 1}), y1 = std::min({maskHeight, bottom, y1 + spread + 1});
        for (int pass = 0; pass < 3 && x1 > x0 && y1 > y0; ++pass) {
            boxBlurPass(data, stride, x0, y0, x1, y1, radius, true);
            boxBlurPass(data, stride, x0, y0, x1, y1, radius, false);
        }
    }
    cairo_surface_mark_dirty(mask);
}

// The half-plane (as a clip shape) on the side of `through` that lies against direction `d`.
void addHalfPlane(cairo_t* cr, Point through, double dx, double dy) {
    double length = std::hypot(dx, dy);
    if (length == 0) return;
    dx /= length;
    dy /= length;
    double px = -dy, py = dx;  // along the boundary line
    cairo_move_to(cr, through.x + px * kFar, through.y + py * kFar);
    cairo_line_to(cr, through.x - px * kFar, through.y - py * kFar);
    cairo_line_to(cr, through.x - px * kFar - dx * kFar, through.y - py * kFar - dy * kFar);
    cairo_line_to(cr, through.x + px * kFar - dx * kFar, through.y + py * kFar - dy * kFar);
    cairo_close_path(cr);
}

void addStops(cairo_pattern_t* pattern, const Gradient& gradient) {
    for (const auto& stop : gradient.stops)
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.location, 0.0, 1.0), stop.color.red,
                                          stop.color.green, stop.color.blue, stop.color.alpha);
}

}  // namespace

// --- Creation and the context stack ---

GraphicsContext::GraphicsContext(Size size, bool opaque, double scale)
    : size_(size), opaque_(opaque), scale_(scale > 0 && std::isfinite(scale) ? scale : 1) {
    auto pixels = [&](double points) {
        double p = std::ceil(std::max(0.0, points) * scale_ - 1e-9);
        return static_cast<int>(std::clamp(p, 1.0, static_cast<double>(ImageDecoder::kMaxDimension)));
    };
    surface_ = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pixels(size.width),
                                          pixels(size.height));
    cr_ = cairo_create(surface_);
    if (opaque) {
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_paint(cr_);
    }
    // User space is in points; device space (the identity matrix) is in pixels.
    cairo_scale(cr_, scale_, scale_);
    cairo_set_line_width(cr_, 1);
    cairo_set_source_rgb(cr_, 0, 0, 0);
}

GraphicsContext::GraphicsContext(const GraphicsContext& like)
    : Object(), size_(like.size_), opaque_(false), scale_(like.scale_), recording_(true) {
    surface_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cr_ = cairo_create(surface_);
    cairo_matrix_t matrix;
    cairo_get_matrix(like.cr_, &matrix);
    cairo_set_matrix(cr_, &matrix);
    cairo_set_line_width(cr_, 1);
    cairo_set_source_rgb(cr_, 0, 0, 0);
}

GraphicsContext::~GraphicsContext() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

std::shared_ptr<GraphicsContext> GraphicsContext::create(Size size, bool opaque, double scale) {
    return std::shared_ptr<GraphicsContext>(new GraphicsContext(size, opaque, scale));
}

std::shared_ptr<GraphicsContext> GraphicsContext::createBand(Size size, double scale, int firstRow, int rows) {
    // Made as a one-row picture first, then given the band's bitmap, moved up to its first row.
    auto context = std::shared_ptr<GraphicsContext>(new GraphicsContext({size.width, 0}, false, scale));
    const int height = static_cast<int>(std::clamp(std::ceil(std::max(0.0, size.height) * context->scale_ - 1e-9),
                                                   1.0, static_cast<double>(ImageDecoder::kMaxDimension)));
    firstRow = std::clamp(firstRow, 0, height - 1);
    rows = std::clamp(rows, 1, height - firstRow);
    const int width = cairo_image_surface_get_width(context->surface_);
    cairo_destroy(context->cr_);
    cairo_surface_destroy(context->surface_);
    context->size_ = size;
    context->fullPixelHeight_ = height;
    context->surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, rows);
    cairo_surface_set_device_offset(context->surface_, 0, -firstRow);
    context->cr_ = cairo_create(context->surface_);
    cairo_scale(context->cr_, context->scale_, context->scale_);
    cairo_set_line_width(context->cr_, 1);
    cairo_set_source_rgb(context->cr_, 0, 0, 0);
    return context;
}

void GraphicsContext::beginImageContext(Size size, bool opaque, double scale) { pushContext(create(size, opaque, scale)); }

std::shared_ptr<Image> GraphicsContext::imageFromCurrentImageContext() {
    auto context = current();
    return context ? context->makeImage() : nullptr;
}

void GraphicsContext::endImageContext() { popContext(); }

void GraphicsContext::pushContext(std::shared_ptr<GraphicsContext> context) {
    auto stack = contextStack();
    std::lock_guard lock(stack->mutex);
    stack->contexts.push_back(std::move(context));
}

void GraphicsContext::popContext() {
    auto stack = contextStack();
    std::shared_ptr<GraphicsContext> popped;  // released outside the lock
    std::lock_guard lock(stack->mutex);
    if (!stack->contexts.empty()) {
        popped = std::move(stack->contexts.back());
        stack->contexts.pop_back();
    }
}

std::shared_ptr<GraphicsContext> GraphicsContext::current() {
    auto stack = contextStack();
    std::lock_guard lock(stack->mutex);
    return stack->contexts.empty() ? nullptr : stack->contexts.back();
}

int GraphicsContext::pixelWidth() const {
    return recording_ ? static_cast<int>(std::ceil(size_.width * scale_)) : cairo_image_surface_get_width(surface_);
}
int GraphicsContext::pixelHeight() const {
    if (fullPixelHeight_ > 0) return fullPixelHeight_;
    return recording_ ? static_cast<int>(std::ceil(size_.height * scale_)) : cairo_image_surface_get_height(surface_);
}

// --- State ---

void GraphicsContext::saveGState() {
    cairo_save(cr_);
    states_.push_back(state());
}

void GraphicsContext::restoreGState() {
    // A restore never reaches below the start of the innermost transparency layer (or the base state).
    size_t floor = layerDepths_.empty() ? 1 : layerDepths_.back();
    if (states_.size() <= floor) return;
    states_.pop_back();
    cairo_restore(cr_);
}

void GraphicsContext::translate(double tx, double ty) { cairo_translate(cr_, tx, ty); }
void GraphicsContext::scaleBy(double sx, double sy) { cairo_scale(cr_, sx, sy); }
void GraphicsContext::rotate(double radians) { cairo_rotate(cr_, radians); }

void GraphicsContext::concatCTM(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr_, &m);
}

AffineTransform GraphicsContext::ctm() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    AffineTransform t{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    return t.concat(AffineTransform::scale(1 / scale_, 1 / scale_));
}

void GraphicsContext::setFillColor(const Color& color) { state().fill = color; }
void GraphicsContext::setStrokeColor(const Color& color) { state().stroke = color; }
Color GraphicsContext::fillColor() const { return state().fill; }
Color GraphicsContext::strokeColor() const { return state().stroke; }
void GraphicsContext::setLineWidth(double width) { cairo_set_line_width(cr_, std::max(0.0, width)); }

void GraphicsContext::setLineJoin(LineJoin join) {
    cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
}

void GraphicsContext::setLineCap(LineCap cap) {
    cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
}

void GraphicsContext::setMiterLimit(double limit) { cairo_set_miter_limit(cr_, limit); }

void GraphicsContext::setLineDash(double phase, const std::vector<double>& lengths) {
    bool usable = std::any_of(lengths.begin(), lengths.end(), [](double l) { return l > 0; }) &&
                  std::none_of(lengths.begin(), lengths.end(), [](double l) { return l < 0; });
    if (!usable) return cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_set_dash(cr_, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void GraphicsContext::setAlpha(double alpha) { state().alpha = std::clamp(alpha, 0.0, 1.0); }
void GraphicsContext::setBlendMode(BlendMode mode) { state().blend = mode; }
void GraphicsContext::setShadow(Size offset, double blur, const Color& color) {
    state().shadow = Shadow{offset, std::max(0.0, blur), color};
}
void GraphicsContext::setShadow(Size offset, double blur) { setShadow(offset, blur, Color::black().withAlpha(1.0 / 3)); }
void GraphicsContext::clearShadow() { state().shadow.reset(); }
void GraphicsContext::setShouldAntialias(bool antialias) {
    cairo_set_antialias(cr_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// --- Path ---

void GraphicsContext::beginPath() { cairo_new_path(cr_); }
void GraphicsContext::moveTo(Point p) { cairo_move_to(cr_, p.x, p.y); }
void GraphicsContext::lineTo(Point p) {
    if (!cairo_has_current_point(cr_)) return;  // as on the platform: a line needs a start
    cairo_line_to(cr_, p.x, p.y);
}
void GraphicsContext::addCurveTo(Point c1, Point c2, Point end) {
    if (!cairo_has_current_point(cr_)) return;
    cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}
void GraphicsContext::addQuadCurveTo(Point control, Point end) {
    auto current = currentPoint();
    if (!current) return;
    // The quadratic curve as the equivalent cubic.
    Point c = control;
    cairo_curve_to(cr_, current->x + 2.0 / 3 * (c.x - current->x), current->y + 2.0 / 3 * (c.y - current->y),
                   end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y), end.x, end.y);
}

void GraphicsContext::addArc(Point center, double radius, double start, double end, bool clockwise) {
    if (radius < 0) return;
    if (std::fabs(end - start) >= 2 * M_PI) end = start + (clockwise ? 2 * M_PI : -2 * M_PI);
    if (clockwise)
        cairo_arc(cr_, center.x, center.y, radius, start, end);
    else
        cairo_arc_negative(cr_, center.x, center.y, radius, start, end);
}

void GraphicsContext::addArcToPoint(Point p1, Point p2, double radius) {
    Path path;
    auto current = currentPoint();
    if (!current) return;
    path.moveTo(*current);
    path.addArcToPoint(p1, p2, radius);
    for (size_t i = 1; i < path.elements().size(); ++i) {
        const auto& e = path.elements()[i];
        if (e.type == Path::ElementType::LineTo)
            cairo_line_to(cr_, e.points[0].x, e.points[0].y);
        else if (e.type == Path::ElementType::CurveTo)
            cairo_curve_to(cr_, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
    }
}

void GraphicsContext::addRect(const Rect& rect) {
    Rect r = rect.standardized();
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
}

void GraphicsContext::addEllipseInRect(const Rect& rect) { Path::ellipseInRect(rect).addTo(cr_); }
void GraphicsContext::addPath(const Path& path) { path.addTo(cr_); }
void GraphicsContext::closePath() { cairo_close_path(cr_); }

bool GraphicsContext::isPathEmpty() const {
    cairo_path_t* path = cairo_copy_path(cr_);
    bool empty = path->num_data == 0;
    cairo_path_destroy(path);
    return empty;
}

Rect GraphicsContext::pathBoundingBox() const {
    if (isPathEmpty()) return Rect::null();
    double x0, y0, x1, y1;
    cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

std::optional<Point> GraphicsContext::currentPoint() const {
    if (!cairo_has_current_point(cr_)) return std::nullopt;
    double x, y;
    cairo_get_current_point(cr_, &x, &y);
    return Point{x, y};
}

// --- Painting ---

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
        cairo_surface_get_type(group) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_format(group) != CAIRO_FORMAT_ARGB32)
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
                const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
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
    if (s.shadow && s.shadow->color.alpha > 0 && !(s.alpha >= 1 && s.blend == BlendMode::Normal && opaqueOverClip(cr_, picture)))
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
    double scaleX = 1, scaleY = 1;        // device pixels per point
    int radius = 0;
    int rowsFrom = 0, rowsTo = 0;         // the mask's rows that lie on the bitmap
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

void GraphicsContext::fillPath(FillRule rule) {
    withEffects([&] {
        cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        setSource(cr_, state().fill);
        cairo_fill(cr_);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    });
    cairo_new_path(cr_);
}

void GraphicsContext::strokePath() {
    withEffects([&] {
        setSource(cr_, state().stroke);
        cairo_stroke(cr_);
    });
    cairo_new_path(cr_);
}

void GraphicsContext::drawPath(PathDrawingMode mode) {
    bool evenOdd = mode == PathDrawingMode::EvenOddFill || mode == PathDrawingMode::EvenOddFillStroke;
    bool fill = mode != PathDrawingMode::Stroke;
    bool stroke = mode == PathDrawingMode::Stroke || mode == PathDrawingMode::FillStroke ||
                  mode == PathDrawingMode::EvenOddFillStroke;
    // Fill and stroke form one picture, so they cast one shadow.
    withEffects([&] {
        if (fill) {
            cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            setSource(cr_, state().fill);
            stroke ? cairo_fill_preserve(cr_) : cairo_fill(cr_);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        }
        if (stroke) {
            setSource(cr_, state().stroke);
            cairo_stroke(cr_);
        }
    });
    cairo_new_path(cr_);
}

void GraphicsContext::fillRect(const Rect& rect) {
    beginPath();
    addRect(rect);
    fillPath();
}

void GraphicsContext::strokeRect(const Rect& rect) {
    beginPath();
    addRect(rect);
    strokePath();
}

void GraphicsContext::fillEllipseInRect(const Rect& rect) {
    beginPath();
    addEllipseInRect(rect);
    fillPath();
}

void GraphicsContext::strokeEllipseInRect(const Rect& rect) {
    beginPath();
    addEllipseInRect(rect);
    strokePath();
}

void GraphicsContext::clearRect(const Rect& rect) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    addRect(rect);
    if (opaque_) {
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    } else {
        cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    }
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void GraphicsContext::clip(FillRule rule) {
    cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void GraphicsContext::clipToRect(const Rect& rect) {
    cairo_path_t* path = cairo_copy_path(cr_);  // clipping to a rectangle keeps the current path
    cairo_new_path(cr_);
    addRect(rect);
    cairo_clip(cr_);
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
}

Rect GraphicsContext::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

// --- Transparency layers ---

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
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || r.isEmpty()) x1 = x0 = y1 = y0 = 0;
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

int GraphicsContext::shadowReach(const std::function<void(GraphicsContext&)>& draw) const { return record(draw)->reach_; }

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

// --- Gradients ---

void GraphicsContext::paintGradient(cairo_pattern_t* pattern) {
    cairo_path_t* path = cairo_copy_path(cr_);  // gradients leave the current path alone
    cairo_new_path(cr_);
    withEffects([&] {
        cairo_set_source(cr_, pattern);
        cairo_paint(cr_);
    });
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
}

void GraphicsContext::drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) {
    if (gradient.stops.empty()) return;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addStops(pattern, gradient);
    bool before = options & GradientDrawsBeforeStart, after = options & GradientDrawsAfterEnd;
    cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    saveGState();
    cairo_new_path(cr_);
    double dx = end.x - start.x, dy = end.y - start.y;
    // Without padding on a side, nothing is drawn beyond the start or end line on that side.
    if (!before) {
        addHalfPlane(cr_, start, -dx, -dy);
        cairo_clip(cr_);
    }
    if (!after) {
        addHalfPlane(cr_, end, dx, dy);
        cairo_clip(cr_);
    }
    paintGradient(pattern);
    restoreGState();
    cairo_pattern_destroy(pattern);
}

void GraphicsContext::drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius,
                                         Point endCenter, double endRadius, unsigned options) {
    if (gradient.stops.empty()) return;
    cairo_pattern_t* pattern = cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius),
                                                           endCenter.x, endCenter.y, std::max(0.0, endRadius));
    addStops(pattern, gradient);
    bool before = options & GradientDrawsBeforeStart, after = options & GradientDrawsAfterEnd;
    cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    saveGState();
    cairo_new_path(cr_);
    if (before != after) {
        if (!after) {
            // Nothing beyond the end circle.
            cairo_arc(cr_, endCenter.x, endCenter.y, std::max(0.0, endRadius), 0, 2 * M_PI);
            cairo_clip(cr_);
        } else if (startRadius > 0) {
            // Nothing inside the start circle.
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_rectangle(cr_, -kFar, -kFar, 2 * kFar, 2 * kFar);
            cairo_arc(cr_, startCenter.x, startCenter.y, startRadius, 0, 2 * M_PI);
            cairo_clip(cr_);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        }
    }
    paintGradient(pattern);
    restoreGState();
    cairo_pattern_destroy(pattern);
}

// --- Images ---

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
        Image::ScaledKey key{source.minX(), source.minY(), source.width(), source.height(), m.xx, m.yy,
                             static_cast<int>(std::round(x1) - left), static_cast<int>(std::round(y1) - top)};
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
                paintPart(cr_, image, surface, Rect::make(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]),
                          Rect::make(tx[col], ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]),
                          keepsScaledImages_);
    });
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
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

// --- Text ---

Size GraphicsContext::drawText(const std::string& text, const Rect& rect, const Font& font, const Color& color,
                               TextAlignment alignment, LineBreakMode mode, int maxLines,
                               const std::vector<ColoredRange>& ranges) {
    Rect r = rect.standardized();
    maxLines = TextPlacement::linesKept(r, font, maxLines);
    TextLayout layout(text, font, r.size.width, maxLines, mode, alignment);
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    withEffects([&] { layout.draw(cr_, r, color, ranges); });
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
    return layout.size();
}

Size GraphicsContext::drawText(const TextPlacement& text) {
    if (!text.clip) return drawText(text.text, text.rect, text.font, text.color, text.alignment, text.mode, text.maxLines, text.ranges);
    saveGState();
    clipToRect(*text.clip);
    Size size = drawText(text.text, text.rect, text.font, text.color, text.alignment, text.mode, text.maxLines, text.ranges);
    restoreGState();
    return size;
}

Size GraphicsContext::drawTextAtPoint(const std::string& text, Point point, const Font& font, const Color& color) {
    return drawText(text, Rect{point, {0, 0}}, font, color, TextAlignment::Left, LineBreakMode::Clip, 1);
}

// --- Output ---

std::shared_ptr<Image> GraphicsContext::takeImage() {
    if (opaque_ || recording_) return makeImage();
    cairo_surface_flush(surface_);
    cairo_surface_t* bitmap = cairo_surface_reference(surface_);
    // The context goes on over an empty bitmap of one pixel, so that nothing changes the image taken.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cr_ = cairo_create(surface_);
    states_.assign(1, State{});
    layerDepths_.clear();
    layerBounded_.clear();
    layerReach_.clear();
    return Image::create(bitmap, scale_);
}

void GraphicsContext::restart() {
    if (recording_ || fullPixelHeight_ > 0) return;
    cairo_destroy(cr_);
    cr_ = cairo_create(surface_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr_, 0, 0, 0, opaque_ ? 1 : 0);
    cairo_paint(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_scale(cr_, scale_, scale_);
    cairo_set_line_width(cr_, 1);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    states_.assign(1, State{});
    layerDepths_.clear();
    layerBounded_.clear();
    layerReach_.clear();
}

std::shared_ptr<Image> GraphicsContext::makeImage() const {
    cairo_surface_flush(surface_);
    int w = pixelWidth(), h = pixelHeight();
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    if (opaque_) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_set_operator(cr, opaque_ ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return Image::create(copy, scale_);
}

}  // namespace platform
