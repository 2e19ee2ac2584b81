/*
 * Sizes, places and paints a text badge. setRect stores an anchor, setText measures the text and
 * derives the frames of the badge and its label from that anchor, and drawRect takes the bar's
 * size back from the label's frame. The label therefore has to be sized by setText before anything
 * sensible can be drawn.
 */
#include "app/screenbase/UIBadge.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasure.h"

namespace {
// To the nearest whole number, halves away from zero.
double nearest(double value) { return std::round(value); }
bool sameParity(double a, double b) { return (static_cast<long long>(a) % 2) == (static_cast<long long>(b) % 2); }

// The bar: the left half-circle from the bottom over the left to the top, the right one from the top over the
// right to the bottom (both turning clockwise on the screen, y down), joined into one rounded bar.
void addBar(platform::GraphicsContext& context, double r, double w, double bh, double radius) {
    const double pi = std::numbers::pi;
    context.beginPath();
    context.addArc({r, r}, radius, pi / 2, 3 * pi / 2, true);
    context.addArc({r + w - bh, r}, radius, 3 * pi / 2, pi / 2, true);
    context.closePath();
}
}  // namespace

UIBadge::UIBadge(platform::Rect frame) : platform::View(frame) {
    setOpaque(false);
    textLabel_ = platform::Label::create(frame);
    textLabel_->setFont(platform::Font::boldSystemFont(10));
    textLabel_->setTextAlignment(platform::TextAlignment::Center);
    textLabel_->setTextColor(platform::Color::whiteColor());
    textLabel_->setBackgroundColor(platform::Color::clear());
    addSubview(textLabel_);
    setRect(frame);
    setUserInteractionEnabled(false);
}

UIBadge::~UIBadge() = default;

void UIBadge::setRect(platform::Rect rect) {
    // Only the anchor changes here; a badge that already shows a text moves at the next setText.
    basePoint_ = {rect.origin.x + rect.width(), rect.origin.y};
    baseWidth_ = static_cast<float>(rect.width());
}

void UIBadge::setText(const std::string& text) {
    text_ = text;
    if (text.empty()) {
        setFrame(platform::Rect{});
        textLabel_->setFrame(platform::Rect{});
        textLabel_->setText("");
        return;
    }
    const auto size = platform::measureText(text, textLabel_->font());
    const double W = size.width, H = size.height;
    // Example: a 6x12 text on a rect with its right edge at 50, top at 10 and width 40 gives bh 12
    // + 4 = 16, bw 6 + 10 = 16, x 50 - 16 + 9.6 = 43.6, so 44, and y 5.2, so 5. A text too wide
    // for the rect starts at the rect's left edge instead.
    double bh = H + nearest(0.3 * H);
    const double bw = W + nearest(0.8 * H);
    double x = baseWidth_ > bw ? basePoint_.x - bw + 0.8 * H : basePoint_.x - baseWidth_;
    x = nearest(x);
    double y = nearest(basePoint_.y - 0.4 * H);
    if (y < 0) y = 0;
    // Never narrower than high, so the two half-circles of the bar do not cross.
    double w = std::max(bw, bh);
    // Equal parity makes the margins around the centred text whole numbers on both sides.
    if (!sameParity(std::floor(bh), std::floor(H))) bh += 1;
    if (!sameParity(std::floor(w), std::floor(W))) w += 1;

    // The 7 extra points to the right and below leave room for the shadow.
    setFrame(platform::Rect::make(x, y, w + 7, bh + 7));
    textLabel_->setFrame(platform::Rect::make(0, 0, w, bh));
    textLabel_->setText(text);
    setNeedsDisplay();
}

void UIBadge::drawRect(platform::GraphicsContext& context, platform::Rect) {
    const auto labelSize = textLabel_->frame().size;
    const double w = labelSize.width, bh = labelSize.height, r = bh / 2;
    if (w <= 0 || bh <= 0) return;

    context.saveGState();
    context.setShadow({2, 3}, 2);
    // The layer gives fill and ring one common shadow; without it the ring would cast its own onto
    // the fill.
    context.beginTransparencyLayer();
    context.setFillColor(color_);
    addBar(context, r, w, bh, r - 0.5);
    context.fillPath();
    context.setStrokeColor(platform::Color::whiteColor());
    // At bh 16 the line is 2 wide around radius 7, covering 6 to 8, so the fill's edge at 7.5 lies
    // under the ring.
    context.setLineWidth(bh / 8);
    addBar(context, r, w, bh, r - bh / 16);
    context.strokePath();
    context.endTransparencyLayer();
    context.restoreGState();

    // Gloss.
    context.saveGState();
    addBar(context, r, w, bh, r);
    context.clip();
    auto gradient = platform::Gradient::make({platform::Color::rgba(1, 1, 1, 0.1), platform::Color::rgba(1, 1, 1, 0),
                                              platform::Color::rgba(1, 1, 1, 0.95)},
                                             {0, 0.3, 1});
    // Runs from bottom to top: faint white, none at 30% of the height, then nearly solid white at
    // the top edge.
    context.drawLinearGradient(gradient, {0, bh}, {0, 0});
    context.restoreGState();
}
