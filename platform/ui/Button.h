/*
 * Keeps titles, attributed titles, colours and images in separate maps keyed by a control state
 * mask, and answers what to show by asking for the current mask. That mask comes from
 * Control::state(), so the current title colour and images are worked out at each call and follow
 * the enabled, selected and highlighted flags without being stored. The three state setters are
 * overridden here, where Control's own versions record the flag and request a layout.
 */
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform {

enum class ButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd, RoundedRect };

// A button with a title, title colour, image and background image per control state. A state without a
// value of its own shows the normal state's. The title label and image view are subviews kept current
// with the state at once.
class Button : public Control {
public:
    static std::shared_ptr<Button> create(Rect frame = {});
    static std::shared_ptr<Button> buttonWithType(ButtonType type);
    explicit Button(Rect frame = {}, ButtonType type = ButtonType::Custom);

    ButtonType buttonType() const { return type_; }

    void setTitle(const std::string& title, unsigned state = ControlStateNormal);
    // The optional lets a caller tell a missing title from an empty one.
    std::optional<std::string> titleForState(unsigned state) const;
    void setAttributedTitle(std::optional<AttributedString> title, unsigned state = ControlStateNormal);
    std::optional<AttributedString> attributedTitleForState(unsigned state) const;
    void setTitleColor(Color color, unsigned state = ControlStateNormal);
    // Returns a plain colour, so there is an answer even where none was set; the shadow colour
    // below may be absent instead.
    Color titleColorForState(unsigned state) const;
    void setTitleShadowColor(Color color, unsigned state = ControlStateNormal);
    std::optional<Color> titleShadowColorForState(unsigned state) const;
    void setImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal);
    std::shared_ptr<Image> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal);
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;

    std::string currentTitle() const;
    // Passes the whole mask: a button both highlighted and selected asks with 1 | 4 = 5, which is
    // a map key of its own beside 1 and 4.
    Color currentTitleColor() const { return titleColorForState(state()); }
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // Hands out the button's own subview, so what a caller changes on the label changes what the
    // button shows.
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<ImageView> imageView() const { return imageView_; }

    EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(EdgeInsets insets);
    EdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(EdgeInsets insets);
    EdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(EdgeInsets insets);
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }
    bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
    void setShowsTouchWhenHighlighted(bool shows) { showsTouchWhenHighlighted_ = shows; }

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    std::string displayedText() const override { return currentTitle(); }
    // The current background image over the bounds (the image and the title are subviews).
    std::vector<ImagePlacement> imagePlacements() const override;
    // Its background picture (its title and image are its subviews).
    void draw(GraphicsContext& context, Rect shown) override;

private:
    // One routine for every value type. Being static, it sees just the map and the mask it is
    // given, so a caller asking for the current look has to pass state() itself.
    template <class T>
    static const T* lookup(const std::map<unsigned, T>& values, unsigned state);
    void refreshContent();

    // Set at construction; there is no setter.
    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, AttributedString> attributedTitles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, Color> titleShadowColors_;
    // Held by shared pointer, so one image can serve several states or several buttons.
    std::map<unsigned, std::shared_ptr<Image>> images_;
    std::map<unsigned, std::shared_ptr<Image>> backgroundImages_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets contentEdgeInsets_, titleEdgeInsets_, imageEdgeInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool showsTouchWhenHighlighted_ = false;
};

}  // namespace platform
