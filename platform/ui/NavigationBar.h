#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextAttributes.h"
#include "platform/ui/View.h"

namespace platform {

class Button;
class Label;

// The bar at the top of a navigation controller. It shows its top item: the back button (titled with the
// previous item's back item or title), the left items, the title (view) and the right items, as subviews
// rebuilt whenever the items change, so the driver can find and tap them.
class NavigationBar : public View {
public:
    static constexpr double height = 44;
    static std::shared_ptr<NavigationBar> create(Rect frame = Rect::make(0, 0, 320, 44));
    explicit NavigationBar(Rect frame = Rect::make(0, 0, 320, 44));
    ~NavigationBar() override;

    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated = false);
    std::shared_ptr<NavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
    std::shared_ptr<NavigationItem> backItem() const;

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style) {
        barStyle_ = style;
        setNeedsDisplay();
    }
    BarPosition barPosition() const { return barPosition_; }
    void setBarPosition(BarPosition position) {
        barPosition_ = position;
        setNeedsDisplay();
    }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) {
        translucent_ = translucent;
        setNeedsDisplay();
    }
    std::optional<Color> barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<Color> color) {
        barTintColor_ = color;
        setNeedsDisplay();
    }
    const TextAttributes& titleTextAttributes() const { return titleTextAttributes_; }
    void setTitleTextAttributes(TextAttributes attributes);
    void setBackgroundImage(std::shared_ptr<Image> image, BarMetrics metrics);
    std::shared_ptr<Image> backgroundImageForBarMetrics(BarMetrics metrics) const;
    std::shared_ptr<Image> shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<Image> image) {
        shadowImage_ = std::move(image);
        setNeedsDisplay();
    }
    void setTintColor(std::optional<Color> color) override;

    // Run when the back button is tapped (the navigation controller pops).
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    std::shared_ptr<Button> backButton() const { return backButton_; }
    std::shared_ptr<View> titleViewShown() const { return titleShown_; }

    void layoutSubviews() override;
    std::string displayedText() const override;
    // The background image over the bar, and up through what lies above a bar attached to the top (the status
    // strip); the shadow image under the bar, the bar's width and its own height.
    std::vector<ImagePlacement> imagePlacements() const override;
    // Its background (the picture, else the tint filling where it would go) and the line under it.
    void draw(GraphicsContext& context, Rect shown) override;
    // Where the background is drawn: the bar, and above it as far as the top for a bar attached to the top.
    Rect backgroundRect() const;
    // The background's rectangle when an opaque picture (not stretched by caps) or an opaque tint fills it.
    std::optional<Rect> opaqueDrawing() const override;

private:
    // The tint that fills the background when there is neither a background picture nor a background colour.
    Color tintFill() const;
    void rebuild();
    std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item);

    std::vector<std::shared_ptr<NavigationItem>> items_;
    BarStyle barStyle_ = BarStyle::Default;
    BarPosition barPosition_ = BarPosition::Top;
    bool translucent_ = true;
    std::optional<Color> barTintColor_;
    TextAttributes titleTextAttributes_;
    std::map<BarMetrics, std::shared_ptr<Image>> backgroundImages_;
    std::shared_ptr<Image> shadowImage_;
    std::function<void()> backAction_;
    std::shared_ptr<Button> backButton_;
    std::vector<std::shared_ptr<View>> leftViews_, rightViews_;
    std::shared_ptr<View> titleShown_;
    std::vector<std::shared_ptr<View>> shown_;
};

}  // namespace platform
