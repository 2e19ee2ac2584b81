#include "platform/ui/Renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <cairo.h>

#include "platform/foundation/Clock.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/graphics/html/HtmlDocument.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"

namespace platform {

namespace {

constexpr double kHairline = 0.5;

void addRoundedRect(GraphicsContext& context, Rect rect, double radius) {
    radius = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (radius <= 0) context.addRect(rect);
    else context.addPath(Path::roundedRect(rect, radius));
}

Rect localBounds(const View& view) { return Rect::make(0, 0, view.bounds().width(), view.bounds().height()); }

void drawLabel(const Label& label, GraphicsContext& context) {
    for (const TextPlacement& text : label.textPlacements()) {
        if (label.shadowColor()) {
            TextPlacement shadow = text;
            shadow.color = *label.shadowColor();
            shadow.ranges.clear();
            context.saveGState();
            context.translate(label.shadowOffset().width, label.shadowOffset().height);
            context.drawText(shadow);
            context.restoreGState();
        }
        context.drawText(text);
    }
}

// The pictures a view's kind draws, where it places them.
void drawImages(const View& view, GraphicsContext& context) {
    for (const ImagePlacement& picture : view.imagePlacements()) context.drawImage(*picture.image, picture.rect);
}

void drawNavigationBar(const NavigationBar& bar, GraphicsContext& context) {
    Rect b = localBounds(bar);
    // Without a background image, the bar's tint fills where the image would go.
    if (!bar.backgroundImageForBarMetrics(BarMetrics::Default) && !bar.backgroundColor()) {
        Color fill = bar.barTintColor().value_or(bar.barStyle() == BarStyle::Black ? Color::white(0.1) : Color::white(0.97));
        context.setFillColor(fill);
        context.fillRect(bar.backgroundRect());
    }
    drawImages(bar, context);
    if (!bar.shadowImage()) {
        context.setFillColor(Color::white(0.7));
        context.fillRect(Rect::make(0, b.height() - kHairline, b.width(), kHairline));
    }
}

// The text cursor of a field being edited: a bar of the text's colour and the font's line height at the end of the
// selection, where the text drawn has its glyph after it (the placeholder is not the text: at its start). In a
// picture it shows; in a shown window it blinks, half a second on and half off from the field's last change.
void drawCaret(const TextField& field, Rect area, GraphicsContext& context) {
    constexpr double kWidth = 2, kHalfPeriod = 0.5;
    if (auto animator = PresentationAnimator::shared(); animator->isEnabled()) {
        const double elapsed = std::max(0.0, Clock::current()->now() - field.caretSince());
        const double phase = std::floor(elapsed / kHalfPeriod);
        animator->noteDrawingChangesAt(field.caretSince() + (phase + 1) * kHalfPeriod);
        if (std::fmod(phase, 2.0) != 0) return;
    }
    // The text before the cursor as it is drawn (bullets for a secure field).
    const std::string& text = field.text();
    const size_t end = std::min(text.size(), field.selectionStart() + field.selectionLength());
    std::string before = text.substr(0, end), shown = field.displayedText();
    if (field.isSecureTextEntry()) {
        const size_t count = utf8Characters(before).size();
        before.clear();
        for (size_t i = 0; i < count; ++i) before += "\u2022";
    }
    const double prefix = before.empty() ? 0 : singleLineWidth(before, field.font());
    const double whole = shown.empty() ? 0 : singleLineWidth(shown, field.font());
    double x = area.minX() + prefix;
    if (field.textAlignment() == TextAlignment::Center) x = area.midX() - std::min(whole, area.width()) / 2 + prefix;
    else if (field.textAlignment() == TextAlignment::Right) x = area.maxX() - std::min(whole, area.width()) + prefix;
    x = std::clamp(x, area.minX(), std::max(area.minX(), area.maxX() - kWidth));
    const double height = std::min(field.font().lineHeight(), area.height());
    context.setFillColor(field.textColor());
    context.fillRect(Rect::make(std::round(x), area.minY() + (area.height() - height) / 2, kWidth, height));
}

// A text field's text (a secure field's as one bullet per character), else its placeholder in grey, on one line
// centred vertically in the field's text rectangle; a rounded-rect or line border when the style asks for one.
void drawTextField(const TextField& field, GraphicsContext& context) {
    Rect b = localBounds(field);
    switch (field.borderStyle()) {
    case TextBorderStyle::RoundedRect:
        if (!field.backgroundColor()) {
            context.setFillColor(Color::white(1));
            addRoundedRect(context, b, 5);
            context.fillPath();
        }
        context.setStrokeColor(Color::white(0.8));
        context.setLineWidth(1);
        addRoundedRect(context, Rect::make(0.5, 0.5, b.width() - 1, b.height() - 1), 5);
        context.strokePath();
        break;
    case TextBorderStyle::Line:
    case TextBorderStyle::Bezel:
        context.setStrokeColor(Color::white(0.3));
        context.setLineWidth(1);
        context.strokeRect(Rect::make(0.5, 0.5, b.width() - 1, b.height() - 1));
        break;
    case TextBorderStyle::None: break;
    }
    for (const TextPlacement& text : field.textPlacements()) context.drawText(text);
    if (field.isEditing()) {
        // The caret stands in the editing area, with the borders' inset, whether or not a text is drawn yet.
        Rect area = field.editingRectForBounds(b);
        if (field.borderStyle() != TextBorderStyle::None)
            area = Rect::make(area.minX() + 7, area.minY(), area.width() - 14, area.height());
        drawCaret(field, area, context);
    }
}

// A text view's text where it places it (TextView::textPlacements).
void drawTextView(const TextView& view, GraphicsContext& context) {
    for (const TextPlacement& text : view.textPlacements()) context.drawText(text);
}

// A web view's page at its scroll view's offset, clipped to the view.
void drawWebView(const WebView& view, GraphicsContext& context) {
    auto page = view.document();
    if (!page) return;
    const Rect b = localBounds(view);
    const Point offset = view.scrollView()->contentOffset();
    context.saveGState();
    context.clipToRect(b);
    page->draw(context, Point{-offset.x, -offset.y}, Rect::make(offset.x, offset.y, b.width(), b.height()));
    context.restoreGState();
}

// The switch's face: a rounded track (the on tint when on, a light grey outline when off) and a white thumb at
// the side of its state.
void drawSwitch(const Switch& control, GraphicsContext& context) {
    Rect b = localBounds(control);
    Size face{std::min(51.0, b.width()), std::min(31.0, b.height())};
    Rect track = Rect::make(0, (b.height() - face.height) / 2, face.width, face.height);
    const double radius = face.height / 2;
    if (control.isOn()) {
        context.setFillColor(control.onTintColor().value_or(Color::rgba(0.3, 0.85, 0.39, 1)));
        addRoundedRect(context, track, radius);
        context.fillPath();
    } else {
        context.setFillColor(Color::white(1));
        addRoundedRect(context, track, radius);
        context.fillPath();
        context.setStrokeColor(Color::white(0.85));
        context.setLineWidth(1.5);
        addRoundedRect(context, Rect::make(track.minX() + 0.75, track.minY() + 0.75, track.width() - 1.5, track.height() - 1.5), radius - 0.75);
        context.strokePath();
    }
    const double thumb = face.height - 4;
    const double x = control.isOn() ? track.maxX() - 2 - thumb : track.minX() + 2;
    Rect knob = Rect::make(x, track.minY() + 2, thumb, thumb);
    context.saveGState();
    context.setShadow(Size{0, 1}, 2, Color::white(0, 0.3));
    context.setFillColor(control.thumbTintColor().value_or(Color::white(1)));
    context.fillEllipseInRect(knob);
    context.restoreGState();
}

// Twelve spokes around the centre. In a picture: fading from the top spoke clockwise. In a shown window, while
// the spinner animates, the brightest spoke steps on clockwise by one spoke every twelfth of a second, the
// others fading behind it.
void drawActivityIndicator(const ActivityIndicatorView& spinner, GraphicsContext& context) {
    Rect b = localBounds(spinner);
    const double size = std::min(b.width(), b.height());
    if (size <= 0) return;
    int step = 0;
    bool turning = false;
    if (auto animator = PresentationAnimator::shared(); animator->isEnabled() && spinner.isAnimating()) {
        constexpr double kStepsPerSecond = 12;
        const double steps = Clock::current()->now() * kStepsPerSecond;
        step = static_cast<int>(std::fmod(std::floor(steps), 12.0));
        turning = true;
        // The next step changes the picture: frames go on past it (the frame that shows it asks again).
        animator->noteDrawingChangesUntil((std::floor(steps) + 1.5) / kStepsPerSecond);
    }
    Color color = spinner.color().value_or(spinner.style() == ActivityIndicatorStyle::Gray ? Color::white(0.45)
                                                                                         : Color::white(1));
    const Point centre{b.midX(), b.midY()};
    const double outer = size / 2, inner = size * 0.22;
    context.saveGState();
    context.setLineCap(LineCap::Round);
    context.setLineWidth(std::max(1.5, size * 0.085));
    for (int spoke = 0; spoke < 12; ++spoke) {
        const double angle = (spoke + step) * M_PI / 6 - M_PI / 2;
        Color c = color;
        c.alpha *= 1.0 - (turning ? (12 - spoke) % 12 : spoke) * 0.07;
        context.setStrokeColor(c);
        context.beginPath();
        context.moveTo(Point{centre.x + inner * std::cos(angle), centre.y + inner * std::sin(angle)});
        context.lineTo(Point{centre.x + (outer - 1) * std::cos(angle), centre.y + (outer - 1) * std::sin(angle)});
        context.strokePath();
    }
    context.restoreGState();
}

// Separators under the rows in view (drawn with the table, before the cells, as the platform does).
void drawSeparators(TableView& table, GraphicsContext& context) {
    if (table.separatorStyle() == TableViewCellSeparatorStyle::None) return;
    context.setFillColor(table.separatorColor().value_or(Color::white(0.78)));
    for (auto& cell : table.visibleCells()) {
        if (cell->isHidden()) continue;
        Rect f = cell->frame();
        double left = f.minX() + table.separatorInset().left;
        context.fillRect(Rect::make(left, f.maxY() - kHairline, f.maxX() - left - table.separatorInset().right, kHairline));
    }
}

// The view's own drawing first (a label subclass draws behind its text), then what its kind shows.
void drawContent(View& view, GraphicsContext& context) {
    if (view.drawsContent()) {
        // The hook draws in the view's own coordinates (its bounds origin at the origin of its bounds).
        context.saveGState();
        Rect b = view.bounds();
        context.translate(-b.origin.x, -b.origin.y);
        GraphicsContext::pushContext(context.self<GraphicsContext>());
        view.drawRect(context, b);
        GraphicsContext::popContext();
        context.restoreGState();
    }
    if (auto* label = dynamic_cast<Label*>(&view)) {
        drawLabel(*label, context);
    } else if (dynamic_cast<ImageView*>(&view) || dynamic_cast<Button*>(&view)) {
        drawImages(view, context);
    } else if (auto* bar = dynamic_cast<NavigationBar*>(&view)) {
        drawNavigationBar(*bar, context);
    } else if (auto* field = dynamic_cast<TextField*>(&view)) {
        drawTextField(*field, context);
    } else if (auto* control = dynamic_cast<Switch*>(&view)) {
        drawSwitch(*control, context);
    } else if (auto* spinner = dynamic_cast<ActivityIndicatorView*>(&view)) {
        drawActivityIndicator(*spinner, context);
    } else if (auto* textView = dynamic_cast<TextView*>(&view)) {
        drawTextView(*textView, context);
    } else if (auto* web = dynamic_cast<WebView*>(&view)) {
        drawWebView(*web, context);
    }
}

void drawTree(View& view, const PresentationValues& shown, GraphicsContext& context);

// The values to draw a view with: the model's, or while a shown window animates, the presentation's.
PresentationValues shownValues(View& view) {
    auto animator = PresentationAnimator::shared();
    return animator->isEnabled() ? animator->valuesOf(view) : PresentationAnimator::modelValues(view);
}

// ---- What a picture cannot show: views under an opaque one.
//
// A view whose background (or a subview's, and so on down) paints every pixel of the clip opaquely hides what was
// drawn there before it: the views beneath it are not drawn, and its own shadow, which lies beneath it, is not
// cast. The pixels are the same either way, because an opaque paint over a whole pixel replaces it; so this is
// done only where the clip is a rectangle of whole pixels.

// The clip in user space when it is one rectangle of whole device pixels.
std::optional<Rect> wholePixelClip(GraphicsContext& context) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(context.cairo());
    std::optional<Rect> clip;
    if (list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1) {
        const cairo_rectangle_t& r = list->rectangles[0];
        double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        cairo_user_to_device(context.cairo(), &x0, &y0);
        cairo_user_to_device(context.cairo(), &x1, &y1);
        auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
        if (whole(x0) && whole(y0) && whole(x1) && whole(y1) && r.width > 0 && r.height > 0)
            clip = Rect::make(r.x, r.y, r.width, r.height);
    }
    cairo_rectangle_list_destroy(list);
    // Only where user space is device space scaled and moved (no turn, no skew): the rectangle is then exact.
    cairo_matrix_t m;
    cairo_get_matrix(context.cairo(), &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return std::nullopt;
    return clip;
}

// Whether `view`, drawn with `shown` at `frame` (its superview's coordinates, as `area`), paints every point of
// `area` opaquely: by its own background, or by one of its subviews.
bool paintsOpaquely(View& view, const PresentationValues& shown, Rect frame, Rect area, int depth = 0) {
    const Layer& layer = view.layer();
    if (view.isHidden() || shown.alpha < 1 || layer.maskPath()) return false;
    if (layer.cornerRadius() > 0 && layer.masksToBounds()) return false;
    const bool inside = frame.containsRect(area);
    if (inside && shown.backgroundColor && shown.backgroundColor->alpha >= 1 && layer.cornerRadius() <= 0) return true;
    if ((layer.masksToBounds() && !inside) || depth > 8) return false;
    // In the view's own coordinates: the subviews' frames are around its bounds' origin.
    Rect local = Rect::make(area.minX() - frame.minX() + shown.bounds.minX(), area.minY() - frame.minY() + shown.bounds.minY(),
                            area.width(), area.height());
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        View& sub = **it;
        if (sub.isHidden()) continue;
        PresentationValues values = shownValues(sub);
        const AffineTransform& t = values.transform;
        if (t.a != 1 || t.b != 0 || t.c != 0 || t.d != 1) continue;
        Rect subFrame = Rect::make(values.center.x + t.tx - values.bounds.width() / 2,
                                   values.center.y + t.ty - values.bounds.height() / 2, values.bounds.width(),
                                   values.bounds.height());
        if (paintsOpaquely(sub, values, subFrame, local, depth + 1)) return true;
    }
    return false;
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
    if (auto* table = dynamic_cast<TableView*>(&view)) drawSeparators(*table, context);
    // Views that left this one but still move away on a shown window's screen go beneath the subview they name.
    auto animator = PresentationAnimator::shared();
    auto departures = animator->isEnabled() ? animator->departuresOf(view) : std::vector<PresentationAnimator::Departure>{};
    auto drawDepartures = [&](const View* beneath) {
        for (auto& departure : departures)
            if (departure.beneath == beneath) drawPlaced(*departure.view, departure.values, context);
    };
    auto subviews = view.subviews();
    std::vector<PresentationValues> values;
    values.reserve(subviews.size());
    for (auto& sub : subviews) values.push_back(shownValues(*sub));
    // Drawing starts at the last subview that paints the whole clip opaquely (departures beneath it are hidden
    // too; those above it are drawn).
    size_t first = 0;
    if (subviews.size() > 1) {
        if (auto clip = wholePixelClip(context)) {
            for (size_t i = subviews.size() - 1; i > 0; --i) {
                const PresentationValues& v = values[i];
                const AffineTransform& t = v.transform;
                if (t.a != 1 || t.b != 0 || t.c != 0 || t.d != 1) continue;
                Rect frame = Rect::make(v.center.x + t.tx - v.bounds.width() / 2, v.center.y + t.ty - v.bounds.height() / 2,
                                        v.bounds.width(), v.bounds.height());
                if (paintsOpaquely(*subviews[i], v, frame, *clip)) {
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

// What a view draws as one picture (inside its transparency layer when it has one): an explicit shadow path,
// then, within its clip and mask, its background, content and subviews, and last its border.
void drawLayerContents(View& view, const PresentationValues& shown, GraphicsContext& context, bool shadowCast) {
    Layer& layer = view.layer();
    Rect b = Rect::make(0, 0, shown.bounds.width(), shown.bounds.height());
    double radius = layer.cornerRadius();
    if (!shadowCast && layer.shadowOpacity() > 0 && layer.shadowColor() && layer.shadowPath()) {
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
    drawContent(view, context);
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
    if (shadow && alpha >= 1) {
        // A view that paints all of the clip casts its shadow only where it hides it.
        Rect b = Rect::make(0, 0, shown.bounds.width(), shown.bounds.height());
        if (auto clip = wholePixelClip(context); clip && paintsOpaquely(view, shown, b, *clip)) shadow = false;
    }
    bool shadowCast = false;  // cast from the shadow's own path, before the view is drawn
    if (shadow && alpha >= 1 && layer.shadowPath()) {
        // A shadow of its own shape needs no picture of the view to cast it: cast at once (a copy of the blurred
        // shape while it moves), and the view is drawn straight over it.
        Color c = *layer.shadowColor();
        c.alpha *= layer.shadowOpacity();
        context.saveGState();
        context.setShadow(layer.shadowOffset(), layer.shadowRadius() * 2, c);
        shadowCast = context.castShadowOfPath(*layer.shadowPath());
        context.restoreGState();
        if (shadowCast) shadow = false;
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
        drawLayerContents(view, shown, context, shadowCast);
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
    const int rowsPerBand =
        std::max(1, static_cast<int>(kPictureBandBytes / (static_cast<size_t>(width) * 4)));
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
