/*
 * Draws each picture by creating a bitmap context, adding paths to it and turning the result into
 * an image. Two path builders, for a capsule and a pie wedge, only leave a current path behind;
 * the caller then fills, strokes or clips with it. Clips and shadows persist in a context, so they
 * are wrapped in a saved state wherever later drawing must be free of them. The back-button path
 * instead lays out a real navigation bar, picks one of its subviews and redraws that by hand in
 * two tints.
 */
#include "app/look/ImageGen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::GraphicsContext;
using platform::Gradient;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr double kPi = 3.14159265358979323846;

double radians(double degrees) { return degrees * kPi / 180.0; }

// The size is in points and the scale multiplies the pixels, so the drawing code works in points
// throughout. The false asks for a bitmap that is not opaque, which leaves undrawn areas
// transparent.
std::shared_ptr<GraphicsContext> newBitmap(Size size) {
    return GraphicsContext::create(size, false, ImageGen::imageScale());
}

}  // namespace

double ImageGen::imageScale() {
    const std::string& version = platform::Device::currentDevice()->systemVersion();
    int major = 0;
    try {
        // Reads only the leading integer, so "7.1.2" gives 7. Text without one makes stoi throw,
        // which ends as major 0 and therefore scale 1.
        major = std::stoi(version);
    } catch (...) {
        major = 0;
    }
    if (major < 4) return 1;
    return platform::Screen::mainScreen()->scale();
}

// MARK: - Shapes

void ImageGen::addCapsule(GraphicsContext& context, Size size, double leftRadius, double rightRadius) {
    // Both arc centres stay half a height from the ends whatever the radii are, so a smaller
    // radius insets the outline. For 100 x 20 with radii of 9.5 the shape spans x 0.5 to 99.5 and
    // y 0.5 to 19.5.
    const double h = size.height, w = size.width;
    context.beginPath();
    // With y growing downwards, 90 degrees is the bottom and 270 the top: the left arc climbs from
    // bottom to top, the right one descends, and the joins between them form the long edges.
    context.addArc(Point{h / 2, h / 2}, leftRadius, radians(90), radians(270), true);
    context.addArc(Point{w - h / 2, h / 2}, rightRadius, radians(270), radians(90), true);
    context.closePath();
}

void ImageGen::addWedge(GraphicsContext& context, double side, double fraction) {
    const Point centre{side / 2, side / 2};
    // A fraction of 0.25 sweeps from -90 to 0 degrees, that is from 12 to 3 o'clock. The radius is
    // half the side, so the arc touches the image's edges.
    const double start = radians(-90);
    context.beginPath();
    context.moveTo(centre);
    context.lineTo(Point{side / 2, 0});
    context.addArc(centre, side / 2, start, start + 2 * kPi * fraction, true);
    context.closePath();
}

// MARK: - Add-contact badge

ImageGen::ImageRef ImageGen::addContactImage(double s, const Color& color) {
    auto context = newBitmap(Size{s, s});
    GraphicsContext& c = *context;
    const Point centre{s / 2, s / 2};
    const double discRadius = 0.455 * s;

    // Disc and ring cast one grey shadow together.
    c.saveGState();
    c.setShadow(Size{0, 0}, 4, Color::gray());
    // Inside the layer the disc and the ring are composited first and the shadow is applied to the
    // result; without it the ring would cast its own shadow onto the disc.
    c.beginTransparencyLayer();
    c.setFillColor(color);
    c.beginPath();
    // The disc stops half a point short of the ring's outer edge, so its colour does not show
    // around the white rim.
    c.addArc(centre, discRadius - 0.5, 0, 2 * kPi, true);
    c.fillPath();
    c.setStrokeColor(Color::whiteColor());
    // Centred on 0.41 s and 0.09 s wide, the ring covers radii 0.365 s to 0.455 s, ending exactly
    // at the disc radius: 36.5 to 45.5 for a side of 100.
    c.setLineWidth(0.09 * s);
    c.beginPath();
    c.addArc(centre, 0.41 * s, 0, 2 * kPi, true);
    c.strokePath();
    c.endTransparencyLayer();
    // Drops the shadow before the plus sign is drawn.
    c.restoreGState();

    // The plus sign, white with a thin light-grey outline.
    const double a = 0.25 * s, b = 0.75 * s, t0 = 0.435 * s, t1 = 0.565 * s;
    c.beginPath();
    c.moveTo(Point{t0, a});
    c.lineTo(Point{t1, a});
    c.lineTo(Point{t1, t0});
    c.lineTo(Point{b, t0});
    c.lineTo(Point{b, t1});
    c.lineTo(Point{t1, t1});
    c.lineTo(Point{t1, b});
    c.lineTo(Point{t0, b});
    c.lineTo(Point{t0, t1});
    c.lineTo(Point{a, t1});
    c.lineTo(Point{a, t0});
    c.lineTo(Point{t0, t0});
    c.closePath();
    c.setFillColor(Color::whiteColor());
    c.setStrokeColor(Color::lightGray());
    c.setLineWidth(1);
    c.drawPath(platform::PathDrawingMode::FillStroke);

    // Two gloss highlights: the crescent above a circle of the disc's radius placed one radius lower, and the
    // lens where the two circles overlap.
    const Point lowerCentre{centre.x, centre.y + discRadius};
    auto gloss = [&](bool overTheTop, const std::vector<double>& alphas) {
        c.saveGState();
        c.beginPath();
        // The circles meet at 30 and 150 degrees on the disc, which are 330 and 210 degrees on the
        // lower circle, so the second arc starts where the first ends. The direction flag picks
        // the way round: over the top it bounds the crescent, through the bottom the lens.
        c.addArc(centre, discRadius, radians(30), radians(150), !overTheTop);
        c.addArc(lowerCentre, discRadius, radians(210), radians(330), true);
        c.closePath();
        c.clip();
        Gradient g =
            Gradient::make({Color::white(1, alphas[0]), Color::white(1, alphas[1]), Color::white(1, alphas[2])},
                           {0, 0.5, 1});
        // Runs upwards, so the first alpha belongs to the bottom edge and the last to the top.
        // Each call needs three alphas to match the three locations.
        c.drawLinearGradient(g, Point{0, s}, Point{0, 0});
        c.restoreGState();
    };
    // The crescent is brightest at the top. The lens starts at 0.3 at the bottom and has faded to
    // clear at mid-height, just where its upper tip touches the disc's centre.
    gloss(true, {0, 0.2, 0.8});
    gloss(false, {0.3, 0, 0});
    return c.makeImage();
}

// MARK: - Spectral bar

ImageGen::ImageRef ImageGen::backgroungSpectralBarImage(Size size, const Color& color) {
    auto context = newBitmap(size);
    GraphicsContext& c = *context;
    // The half point of inset leaves room for the outer half of the 1-point outline, which the
    // bitmap's edge would otherwise cut.
    const double r = size.height / 2 - 0.5;
    addCapsule(c, size, r, r);
    c.setFillColor(color);
    c.setStrokeColor(Color::gray());
    c.setLineWidth(1);
    c.drawPath(platform::PathDrawingMode::FillStroke);
    return c.makeImage();
}

ImageGen::ImageRef ImageGen::foregroundSpectralBarImage(Size size, const Color& color) {
    auto context = newBitmap(size);
    GraphicsContext& c = *context;
    const double h = size.height;
    addCapsule(c, size, h / 2 - 0.5, h / 2 - 1);
    c.clip();
    // White or any other colour is used at 0.3 alpha at mid-height and fades to clear at the top
    // edge.
    Gradient g = Gradient::make({color.withAlpha(0.3), color.withAlpha(0)}, {0, 1});
    c.drawLinearGradient(g, Point{0, h / 2}, Point{0, 0});
    return c.makeImage();
}

ImageGen::ImageRef ImageGen::barSpectralBarImage(Size size, const std::vector<Color>& colors) {
    // The gradient below has exactly three locations, so another number of colours has no matching
    // stops.
    if (colors.size() != 3) return nullptr;
    auto context = newBitmap(size);
    GraphicsContext& c = *context;
    const double h = size.height, w = size.width;
    addCapsule(c, size, h / 2 - 0.5, h / 2 - 1);
    c.clip();
    // The middle colour sits at two thirds of the width, at x = 200 for a bar 300 wide.
    Gradient g = Gradient::make(colors, {0, 2.0 / 3.0, 1});
    c.drawLinearGradient(g, Point{0, h / 2}, Point{w, h / 2});

    // A black line just outside the clip whose shadow falls inside: an inner shadow along the edge.
    c.setShadow(Size{1, 2}, 4, Color::black());
    c.setStrokeColor(Color::black());
    c.setLineWidth(2);
    // With a height of 20 this line covers radii 10 to 12 while the clip ends at 9.5 on the left
    // and 9 on the right. The clip must still be in force here, so that only the shadow gets
    // through.
    addCapsule(c, size, h / 2 + 1, h / 2 + 1);
    c.strokePath();
    return c.makeImage();
}

std::vector<ImageGen::ImageRef> ImageGen::spectralBarImages(Size size, const std::vector<Color>& colors,
                                                            const Color& backgroundColor) {
    // Ordered from front to back. When the coloured layer is left out the background moves from
    // index 2 to index 1, so callers should check the size before indexing.
    std::vector<ImageRef> images;
    images.push_back(foregroundSpectralBarImage(size, Color::whiteColor()));
    if (auto bar = barSpectralBarImage(size, colors)) images.push_back(bar);
    images.push_back(backgroungSpectralBarImage(size, backgroundColor));
    return images;
}

// MARK: - Clock face

ImageGen::ImageRef ImageGen::timeCircle(double s, int startTime, int endTime, const Color& startColor,
                                        const Color& endColor) {
    auto context = newBitmap(Size{s, s});
    GraphicsContext& c = *context;
    const Point centre{s / 2, s / 2};
    c.setFillColor(Color::whiteColor());
    c.beginPath();
    c.addArc(centre, 0.475 * s, 0, 2 * kPi, true);
    c.fillPath();

    auto wedge = [&](int minutes, const Color& color) {
        // 15 minutes give 0.25 of a turn; negative values clamp to 0 and draw nothing, and 60 or
        // more fill the disc.
        const double fraction = std::clamp(minutes, 0, 60) / 60.0;
        if (fraction <= 0) return;
        c.setFillColor(color);
        addWedge(c, s, fraction);
        c.fillPath();
    };
    // The end wedge must go first because the start wedge is painted over it. With start 15 and
    // end 45 the end colour stays visible from 3 to 9 o'clock; with a start at or past the end it
    // is covered completely.
    wedge(endTime, endColor);
    wedge(startTime, startColor);

    c.setStrokeColor(startColor);
    // The ring covers radii 0.45 s to 0.5 s and is drawn last, hiding the outer rim of the wedges,
    // which reach beyond the white disc.
    c.setLineWidth(0.05 * s);
    c.beginPath();
    c.addArc(centre, 0.475 * s, 0, 2 * kPi, true);
    c.strokePath();
    return c.makeImage();
}

ImageGen::ImageRef ImageGen::timeCircle(double side, int startTime, int endTime) {
    return timeCircle(side, startTime, endTime, Color::darkGray(), Color::lightGray());
}

// MARK: - Loading disc

ImageGen::ImageRef ImageGen::loadingImage(double s, double value, const Color& mainColor, const Color& backColor,
                                          const Color& strokeColor) {
    auto context = newBitmap(Size{s, s});
    GraphicsContext& c = *context;
    const Point centre{s / 2, s / 2};
    const double radius = 0.475 * s;
    // NaN is caught first because clamp compares its argument and would hand NaN back, which would
    // then reach the arc's angles.
    const double fraction = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);

    c.setFillColor(backColor);
    c.beginPath();
    c.addArc(centre, radius, 0, 2 * kPi, true);
    c.fillPath();
    if (fraction > 0) {
        c.setFillColor(mainColor);
        addWedge(c, s, fraction);
        c.fillPath();
    }

    // Shading: lighter at the centre, darker towards and beyond the edge.
    c.saveGState();
    c.beginPath();
    c.addArc(centre, radius, 0, 2 * kPi, true);
    c.clip();
    // A first argument of 0 is black: the stops are white at 0.3 alpha in the centre, clear at 0.8
    // of the radius and black at 0.3 alpha on the edge.
    Gradient shading = Gradient::make({Color::white(1, 0.3), Color::white(1, 0), Color::white(0, 0.3)}, {0, 0.8, 1});
    c.drawRadialGradient(shading, centre, 0, centre, radius, platform::GradientDrawsAfterEnd);
    // The clip has to go before the outline is stroked, or the outer half of the line would be cut
    // off.
    c.restoreGState();

    c.setStrokeColor(strokeColor);
    c.setLineWidth(0.05 * s);
    c.setLineJoin(platform::LineJoin::Round);
    c.beginPath();
    c.addArc(centre, radius, 0, 2 * kPi, true);
    c.strokePath();
    // An empty or full disc gets no wedge outline, since either would show a stray line from the
    // centre to 12 o'clock.
    if (fraction > 0 && fraction < 1) {
        addWedge(c, s, fraction);
        c.strokePath();
    }
    return c.makeImage();
}

std::vector<ImageGen::ImageRef> ImageGen::getLoadingImages(int count, double side, const Color& mainColor,
                                                           const Color& backColor, const Color& strokeColor) {
    std::vector<ImageRef> images;
    if (count <= 0) return images;
    images.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Five images get 0, 0.25, 0.5, 0.75 and 1. The single image is a separate case because
        // the formula would divide 0 by 0, and the cast keeps the division from being done in
        // integers.
        const double value = count == 1 ? 1.0 : static_cast<double>(i) / (count - 1);
        images.push_back(loadingImage(side, value, mainColor, backColor, strokeColor));
    }
    return images;
}

// MARK: - Back button

std::vector<ImageGen::ImageRef> ImageGen::backSyleNavigationButton(const std::string& title, const Color& tintColor) {
    auto bar = platform::NavigationBar::create(Rect::make(0, 0, 320, 44));
    bar->setTintColor(tintColor);
    // The second, untitled item is on top, so the bar shows the first item's title on its back
    // button. Layout is forced next, as the subviews are examined immediately.
    bar->setItems({platform::NavigationItem::create(title), platform::NavigationItem::create("")}, false);
    bar->layoutIfNeeded();
    if (bar->subviews().empty()) return {};

    // The subview nearest to where a back button sits.
    const Rect target = Rect::make(0, 0, 80, 44);
    std::shared_ptr<platform::View> nearest;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& view : bar->subviews()) {
        const Rect f = view->frame();
        // Squared differences of position and size are summed. A frame of (5, 7, 70, 30) scores 25
        // + 49 + 100 + 196 = 370, while one as wide as the bar scores at least 57600. On a tie the
        // earlier subview wins.
        const double d = std::pow(f.origin.x - target.origin.x, 2) + std::pow(f.origin.y - target.origin.y, 2) +
                         std::pow(f.size.width - target.size.width, 2) +
                         std::pow(f.size.height - target.size.height, 2);
        if (d < best) {
            best = d;
            nearest = view;
        }
    }

    // Stops at 0, so a component of 0.1 becomes 0 and not -0.05.
    auto darker = [](double component) { return std::max(0.0, component - 0.15); };
    const Color pressedTint{darker(tintColor.red), darker(tintColor.green), darker(tintColor.blue), 1};

    std::vector<ImageRef> images;
    images.push_back(drawBarSubview(*nearest, tintColor));
    bar->setTintColor(pressedTint);
    images.push_back(drawBarSubview(*nearest, pressedTint));
    return images;
}

// The bar's back button in the bar's tint: an arrow-ended rounded shape with a light top half and the title in
// white; any other subview as a tinted rectangle with its text.
ImageGen::ImageRef ImageGen::drawBarSubview(const platform::View& view, const Color& tint) {
    const Size size = view.frame().size;
    // Sides are raised to at least 1, so a view with an empty frame still gets a bitmap.
    auto context = newBitmap(Size{std::max(size.width, 1.0), std::max(size.height, 1.0)});
    GraphicsContext& c = *context;
    const double w = std::max(size.width, 1.0), h = std::max(size.height, 1.0);

    const auto* button = dynamic_cast<const platform::Button*>(&view);
    // A button 30 high gets an arrow 10 deep and corners of radius 4; one 12 high gets 6 and 3.
    // With no arrow the left tip falls on the straight left edge, which turns the shape into a
    // rectangle.
    const double arrow = button ? std::min(h / 2, 10.0) : 0;
    const double r = std::min(4.0, h / 4);
    c.beginPath();
    c.moveTo(Point{0.5, h / 2});
    c.lineTo(Point{arrow + 0.5, 0.5});
    // Only the two right corners are rounded; the left ones are where the arrow's slopes begin.
    c.addArcToPoint(Point{w - 0.5, 0.5}, Point{w - 0.5, h - 0.5}, r);
    c.addArcToPoint(Point{w - 0.5, h - 0.5}, Point{arrow + 0.5, h - 0.5}, r);
    c.lineTo(Point{arrow + 0.5, h - 0.5});
    c.closePath();
    c.saveGState();
    c.clip();
    Gradient fill = Gradient::make({Color{std::min(1.0, tint.red + 0.2), std::min(1.0, tint.green + 0.2),
                                          std::min(1.0, tint.blue + 0.2), 1},
                                    tint.withAlpha(1)},
                                   {0, 1});
    c.drawLinearGradient(fill, Point{0, 0}, Point{0, h});
    // Lifts the clip so the title is not cut by the outline.
    c.restoreGState();

    std::string text = view.displayedText();
    platform::Font font = platform::Font::boldSystemFont(12);
    if (button && button->titleLabel()) font = button->titleLabel()->font();
    // The title keeps to the shape: the font shrinks (to no less than 8 points) rather than truncating.
    const double available = std::max(1.0, w - arrow - 4);
    const double textWidth = platform::singleLineWidth(text, font);
    // Scales the font by the overshoot: 12 points, 80 wide in 56 available, become 8.4. A title
    // 100 wide would need 6.72, so it stays at 8 and the draw call truncates its tail.
    if (textWidth > available) font.pointSize = std::max(8.0, font.pointSize * available / textWidth);
    // Measured after any shrinking, so the line is centred by its final height.
    const double lineHeight = font.lineHeight();
    c.drawText(text, Rect::make(arrow, std::max(0.0, (h - lineHeight) / 2), available + 2, lineHeight), font,
               Color::whiteColor(), platform::TextAlignment::Center, platform::LineBreakMode::TruncateTail, 1);
    return c.makeImage();
}
