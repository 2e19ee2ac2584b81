#pragma once
#include <memory>

#include "platform/ui/ImageView.h"

// An image view that masks its picture to the oval inscribed in its bounds at the moment the picture is
// set (the avatar of a subscription row). The mask is not recomputed when the view changes size later.
class RoundedImageVIew : public platform::ImageView {
public:
    static std::shared_ptr<RoundedImageVIew> create(platform::Rect frame = {});
    explicit RoundedImageVIew(platform::Rect frame = {}) : ImageView(frame) {}

    void setImage(std::shared_ptr<platform::Image> image) override;
};
