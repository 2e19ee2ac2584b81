/*
 * Turns the top navigation item into subviews, places them and draws the background behind them. A
 * change to the items, the tint or the title attributes goes through rebuild, which drops the old
 * subviews, makes new ones and lays them out, while the image setter only asks for a redraw. The
 * items call back into the bar through weak handlers, so an edited item rebuilds it. Image
 * placement, tint fill and the opaque area share one background rectangle.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewDrawing.h"

namespace platform {

namespace {

// The title colour of a bar button: the item's normal title attributes' colour, else its own tint, else the
// bar's tint (none: the platform's default).
std::optional<Color> titleColourOfItem(const BarButtonItem& item, std::optional<Color> barTint) {
    if (auto attributes = item.titleTextAttributesForState(0); attributes && attributes->foregroundColor)
        return attributes->foregroundColor;
    if (item.tintColor()) return item.tintColor();
    return barTint;
}

}  // namespace

std::shared_ptr<NavigationBar> NavigationBar::create(Rect frame) { return std::make_shared<NavigationBar>(frame); }

NavigationBar::NavigationBar(Rect frame) : View(frame) {}

NavigationBar::~NavigationBar() {
    // The items are shared and can outlive the bar, so their handlers are emptied here.
    for (auto& item : items_) item->setChangeHandler({});
}

std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
    // With items A, B and C this is index 1, B. Fewer than two items leave nothing to go back to.
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool) {
    // Items that leave must stop rebuilding this bar. One that is in both lists loses its handler
    // here and gets it back below.
    for (auto& item : items_) item->setChangeHandler({});
    items_ = std::move(items);
    // The bar owns its items, so a strong capture in their handlers would be a cycle that keeps
    // both alive.
    std::weak_ptr<NavigationBar> weak = self<NavigationBar>();
    for (auto& item : items_)
        item->setChangeHandler([weak] {
            if (auto bar = weak.lock()) bar->rebuild();
        });
    rebuild();
}

void NavigationBar::setTitleTextAttributes(TextAttributes attributes) {
    titleTextAttributes_ = std::move(attributes);
    // rebuild may need a weak pointer to the bar for its back button. Until a shared_ptr owns the
    // bar, the attributes are only stored, and the next rebuild picks them up.
    if (!weak_from_this().expired()) rebuild();
}

void NavigationBar::setBackgroundImage(std::shared_ptr<Image> image, BarMetrics metrics) {
    backgroundImages_[metrics] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<Image> NavigationBar::backgroundImageForBarMetrics(BarMetrics metrics) const {
    auto it = backgroundImages_.find(metrics);
    return it == backgroundImages_.end() ? nullptr : it->second;
}

void NavigationBar::setTintColor(std::optional<Color> color) {
    View::setTintColor(color);
    if (!items_.empty()) rebuild();  // the buttons that follow the tint take the new one
}

std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item) {
    // A custom view is used as it is, without the tint, enabled state or press action given to a
    // made button.
    if (auto custom = item->customView()) return custom;
    auto button = Button::buttonWithType(ButtonType::System);
    if (item->image()) button->setImage(item->image());
    else
        button->setTitle(item->title());
    if (auto colour = titleColourOfItem(*item, tintColor())) button->setTitleColor(*colour);
    button->setEnabled(item->isEnabled());
    std::weak_ptr<BarButtonItem> weakItem = item;
    button->addAction(
        [weakItem](Control&) {
            if (auto i = weakItem.lock()) i->press();
        },
        ControlEventTouchUpInside);
    // Fitted after the image or title is set, because layoutSubviews places each side view by the
    // size it already has.
    button->sizeToFit();
    return button;
}

void NavigationBar::rebuild() {
    // Clearing comes before the check for a top item, so a bar whose items are all gone ends up
    // bare.
    for (auto& v : shown_) v->removeFromSuperview();
    shown_.clear();
    leftViews_.clear();
    rightViews_.clear();
    backButton_.reset();
    titleShown_.reset();
    auto top = topItem();
    if (!top) return;
    // Left items of the top's own take the place of the back button.
    if (items_.size() > 1 && !top->hidesBackButton() && top->leftBarButtonItems().empty()) {
        auto previous = backItem();
        std::string title = previous->backBarButtonItem() ? previous->backBarButtonItem()->title() : previous->title();
        // The default word is used only when there is no back item; a back item with an empty
        // title keeps it.
        if (title.empty() && !previous->backBarButtonItem()) title = "Back";
        backButton_ = Button::buttonWithType(ButtonType::System);
        backButton_->setTitle(title);
        // A back item of the screen's own, else one the bar makes: either takes the bar-button look in force.
        auto backBarItem = previous->backBarButtonItem() ? previous->backBarButtonItem() : BarButtonItem::create(title);
        if (auto colour = titleColourOfItem(*backBarItem, tintColor())) backButton_->setTitleColor(*colour);
        backButton_->sizeToFit();
        std::weak_ptr<NavigationBar> weak = self<NavigationBar>();
        backButton_->addAction(
            [weak](Control&) {
                auto bar = weak.lock();
                if (bar && bar->backAction_) {
                    // The action runs from a local copy, so it stays alive even if the call sets
                    // another back action. The locked pointer likewise holds the bar until the
                    // action returns.
                    auto action = bar->backAction_;
                    action();
                }
            },
            ControlEventTouchUpInside);
        leftViews_.push_back(backButton_);
    }
    for (auto& item : top->leftBarButtonItems()) leftViews_.push_back(viewForItem(item));
    for (auto& item : top->rightBarButtonItems()) rightViews_.push_back(viewForItem(item));
    if (auto titleView = top->titleView()) {
        titleShown_ = titleView;
    } else {
        auto label = Label::create(top->title());
        label->setFont(titleTextAttributes_.font.value_or(Font::boldSystemFont(17)));
        label->setTextColor(titleTextAttributes_.foregroundColor.value_or(Color::black()));
        label->setTextAlignment(TextAlignment::Center);
        label->sizeToFit();
        titleShown_ = label;
    }
    // shown_ records exactly what is added below, so that the next rebuild can remove it again.
    for (auto& v : leftViews_) shown_.push_back(v);
    shown_.push_back(titleShown_);
    for (auto& v : rightViews_) shown_.push_back(v);
    for (auto& v : shown_) addSubview(v);
    layoutSubviews();
}

void NavigationBar::layoutSubviews() {
    double h = bounds().height();
    auto place = [h](const std::shared_ptr<View>& v, double x) {
        Size s = v->bounds().size;
        // Centred vertically: a view 30 high in a bar 44 high sits at y 7.
        v->setFrame(Rect::make(x, (h - s.height) / 2, s.width, s.height));
        return s.width;
    };
    double x = 8;
    for (auto& v : leftViews_) x += place(v, x) + 8;
    double right = bounds().width() - 8;
    for (auto& v : rightViews_) {
        // Right views are placed from the edge inwards, so the first is the outermost. In a bar
        // 320 wide, a first view 50 wide starts at 312 - 50 = 262 and the next must end at 254.
        right -= v->bounds().width();
        place(v, right);
        right -= 8;
    }
    if (titleShown_) {
        Size s = titleShown_->bounds().size;
        double maxWidth = std::max(0.0, right - x);
        double width = std::min(s.width, maxWidth);
        // The title is centred in the whole bar, then moved only as far as the side views require.
        // With a bar 320 wide, x 78 and right 254, a title 160 wide stays at 80; one 240 wide is
        // cut to 176 and starts at 78. When the side views leave no room, the inner max keeps the
        // upper bound of the clamp from falling below the lower one.
        double tx = std::clamp((bounds().width() - width) / 2, x, std::max(x, right - width));
        titleShown_->setFrame(Rect::make(tx, (h - s.height) / 2, width, s.height));
    }
}

std::string NavigationBar::displayedText() const {
    auto top = topItem();
    return top ? top->title() : std::string();
}

Rect NavigationBar::backgroundRect() const {
    // A bar attached to the top reaches up under the status strip above it.
    const double above = barPosition() == BarPosition::TopAttached ? std::max(0.0, frame().minY()) : 0;
    // In the bar's own coordinates: an attached bar 44 high at y 20 gives a rectangle from y -20,
    // 64 high.
    return Rect::make(0, -above, bounds().width(), bounds().height() + above);
}

std::vector<ImagePlacement> NavigationBar::imagePlacements() const {
    std::vector<ImagePlacement> placed;
    if (auto image = backgroundImageForBarMetrics(BarMetrics::Default))
        placed.push_back({image, backgroundRect(), true});
    if (auto shadow = shadowImage())
        placed.push_back({shadow, Rect::make(0, bounds().height(), bounds().width(), shadow->size().height), true});
    return placed;
}

Color NavigationBar::tintFill() const {
    return barTintColor().value_or(barStyle() == BarStyle::Black ? Color::white(0.1) : Color::white(0.97));
}

std::optional<Rect> NavigationBar::opaqueDrawing() const {
    if (auto image = backgroundImageForBarMetrics(BarMetrics::Default)) {
        // Drawn in one piece over the rectangle: every pixel inside it is a blend of the picture's own pixels.
        if (image->capInsets() == EdgeInsets{} && image->isOpaque()) return backgroundRect();
        return std::nullopt;
    }
    // draw leaves out the tint fill when there is a background colour, so the tint cannot vouch
    // for the area then.
    if (backgroundColor() || tintFill().alpha < 1) return std::nullopt;
    return backgroundRect();
}

void NavigationBar::draw(GraphicsContext& context, Rect shown) {
    View::draw(context, shown);
    const Rect b = drawing::localBounds(*this);
    // Without a background image, the bar's tint fills where the image would go.
    if (!backgroundImageForBarMetrics(BarMetrics::Default) && !backgroundColor()) {
        context.setFillColor(tintFill());
        context.fillRect(backgroundRect());
    }
    drawing::drawImagePlacements(*this, context);
    // The hairline replaces a missing shadow image. It lies inside the bar's bottom edge, while
    // the image starts below it.
    if (!shadowImage()) {
        context.setFillColor(Color::white(0.7));
        context.fillRect(Rect::make(0, b.height() - drawing::kHairline, b.width(), drawing::kHairline));
    }
}

}  // namespace platform
