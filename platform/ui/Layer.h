#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"

namespace platform {

class View;

// A key-frame animation added to a layer (the pop-in of an alert's panel, for example). The toolkit does
// not interpolate: it keeps the animation under its key for its duration, then removes it unless it is
// told to stay, and calls `didStop`.
struct LayerAnimation {
    std::string keyPath;                      // "transform", "opacity", ...
    std::vector<AffineTransform> transforms;  // values of a "transform" animation
    std::vector<double> values;               // values of a scalar animation
    std::vector<double> keyTimes;
    double duration = 0.25;
    bool removedOnCompletion = true;
    bool fillsForwards = false;
    std::function<void(bool finished)> didStop;
    double beginTime = 0;  // clock time at which it was added (set by the layer)
};

// The drawing properties of a view (each view has exactly one layer). Its opacity is the view's alpha.
class Layer {
public:
    explicit Layer(View& view) : view_(view) {}

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) {
        cornerRadius_ = radius;
        changed();
    }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) {
        masksToBounds_ = masks;
        changed();
    }

    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) {
        borderWidth_ = width;
        changed();
    }
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color color) {
        borderColor_ = color;
        changed();
    }

    std::optional<Color> shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> color) {
        shadowColor_ = color;
        changed();
    }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset) {
        shadowOffset_ = offset;
        changed();
    }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius) {
        shadowRadius_ = radius;
        changed();
    }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity) {
        shadowOpacity_ = opacity;
        changed();
    }
    const std::optional<Path>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::optional<Path> path) {
        shadowPath_ = std::move(path);
        changed();
    }

    double opacity() const;
    void setOpacity(double opacity);

    // A mask: only what lies inside the path shows (a renderer clips to it).
    const std::optional<Path>& maskPath() const { return maskPath_; }
    void setMaskPath(std::optional<Path> path) {
        maskPath_ = std::move(path);
        changed();
    }

    bool shouldRasterize() const { return shouldRasterize_; }
    void setShouldRasterize(bool rasterize) { shouldRasterize_ = rasterize; }
    double rasterizationScale() const { return rasterizationScale_; }
    void setRasterizationScale(double scale) { rasterizationScale_ = scale; }

    // Animations by key. Adding under a key that is in use replaces the earlier animation (whose didStop
    // is told it did not finish).
    void addAnimation(LayerAnimation animation, const std::string& key);
    const LayerAnimation* animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();

    View& view() const { return view_; }

private:
    // A property that changes the picture changed: the view is marked (View::setNeedsDisplay).
    void changed();
    void animationEnded(const std::string& key, unsigned long long generation);

    View& view_;
    double cornerRadius_ = 0;
    bool masksToBounds_ = false;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    std::optional<Color> shadowColor_ = Color::black();
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    double shadowOpacity_ = 0;
    std::optional<Path> shadowPath_;
    std::optional<Path> maskPath_;
    bool shouldRasterize_ = false;
    double rasterizationScale_ = 1;
    struct Entry {
        LayerAnimation animation;
        unsigned long long generation;
        bool finished = false;
    };
    std::map<std::string, Entry> animations_;
    unsigned long long generation_ = 0;
};

}  // namespace platform
