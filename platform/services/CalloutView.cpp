/*
 * Builds, sizes and draws a callout bubble with a title, an optional subtitle and an optional
 * accessory at the right. The constructor sets up the labels, fittingWidth proposes a width from
 * the measured text, layoutSubviews divides the width actually given, and drawRect paints the
 * outline. The hidden state of the subtitle label selects the one-line or two-line form.
 */
#include "platform/services/CalloutView.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasure.h"

namespace platform {

namespace {
constexpr double kCornerRadius = 8;
constexpr double kAccessoryGap = 8;
}  // namespace

std::shared_ptr<CalloutView> CalloutView::create(const std::string& title, const std::string& subtitle,
                                                 std::shared_ptr<View> accessory) {
    return std::make_shared<CalloutView>(title, subtitle, std::move(accessory));
}

CalloutView::CalloutView(const std::string& title, const std::string& subtitle, std::shared_ptr<View> accessory)
    : accessory_(std::move(accessory)) {
    setOpaque(false);
    titleLabel_ = Label::create();
    titleLabel_->setFont(Font::boldSystemFont(15));
    titleLabel_->setTextColor(Color::black());
    titleLabel_->setText(title);
    addSubview(titleLabel_);
    subtitleLabel_ = Label::create();
    subtitleLabel_->setFont(Font::systemFont(12));
    subtitleLabel_->setTextColor(Color::white(0.4));
    subtitleLabel_->setText(subtitle);
    subtitleLabel_->setHidden(subtitle.empty());
    addSubview(subtitleLabel_);
    if (accessory_) addSubview(accessory_);
}

double CalloutView::fittingWidth(double limit) const {
    double text =
        std::max(measureText(titleLabel_->text(), titleLabel_->font()).width,
                 subtitleLabel_->isHidden() ? 0.0 : measureText(subtitleLabel_->text(), subtitleLabel_->font()).width);
    // The accessory's current frame supplies its width, so it must be sized beforehand: one 30
    // wide takes 38 with the gap.
    double accessory = accessory_ ? accessory_->frame().width() + kAccessoryGap : 0;
    return std::min({2 * kPadding + text + accessory, kMaximumWidth, limit});
}

void CalloutView::layoutSubviews() {
    const double w = bounds().width();
    double right = w - kPadding;
    if (accessory_) {
        Size size = accessory_->frame().size;
        accessory_->setFrame(Rect::make(right - size.width, (kHeight - size.height) / 2, size.width, size.height));
        right -= size.width + kAccessoryGap;
    }
    // The text gets what remains left of the accessory; the clamp avoids a negative width in a
    // very narrow bubble.
    const double textWidth = std::max(0.0, right - kPadding);
    if (subtitleLabel_->isHidden()) {
        titleLabel_->setFrame(Rect::make(kPadding, 0, textWidth, kHeight));
    } else {
        titleLabel_->setFrame(Rect::make(kPadding, 5, textWidth, 20));
        subtitleLabel_->setFrame(Rect::make(kPadding, 24, textWidth, 16));
    }
}

void CalloutView::drawRect(GraphicsContext& context, Rect) {
    const double w = bounds().width();
    const double r = kCornerRadius;
    const double mid = w / 2;
    // The bubble and its pointer as one outline, white over a soft shadow.
    context.beginPath();
    // The outline starts after the top left corner and runs clockwise, so the last arc ends where
    // it began. The pointer's base reaches kPointerHeight to either side of the middle, making it
    // twice that wide.
    context.moveTo({r, 0});
    context.addArcToPoint({w, 0}, {w, kHeight}, r);
    context.addArcToPoint({w, kHeight}, {0, kHeight}, r);
    context.lineTo({mid + kPointerHeight, kHeight});
    context.lineTo({mid, kHeight + kPointerHeight - 1});
    context.lineTo({mid - kPointerHeight, kHeight});
    context.addArcToPoint({0, kHeight}, {0, 0}, r);
    context.addArcToPoint({0, 0}, {w, 0}, r);
    context.closePath();
    context.setShadow({0, 1}, 4, Color::white(0, 0.35));
    context.setFillColor(Color::whiteColor());
    context.fillPath();
    // Clearing the shadow keeps it off anything drawn later in this context.
    context.clearShadow();
}

}  // namespace platform
