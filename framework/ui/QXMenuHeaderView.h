#pragma once
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The side menu's table header: the application's icon, name and version over a background picture. The menu's
// content starts under the status strip; the header's picture runs on up behind the strip.
class QXMenuHeaderView : public platform::View {
public:
    static constexpr double kStatusStripHeight = 20;
    static std::string defaultNibName() { return "QXMenu"; }

    explicit QXMenuHeaderView(platform::Rect frame = {}) : platform::View(frame) {
        outlet("iconImage", iconImage_);
        outlet("titleText", titleText_);
        outlet("subtitleText", subtitleText_);
        outlet("headerBackgroundImage", headerBackgroundImage_);
    }

    std::shared_ptr<platform::ImageView> iconImage() const { return iconImage_; }
    std::shared_ptr<platform::Label> titleText() const { return titleText_; }
    std::shared_ptr<platform::Label> subtitleText() const { return subtitleText_; }
    std::shared_ptr<platform::ImageView> headerBackgroundImage() const { return headerBackgroundImage_; }

private:
    std::shared_ptr<platform::ImageView> iconImage_;
    std::shared_ptr<platform::Label> titleText_;
    std::shared_ptr<platform::Label> subtitleText_;
    std::shared_ptr<platform::ImageView> headerBackgroundImage_;
};
