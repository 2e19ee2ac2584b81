/*
 * Drives a cairo_t and its surface, with the drawing state split in two: colours, alpha, blend
 * mode and shadow sit in states_, while the transform, clip, line settings and path stay inside
 * cairo. Path calls build geometry in cairo; the fill and stroke calls then run inside withEffects
 * with the top State entry and clear the path. saveGState and restoreGState must move both halves
 * in step, and an open transparency layer limits how far a restore goes. A mutex-guarded stack
 * decides which context is current, and makeImage or takeImage turns the bitmap into an Image.
 */
#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/foundation/SharedInstance.h"
#include "platform/graphics/GraphicsContextCairo.h"
#include "platform/graphics/ImageDecoder.h"

// The context itself: creation and the context stack, the drawing state, the path, plain filling, stroking and
// clipping, and the finished picture. Effects (alpha, blend modes, shadows), transparency layers, gradients,
// images and text are drawn in GraphicsContextEffects.cpp, GraphicsContextLayers.cpp, GraphicsContextGradients.cpp,
// GraphicsContextImages.cpp and GraphicsContextText.cpp.

namespace platform {

namespace {

// The mutex guards the vector only, not drawing into the contexts it holds.
struct ContextStack {
    std::mutex mutex;
    std::vector<std::shared_ptr<GraphicsContext>> contexts;
};

// Each caller keeps the returned pointer in a local variable, so the stack and its mutex outlive
// the lock taken on them.
std::shared_ptr<ContextStack> contextStack() {
    static SharedInstance<ContextStack> shared;
    return shared.get([] { return std::make_shared<ContextStack>(); });
}

}  // namespace

// Copy becomes SOURCE, which replaces the destination including its alpha, where Normal blends
// over it. The return after the switch covers a value that is none of the enumerators.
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

// --- Creation and the context stack ---

GraphicsContext::GraphicsContext(Size size, bool opaque, double scale)
    : size_(size), opaque_(opaque), scale_(scale > 0 && std::isfinite(scale) ? scale : 1) {
    // Rounds up to whole pixels, at least 1: 33.3 points at scale 2 give 66.6 and so 67 pixels.
    // The 1e-9 absorbs floating-point noise, so that a product of 20.0000000001 stays 20 instead
    // of growing to 21.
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

// Takes over the transform of `like`, scale included, so that recorded coordinates are device
// pixels of that context. Colours, line width and the other settings start from their defaults;
// they are not copied.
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

// Rows outside the picture are clamped, not rejected: 100 points at scale 2 make 200 rows, so
// firstRow 150 with 100 rows gives a band of 50. The one-row context supplies the checked scale
// and the rounded width, so a band is exactly as wide as the whole picture would be.
std::shared_ptr<GraphicsContext> GraphicsContext::createBand(Size size, double scale, int firstRow, int rows) {
    // Made as a one-row picture first, then given the band's bitmap, moved up to its first row.
    auto context = std::shared_ptr<GraphicsContext>(new GraphicsContext({size.width, 0}, false, scale));
    const int height = static_cast<int>(std::clamp(std::ceil(std::max(0.0, size.height) * context->scale_ - 1e-9), 1.0,
                                                   static_cast<double>(ImageDecoder::kMaxDimension)));
    // firstRow is limited first, which leaves height - firstRow at 1 or more and so gives the next
    // clamp a valid range.
    firstRow = std::clamp(firstRow, 0, height - 1);
    rows = std::clamp(rows, 1, height - firstRow);
    const int width = cairo_image_surface_get_width(context->surface_);
    cairo_destroy(context->cr_);
    cairo_surface_destroy(context->surface_);
    context->size_ = size;
    context->fullPixelHeight_ = height;
    context->surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, rows);
    // The negative offset puts device row firstRow on bitmap row 0, so drawing code can use the
    // whole picture's coordinates unchanged.
    cairo_surface_set_device_offset(context->surface_, 0, -firstRow);
    context->cr_ = cairo_create(context->surface_);
    cairo_scale(context->cr_, context->scale_, context->scale_);
    cairo_set_line_width(context->cr_, 1);
    cairo_set_source_rgb(context->cr_, 0, 0, 0);
    return context;
}

void GraphicsContext::beginImageContext(Size size, bool opaque, double scale) {
    pushContext(create(size, opaque, scale));
}

// The lock is already released when the pixels are copied, since current() hands out its own
// shared pointer. Answers null when the stack is empty.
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

// Popping an empty stack does nothing. Locals are destroyed in reverse order, so the lock goes
// before `popped`, and a context whose last owner was the stack is destroyed with the mutex free.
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

// A recording surface is not an image surface and cairo would report a width of 0 for it, so the
// size is worked out from the points.
int GraphicsContext::pixelWidth() const {
    return recording_ ? static_cast<int>(std::ceil(size_.width * scale_)) : cairo_image_surface_get_width(surface_);
}
int GraphicsContext::pixelHeight() const {
    // A band reports the height of the whole picture, not the number of rows in its bitmap.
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
    // With a layer begun at a stack size of 3, a restore at 4 goes back to 3 and a further one is
    // ignored. Returning before both pops keeps the two stacks level, and a cairo_restore without
    // its save would put the cairo context into an error state.
    if (states_.size() <= floor) return;
    states_.pop_back();
    cairo_restore(cr_);
}

void GraphicsContext::translate(double tx, double ty) { cairo_translate(cr_, tx, ty); }
void GraphicsContext::scaleBy(double sx, double sy) { cairo_scale(cr_, sx, sy); }
void GraphicsContext::rotate(double radians) { cairo_rotate(cr_, radians); }

// cairo_transform applies the new matrix before the existing one, so `t` acts in the current user
// space.
void GraphicsContext::concatCTM(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr_, &m);
}

// Cairo's matrix maps to pixels, so the scale is divided out afterwards: at scale 2, a fresh
// context moved by 10 points has xx 2 and x0 20, which become a 1 and tx 10.
AffineTransform GraphicsContext::ctm() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    AffineTransform t{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    return t.concat(AffineTransform::scale(1 / scale_, 1 / scale_));
}

// Colours are only stored here. Cairo has a single source for fills and strokes alike, so the
// painting calls set it from the State each time.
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

// Cairo treats a negative length or an all-zero pattern as an error that stops later drawing, so
// those fall back to solid lines, as an empty list does: {4, 0} is used, {0, 0} and {4, -1} are
// not.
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
void GraphicsContext::setShadow(Size offset, double blur) {
    setShadow(offset, blur, Color::black().withAlpha(1.0 / 3));
}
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
    // Without a current point cairo would start the curve at c1, so the call is dropped, as in
    // lineTo.
    if (!cairo_has_current_point(cr_)) return;
    cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}
void GraphicsContext::addQuadCurveTo(Point control, Point end) {
    auto current = currentPoint();
    if (!current) return;
    // The quadratic curve as the equivalent cubic.
    Point c = control;
    // Each cubic control point lies two thirds of the way from an end point to the quadratic one:
    // from (0, 0) with control (3, 3) to (6, 0), they are (2, 2) and (4, 2).
    cairo_curve_to(cr_, current->x + 2.0 / 3 * (c.x - current->x), current->y + 2.0 / 3 * (c.y - current->y),
                   end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y), end.x, end.y);
}

void GraphicsContext::addArc(Point center, double radius, double start, double end, bool clockwise) {
    if (radius < 0) return;
    // A sweep of a full turn or more becomes exactly one turn in the asked direction: clockwise
    // from 0 to 5π ends at 2π. Clockwise from 0 to -2π also gives a full circle, where cairo alone
    // would bring the end back to 0 and draw no arc.
    if (std::fabs(end - start) >= 2 * M_PI) end = start + (clockwise ? 2 * M_PI : -2 * M_PI);
    if (clockwise) cairo_arc(cr_, center.x, center.y, radius, start, end);
    else
        cairo_arc_negative(cr_, center.x, center.y, radius, start, end);
}

// Path works out the geometry in a temporary path that starts at the current point, and the result
// is replayed into cairo. Without a current point nothing is added.
void GraphicsContext::addArcToPoint(Point p1, Point p2, double radius) {
    Path path;
    auto current = currentPoint();
    if (!current) return;
    path.moveTo(*current);
    path.addArcToPoint(p1, p2, radius);
    // Element 0 is the move to the current point; replaying it would break the subpath being
    // continued.
    for (size_t i = 1; i < path.elements().size(); ++i) {
        const auto& e = path.elements()[i];
        if (e.type == Path::ElementType::LineTo) cairo_line_to(cr_, e.points[0].x, e.points[0].y);
        else if (e.type == Path::ElementType::CurveTo)
            cairo_curve_to(cr_, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
    }
}

void GraphicsContext::addRect(const Rect& rect) {
    // A negative size is turned round first: x 10 with width -4 becomes x 6 with width 4.
    Rect r = rect.standardized();
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
}

void GraphicsContext::addEllipseInRect(const Rect& rect) { Path::ellipseInRect(rect).addTo(cr_); }
void GraphicsContext::addPath(const Path& path) { path.addTo(cr_); }
void GraphicsContext::closePath() { cairo_close_path(cr_); }

// cairo_copy_path allocates, so the copy must be destroyed before returning.
bool GraphicsContext::isPathEmpty() const {
    cairo_path_t* path = cairo_copy_path(cr_);
    bool empty = path->num_data == 0;
    cairo_path_destroy(path);
    return empty;
}

Rect GraphicsContext::pathBoundingBox() const {
    // Cairo reports zeros for an empty path, which would look like a real box at the origin; null
    // keeps the two apart.
    if (isPathEmpty()) return Rect::null();
    double x0, y0, x1, y1;
    cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

std::optional<Point> GraphicsContext::currentPoint() const {
    // Cairo answers (0, 0) when there is no current point, so that case has to be told apart here.
    if (!cairo_has_current_point(cr_)) return std::nullopt;
    double x, y;
    cairo_get_current_point(cr_, &x, &y);
    return Point{x, y};
}

// --- Painting ---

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
            // When a stroke follows, the fill must preserve the path, since cairo_fill would
            // consume it and leave nothing to stroke.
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

// Starts a new path, so one the caller was still building is discarded; the three shape helpers
// below do the same.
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

// Works on cairo directly, not through withEffects, so alpha, blend mode and shadow have no
// influence, while the clip and the transform still apply. The save and restore bring back the
// source and operator, but not the path, which cairo keeps outside its saved state.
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

// Cairo can only narrow a clip, so a wider one comes back through restoreGState, with the save
// made before clipping.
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
    // The copy is in user space and the transform has not changed since it was taken, so the path
    // returns to the same place.
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
}

// The box is in user space, so under a rotated transform it can be larger than the clip itself.
Rect GraphicsContext::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

// --- Output ---

std::shared_ptr<Image> GraphicsContext::takeImage() {
    // Opaque contexts and recordings need a conversion to an ARGB32 bitmap, so they answer a copy
    // and stay usable.
    if (opaque_ || recording_) return makeImage();
    cairo_surface_flush(surface_);
    // The extra reference keeps the pixels alive when the context lets go of its surface just
    // below.
    cairo_surface_t* bitmap = cairo_surface_reference(surface_);
    // The context goes on over an empty bitmap of one pixel, so that nothing changes the image taken.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cr_ = cairo_create(surface_);
    // The new cairo context has no saves and no groups, so the state stack and the layer records
    // must be emptied with it.
    states_.assign(1, State{});
    layerDepths_.clear();
    layerBounded_.clear();
    layerReach_.clear();
    return Image::create(bitmap, scale_);
}

void GraphicsContext::restart() {
    if (recording_ || fullPixelHeight_ > 0) return;
    cairo_destroy(cr_);
    // A new cairo context has no clip and an identity transform, so the paint below reaches the
    // entire bitmap whatever the last frame left behind; the scale comes after it.
    cr_ = cairo_create(surface_);
    // SOURCE replaces the old pixels; with OVER, painting a fully transparent colour would change
    // nothing.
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

// Paints the surface pixel for pixel into a new ARGB32 bitmap, so later drawing does not alter the
// image. What is drawn in a transparency layer still open is not included, as it reaches the
// surface only when the layer ends.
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
