#pragma once
#include <memory>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform {

// Shows an image per its content mode. Takes no touches unless told to.
class ImageView : public View {
public:
    static std::shared_ptr<ImageView> create(Rect frame = {});
    static std::shared_ptr<ImageView> create(std::shared_ptr<Image> image);
    explicit ImageView(Rect frame = {});

    std::shared_ptr<Image> image() const { return image_; }
    virtual void setImage(std::shared_ptr<Image> image);
    std::shared_ptr<Image> highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<Image> image) {
        highlightedImage_ = std::move(image);
        setNeedsDisplay();
    }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) {
        highlighted_ = highlighted;
        setNeedsDisplay();
    }
    // The image shown now (the highlighted one while highlighted, when there is one).
    std::shared_ptr<Image> currentImage() const;

    const std::vector<std::shared_ptr<Image>>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<std::shared_ptr<Image>> images) { animationImages_ = std::move(images); }
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double duration) { animationDuration_ = duration; }
    void startAnimating() { animating_ = true; }
    void stopAnimating() { animating_ = false; }
    bool isAnimating() const { return animating_; }

    Size sizeThatFits(Size size) const override;
    // The current image where its content mode puts it in the bounds (Renderer::imageRect).
    std::vector<ImagePlacement> imagePlacements() const override;
    void draw(GraphicsContext& context, Rect shown) override;

private:
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> highlightedImage_;
    bool highlighted_ = false;
    std::vector<std::shared_ptr<Image>> animationImages_;
    double animationDuration_ = 0;
    bool animating_ = false;
};

}  // namespace platform
