/*
 * Shows a title and an image that depend on the control's state. Values sit in maps keyed by state
 * bits; refreshContent resolves them for the current state and copies the results into the label
 * and image view, so code that changes a shown value or the state has to call it. Layout then
 * places image and title side by side, while the background image has no subview and is painted in
 * draw.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ViewDrawing.h"

namespace platform {

namespace {
const Color systemBlue = Color::rgba(0, 122.0 / 255, 1, 1);
constexpr double kInfoButtonSize = 22;

// The detail-disclosure and info buttons' picture: an "i" in a ring.
std::shared_ptr<Image> infoImage(const Color& color) {
    auto context = GraphicsContext::create(Size{kInfoButtonSize, kInfoButtonSize}, false, 2);
    const double c = kInfoButtonSize / 2;
    context->setStrokeColor(color);
    context->setLineWidth(1.5);
    // The stroke reaches 0.75 either side of the ellipse, so an inset of 1.5 keeps the ring 0.75
    // inside the picture's edge.
    context->strokeEllipseInRect(Rect::make(1.5, 1.5, kInfoButtonSize - 3, kInfoButtonSize - 3));
    context->setFillColor(color);
    context->fillEllipseInRect(Rect::make(c - 1.4, 5.2, 2.8, 2.8));
    context->fillRect(Rect::make(c - 1, 9.5, 2, 7));
    return context->makeImage();
}
}  // namespace

std::shared_ptr<Button> Button::create(Rect frame) { return std::make_shared<Button>(frame); }

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) { return std::make_shared<Button>(Rect{}, type); }

Button::Button(Rect frame, ButtonType type) : Control(frame), type_(type) {
    setOpaque(false);
    imageView_ = ImageView::create();
    titleLabel_ = Label::create();
    titleLabel_->setFont(type == ButtonType::Custom ? Font::boldSystemFont(15) : Font::systemFont(15));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(imageView_);
    addSubview(titleLabel_);
    if (type == ButtonType::DetailDisclosure || type == ButtonType::InfoLight || type == ButtonType::InfoDark) {
        // Stored as the Normal image, so it also serves the other states until one gets its own.
        images_[ControlStateNormal] = infoImage(type == ButtonType::InfoLight ? Color::whiteColor() : systemBlue);
        if (frame.size.width <= 0 || frame.size.height <= 0)
            setFrame(Rect::make(frame.origin.x, frame.origin.y, kInfoButtonSize, kInfoButtonSize));
    }
    // Hides the label while there is no title and hands the picture above to the image view, since
    // writing to images_ directly does not.
    refreshContent();
}

// Looks for the exact state, then Selected alone if that bit is set, then Normal, and returns null
// if none is stored. With values for Normal and Selected, selected plus highlighted gives the
// Selected one, while highlighted plus disabled gives Normal. The pointer leads into the map, so
// use it before the map changes.
template <class T>
const T* Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
    auto it = values.find(state);
    if (it != values.end()) return &it->second;
    if (state & ControlStateSelected) {
        it = values.find(ControlStateSelected);
        if (it != values.end()) return &it->second;
    }
    it = values.find(ControlStateNormal);
    return it == values.end() ? nullptr : &it->second;
}

void Button::setTitle(const std::string& title, unsigned state) {
    titles_[state] = title;
    refreshContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    if (auto* t = lookup(titles_, state)) return *t;
    return std::nullopt;
}

void Button::setAttributedTitle(std::optional<AttributedString> title, unsigned state) {
    // Erasing the entry, rather than storing an empty title, lets lookup fall back to Normal
    // again.
    if (title) attributedTitles_[state] = *title;
    else
        attributedTitles_.erase(state);
    refreshContent();
}

std::optional<AttributedString> Button::attributedTitleForState(unsigned state) const {
    if (auto* t = lookup(attributedTitles_, state)) return *t;
    return std::nullopt;
}

void Button::setTitleColor(Color color, unsigned state) {
    titleColors_[state] = color;
    refreshContent();
}

// The defaults apply only if lookup finds nothing, so a colour set for Normal also covers the
// disabled state in place of the disabled default.
Color Button::titleColorForState(unsigned state) const {
    if (auto* c = lookup(titleColors_, state)) return *c;
    if (type_ == ButtonType::Custom) return Color::whiteColor();
    if (state & ControlStateDisabled) return Color::white(0.5, 0.5);
    return tintColor().value_or(systemBlue);
}

void Button::setTitleShadowColor(Color color, unsigned state) { titleShadowColors_[state] = color; }

std::optional<Color> Button::titleShadowColorForState(unsigned state) const {
    if (auto* c = lookup(titleShadowColors_, state)) return *c;
    return std::nullopt;
}

void Button::setImage(std::shared_ptr<Image> image, unsigned state) {
    // A null image is stored like any other and stops the fallback: null for Selected shows no
    // image there even if Normal has one.
    images_[state] = std::move(image);
    refreshContent();
}

std::shared_ptr<Image> Button::imageForState(unsigned state) const {
    if (auto* i = lookup(images_, state)) return *i;
    return nullptr;
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state) {
    backgroundImages_[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const {
    if (auto* i = lookup(backgroundImages_, state)) return *i;
    return nullptr;
}

std::string Button::currentTitle() const {
    // An attributed title wins over a plain one, even when it comes from the Normal fallback and
    // the plain title was set for this exact state.
    if (auto attributed = attributedTitleForState(state())) return attributed->text;
    return titleForState(state()).value_or("");
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
    contentEdgeInsets_ = insets;
    setNeedsLayout();
}
void Button::setTitleEdgeInsets(EdgeInsets insets) {
    titleEdgeInsets_ = insets;
    setNeedsLayout();
}
void Button::setImageEdgeInsets(EdgeInsets insets) {
    imageEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::setEnabled(bool enabled) {
    // The base call comes first because refreshContent reads state().
    Control::setEnabled(enabled);
    refreshContent();
}
void Button::setSelected(bool selected) {
    Control::setSelected(selected);
    refreshContent();
}
void Button::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    refreshContent();
}

void Button::refreshContent() {
    unsigned s = state();
    if (auto attributed = attributedTitleForState(s)) titleLabel_->setAttributedText(*attributed);
    else
        titleLabel_->setText(titleForState(s).value_or(""));
    titleLabel_->setTextColor(titleColorForState(s));
    titleLabel_->setShadowColor(titleShadowColorForState(s));
    titleLabel_->setHidden(titleLabel_->text().empty());
    imageView_->setImage(imageForState(s));
    imageView_->setHidden(!imageView_->image());
    setNeedsLayout();
    setNeedsDisplay();
}

// Ignores the offered size. Image and title widths add up, the taller gives the height, and a
// background image acts as a minimum. On a non-Custom button without insets, a 40 by 18 title and
// a 20 by 20 image give 60 by 30. Title and image insets do not count.
Size Button::sizeThatFits(Size) const {
    Size title = titleLabel_->text().empty() ? Size{} : titleLabel_->sizeThatFits(Size{});
    Size image = imageView_->image() ? imageView_->image()->size() : Size{};
    auto background = currentBackgroundImage();
    Size bg = background ? background->size() : Size{};
    double w = title.width + image.width + contentEdgeInsets_.left + contentEdgeInsets_.right;
    double h = std::max(title.height, image.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom;
    if (type_ != ButtonType::Custom) h = std::max(h, 30.0);
    return Size{std::max(w, bg.width), std::max(h, bg.height)};
}

void Button::layoutSubviews() {
    Rect content = bounds().inset(contentEdgeInsets_);
    Size image = imageView_->image() ? imageView_->image()->size() : Size{};
    Size title = titleLabel_->text().empty() ? Size{} : titleLabel_->sizeThatFits(Size{});
    // The image keeps its full width and the title gets the rest: with content 100 wide and an
    // image of 20, a title of 120 is cut to 80. The inner max keeps the width from going negative
    // when the image is wider than the content.
    title.width = std::min(title.width, std::max(0.0, content.width() - image.width));
    double total = image.width + title.width;
    double x = content.minX();
    switch (contentHorizontalAlignment()) {
        case ContentHorizontalAlignment::Left: break;
        case ContentHorizontalAlignment::Right: x = content.maxX() - total; break;
        default: x = content.minX() + (content.width() - total) / 2; break;
    }
    // Edge insets are applied after both positions are settled, so moving the image does not shift
    // the title.
    imageView_->setFrame(
        Rect::make(x, content.minY() + (content.height() - image.height) / 2, image.width, image.height)
            .inset(imageEdgeInsets_));
    titleLabel_->setFrame(
        Rect::make(x + image.width, content.minY() + (content.height() - title.height) / 2, title.width, title.height)
            .inset(titleEdgeInsets_));
}

std::vector<ImagePlacement> Button::imagePlacements() const {
    auto image = currentBackgroundImage();
    if (!image) return {};
    return {ImagePlacement{image, Rect::make(0, 0, bounds().width(), bounds().height()), true}};
}

void Button::draw(GraphicsContext& context, Rect shown) {
    // The base draws first, so the background image lands on top of whatever Control paints.
    Control::draw(context, shown);
    drawing::drawImagePlacements(*this, context);
}

}  // namespace platform
