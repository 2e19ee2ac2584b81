#include "platform/ui/Renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <cairo.h>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewDrawing.h"

namespace platform {

namespace {

using drawing::addRoundedRect;

void drawTree(View& view, const PresentationValues& shown, GraphicsContext& context);

// The values to draw a view with: the model's, or while a shown window animates, the presentation's.
PresentationValues shownValues(View& view) {
    auto animator = PresentationAnimator::shared();
    return animator->isEnabled() ? animator->valuesOf(view) : PresentationAnimator::modelValues(view);
}

// ---- What a picture cannot show: views under opaque ones.
//
// Where views (a background, a subview's, and so on down) together paint every pixel of the clip opaquely, what
// was drawn there before them is hidden: the views beneath them are not drawn, and a view's own shadow, which lies
// beneath it, is not cast. The pixels are the same either way, because an opaque paint over a whole pixel replaces
// it; so only whole device pixels count as covered, and only where user space is device space scaled and moved.

// Device pixels [x0, x1) x [y0, y1).
struct PixelBox {
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    PixelBox intersection(const PixelBox& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};

// From a view's coordinates to device pixels: x * sx + ox, y * sy + oy.
struct ToDevice {
    double sx = 1, sy = 1, ox = 0, oy = 0;

    // The device pixels that lie wholly inside `r`.
    PixelBox inside(Rect r) const {
        auto up = [](double v) { return static_cast<long>(std::ceil(v - 1e-6)); };
        auto down = [](double v) { return static_cast<long>(std::floor(v + 1e-6)); };
        return {up(r.minX() * sx + ox), up(r.minY() * sy + oy), down(r.maxX() * sx + ox), down(r.maxY() * sy + oy)};
    }
    // The same mapping for coordinates moved by (dx, dy): a subview's own coordinates.
    ToDevice moved(double dx, double dy) const { return {sx, sy, ox + dx * sx, oy + dy * sy}; }
};

// The pixels of a clip that no opaque paint has been found on yet, as rectangles that do not overlap. A paint that
// would split them into too many pieces is left out: what stays uncovered is then more than the truth, never less.
class Uncovered {
public:
    explicit Uncovered(PixelBox all) {
        if (!all.empty()) boxes_.push_back(all);
    }
    bool none() const { return boxes_.empty(); }

    void cover(PixelBox c) {
        if (c.empty() || boxes_.empty()) return;
        std::vector<PixelBox> next;
        next.reserve(boxes_.size() + 4);
        for (const PixelBox& b : boxes_) {
            if (b.intersection(c).empty()) {
                next.push_back(b);
                continue;
            }
            // What of `b` lies above, below, left and right of `c`.
            const long y0 = std::max(b.y0, c.y0), y1 = std::min(b.y1, c.y1);
            if (b.y0 < c.y0) next.push_back({b.x0, b.y0, b.x1, c.y0});
            if (c.y1 < b.y1) next.push_back({b.x0, c.y1, b.x1, b.y1});
            if (b.x0 < c.x0) next.push_back({b.x0, y0, c.x0, y1});
            if (c.x1 < b.x1) next.push_back({c.x1, y0, b.x1, y1});
        }
        if (next.size() <= kMostPieces) boxes_ = std::move(next);
    }

private:
    static constexpr size_t kMostPieces = 64;
    std::vector<PixelBox> boxes_;
};

// The clip in device pixels and the mapping to them, when the clip is one rectangle of whole device pixels and
// user space is device space scaled and moved (no turn, no skew).
std::optional<std::pair<PixelBox, ToDevice>> wholePixelClip(GraphicsContext& context) {
    cairo_matrix_t m;
    cairo_get_matrix(context.cairo(), &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return std::nullopt;
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(context.cairo());
    std::optional<std::pair<PixelBox, ToDevice>> clip;
    if (list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1) {
        const cairo_rectangle_t& r = list->rectangles[0];
        double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        cairo_user_to_device(context.cairo(), &x0, &y0);
        cairo_user_to_device(context.cairo(), &x1, &y1);
        auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
        if (whole(x0) && whole(y0) && whole(x1) && whole(y1) && r.width > 0 && r.height > 0) {
            auto pixel = [](double v) { return static_cast<long>(std::lround(v)); };
            clip.emplace(PixelBox{pixel(x0), pixel(y0), pixel(x1), pixel(y1)}, ToDevice{m.xx, m.yy, m.x0, m.y0});
        }
    }
    cairo_rectangle_list_destroy(list);
    return clip;
}

// A subview's frame in its superview's coordinates; none when it is turned, scaled or skewed.
std::optional<Rect> plainFrame(const PresentationValues& values) {
    const AffineTransform& t = values.transform;
    if (t.a != 1 || t.b != 0 || t.c != 0 || t.d != 1) return std::nullopt;
    return Rect::make(values.center.x + t.tx - values.bounds.width() / 2,
                      values.center.y + t.ty - values.bounds.height() / 2, values.bounds.width(),
                      values.bounds.height());
}

// Takes from `left` the pixels that `view`, drawn with `shown` at `frame` (its superview's coordinates, which
// `toDevice` maps), paints opaquely: by its own background or by its subviews', within `limit` (what the views
// around it clip to).
void takeCover(View& view, const PresentationValues& shown, Rect frame, const ToDevice& toDevice,
               std::optional<PixelBox> limit, Uncovered& left, int depth = 0) {
    const Layer& layer = view.layer();
    if (left.none() || view.isHidden() || shown.alpha < 1 || layer.maskPath() || depth > 8) return;
    if (layer.cornerRadius() > 0 && layer.masksToBounds()) return;
    const PixelBox box = toDevice.inside(frame);
    if (shown.backgroundColor && shown.backgroundColor->alpha >= 1 && layer.cornerRadius() <= 0)
        left.cover(limit ? box.intersection(*limit) : box);
    if (left.none()) return;
    if (layer.masksToBounds()) limit = limit ? box.intersection(*limit) : box;
    if (limit && limit->empty()) return;
    // What the view's own drawing paints, in its drawing coordinates (its top-left at the frame's).
    if (auto drawn = view.opaqueDrawing()) {
        const PixelBox painted = toDevice.inside(drawn->offsetBy(frame.minX(), frame.minY()));
        left.cover(limit ? painted.intersection(*limit) : painted);
        if (left.none()) return;
    }
    // The subviews' frames are around the view's bounds' origin.
    const ToDevice inner = toDevice.moved(frame.minX() - shown.bounds.minX(), frame.minY() - shown.bounds.minY());
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend() && !left.none(); ++it) {
        View& sub = **it;
        if (sub.isHidden()) continue;
        PresentationValues values = shownValues(sub);
        if (auto subFrame = plainFrame(values)) takeCover(sub, values, *subFrame, inner, limit, left, depth + 1);
    }
}

// Places a subview (its centre, its transform, then its bounds' top-left at the origin) and draws it.
void drawPlaced(View& sub, const PresentationValues& values, GraphicsContext& context) {
    context.saveGState();
    Point c = values.center;
    Size s = values.bounds.size;
    context.translate(c.x, c.y);
    context.concatCTM(values.transform);
    context.translate(-s.width / 2, -s.height / 2);
    drawTree(sub, values, context);
    context.restoreGState();
}

void drawSubviews(View& view, const PresentationValues& shown, GraphicsContext& context) {
    Rect b = shown.bounds;
    context.saveGState();
    context.translate(-b.origin.x, -b.origin.y);
    // Views that left this one but still move away on a shown window's screen go beneath the subview they name.
    auto animator = PresentationAnimator::shared();
    auto departures =
        animator->isEnabled() ? animator->departuresOf(view) : std::vector<PresentationAnimator::Departure>{};
    auto drawDepartures = [&](const View* beneath) {
        for (auto& departure : departures)
            if (departure.beneath == beneath) drawPlaced(*departure.view, departure.values, context);
    };
    auto subviews = view.subviews();
    std::vector<PresentationValues> values;
    values.reserve(subviews.size());
    for (auto& sub : subviews) values.push_back(shownValues(*sub));
    // Drawing starts at the last subview from which on the subviews paint the whole clip opaquely (departures
    // beneath it are hidden too; those above it are drawn).
    size_t first = 0;
    if (subviews.size() > 1) {
        if (auto clip = wholePixelClip(context)) {
            Uncovered left(clip->first);
            for (size_t i = subviews.size() - 1; i > 0; --i) {
                if (subviews[i]->isHidden()) continue;
                if (auto frame = plainFrame(values[i]))
                    takeCover(*subviews[i], values[i], *frame, clip->second, std::nullopt, left);
                if (left.none()) {
                    first = i;
                    break;
                }
            }
        }
    }
    for (size_t i = first; i < subviews.size(); ++i) {
        if (!departures.empty()) drawDepartures(subviews[i].get());
        drawPlaced(*subviews[i], values[i], context);
    }
    drawDepartures(nullptr);
    context.restoreGState();
}

// What a view draws as one picture (inside its transparency layer when it has one): an explicit shadow path
// (unless its shadow is already cast or hidden under the view), then, within its clip and mask, its background,
// content and subviews, and last its border.
void drawLayerContents(View& view, const PresentationValues& shown, GraphicsContext& context, bool shadowDone) {
    Layer& layer = view.layer();
    Rect b = Rect::make(0, 0, shown.bounds.width(), shown.bounds.height());
    double radius = layer.cornerRadius();
    if (!shadowDone && layer.shadowOpacity() > 0 && layer.shadowColor() && layer.shadowPath()) {
        // An explicit shadow path casts the shadow even where the view draws nothing: fill it barely visible.
        context.setFillColor(Color::white(0, 0.01));
        context.addPath(*layer.shadowPath());
        context.fillPath();
    }

    context.saveGState();
    if (layer.masksToBounds()) {
        addRoundedRect(context, b, radius);
        context.clip();
    }
    if (const auto& mask = layer.maskPath()) {
        context.addPath(*mask);
        context.clip();
    }
    if (auto background = shown.backgroundColor; background && background->alpha > 0) {
        context.setFillColor(*background);
        addRoundedRect(context, b, radius);
        context.fillPath();
    }
    view.draw(context, shown.bounds);
    drawSubviews(view, shown, context);
    context.restoreGState();

    if (layer.borderWidth() > 0) {
        double w = layer.borderWidth();
        context.setStrokeColor(layer.borderColor());
        context.setLineWidth(w);
        Rect inner = Rect::make(w / 2, w / 2, b.width() - w, b.height() - w);
        addRoundedRect(context, inner, std::max(0.0, radius - w / 2));
        context.strokePath();
    }
}

void drawTree(View& view, const PresentationValues& shown, GraphicsContext& context) {
    const double alpha = shown.alpha;
    if (view.isHidden() || alpha <= 0.01) return;
    Layer& layer = view.layer();
    bool shadow = layer.shadowOpacity() > 0 && layer.shadowColor();
    bool shadowDone = false;  // cast from the shadow's own path before the view is drawn, or hidden under it
    if (shadow && alpha >= 1) {
        // A view that paints all of the clip casts its shadow only where it hides it.
        Rect b = Rect::make(0, 0, shown.bounds.width(), shown.bounds.height());
        if (auto clip = wholePixelClip(context)) {
            Uncovered left(clip->first);
            takeCover(view, shown, b, clip->second, std::nullopt, left);
            if (left.none()) {
                shadow = false;
                shadowDone = true;
            }
        }
    }
    if (shadow && alpha >= 1 && layer.shadowPath()) {
        // A shadow of its own shape needs no picture of the view to cast it: cast at once (a copy of the blurred
        // shape while it moves), and the view is drawn straight over it.
        Color c = *layer.shadowColor();
        c.alpha *= layer.shadowOpacity();
        context.saveGState();
        context.setShadow(layer.shadowOffset(), layer.shadowRadius() * 2, c);
        shadowDone = context.castShadowOfPath(*layer.shadowPath());
        context.restoreGState();
        if (shadowDone) shadow = false;
    }
    bool group = alpha < 1 || shadow;

    context.saveGState();
    if (shadow) {
        Color c = *layer.shadowColor();
        c.alpha *= layer.shadowOpacity();
        context.setShadow(layer.shadowOffset(), layer.shadowRadius() * 2, c);
    }
    if (alpha < 1) context.setAlpha(alpha);
    if (group) {
        // One picture in as little memory as it allows: a toast over a screen in a layer of its own size, a
        // screen-sized view in bands (GraphicsContext::drawAsLayer).
        Rect b = Rect::make(0, 0, shown.bounds.width(), shown.bounds.height());
        context.drawAsLayer(b, [&](GraphicsContext& c) { drawLayerContents(view, shown, c, false); });
    } else {
        drawLayerContents(view, shown, context, shadowDone);
    }
    context.restoreGState();
}

}  // namespace

std::shared_ptr<Image> Renderer::imageOfView(View& view, double scale) {
    if (scale <= 0) scale = Screen::mainScreen()->scale();
    view.layoutIfNeeded();
    auto context = GraphicsContext::create(view.bounds().size, false, scale);
    context->setDrawsLayersInBands(true);  // a picture: memory counts more than time
    drawView(view, *context);
    return context->takeImage();
}

bool Renderer::writePng(View& view, const std::filesystem::path& path, double scale) {
    auto image = imageOfView(view, scale);
    if (!image) return false;
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    return image->writePng(path);
}

std::string Renderer::pngOfView(View& view, double scale) {
    if (scale <= 0) scale = Screen::mainScreen()->scale();
    view.layoutIfNeeded();
    const Size size = view.bounds().size;
    // The picture's size in pixels, as a context of the whole would have it.
    auto whole = GraphicsContext::createBand(size, scale, 0, 1);
    const int width = whole->pixelWidth(), height = whole->pixelHeight();
    const int rowsPerBand = std::max(1, static_cast<int>(kPictureBandBytes / (static_cast<size_t>(width) * 4)));
    // A shadow is cast by what lies up to its reach away, maybe in the next band: each band's bitmap takes in
    // that many rows more on either side, and only the band's own rows are encoded.
    const int reach = whole->shadowReach([&](GraphicsContext& context) { drawView(view, context); });
    whole.reset();
    ImageDecoder::BandedPngEncoder encoder(width, height);
    for (int first = 0; first < height; first += rowsPerBand) {
        const int rows = std::min(rowsPerBand, height - first);
        const int top = std::max(0, first - reach), bottom = std::min(height, first + rows + reach);
        auto band = GraphicsContext::createBand(size, scale, top, bottom - top);
        band->setDrawsLayersInBands(true);
        drawView(view, *band);
        if (!encoder.addBand(cairo_get_target(band->cairo()), first - top, rows)) return {};
    }
    return encoder.finish();
}

Rect Renderer::imageRect(Size size, Rect bounds, ContentMode mode) {
    double w = size.width, h = size.height;
    if (w <= 0 || h <= 0) return bounds;
    auto centred = [&](double iw, double ih) {
        return Rect::make(bounds.midX() - iw / 2, bounds.midY() - ih / 2, iw, ih);
    };
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw: return bounds;
        case ContentMode::ScaleAspectFit: {
            double s = std::min(bounds.width() / w, bounds.height() / h);
            return centred(w * s, h * s);
        }
        case ContentMode::ScaleAspectFill: {
            double s = std::max(bounds.width() / w, bounds.height() / h);
            return centred(w * s, h * s);
        }
        case ContentMode::Center: return centred(w, h);
        case ContentMode::Top: return Rect::make(bounds.midX() - w / 2, bounds.minY(), w, h);
        case ContentMode::Bottom: return Rect::make(bounds.midX() - w / 2, bounds.maxY() - h, w, h);
        case ContentMode::Left: return Rect::make(bounds.minX(), bounds.midY() - h / 2, w, h);
        case ContentMode::Right: return Rect::make(bounds.maxX() - w, bounds.midY() - h / 2, w, h);
        case ContentMode::TopLeft: return Rect::make(bounds.minX(), bounds.minY(), w, h);
        case ContentMode::TopRight: return Rect::make(bounds.maxX() - w, bounds.minY(), w, h);
        case ContentMode::BottomLeft: return Rect::make(bounds.minX(), bounds.maxY() - h, w, h);
        case ContentMode::BottomRight: return Rect::make(bounds.maxX() - w, bounds.maxY() - h, w, h);
    }
    return bounds;
}

void Renderer::drawView(View& view, GraphicsContext& context) {
    // The view drawn is the picture's frame: it keeps its own place and size, whatever it animates.
    PresentationValues values = shownValues(view);
    values.center = view.center();
    values.bounds.size = view.bounds().size;
    values.transform = view.transform();
    drawTree(view, values, context);
}

}  // namespace platform
