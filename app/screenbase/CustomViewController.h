#pragma once
#include <memory>
#include <string>

#include "framework/ui/QXBaseViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"

// Base of the application's own screens: the grey title label in the navigation bar (or the screen's title
// image when the title is empty), the "BACK" item for the screen pushed next, and a relayout when the
// system text size changes. The application's screens never rotate.
class CustomViewController : public QXBaseViewController {
public:
    static constexpr const char* kTitleFontName = "HelveticaNeue-Medium";
    static constexpr double kTitleFontSize = 17;
    static constexpr double kTitleGrey = 0.4;
    // The bar picture under a screen that shows the title picture instead of a title.
    static constexpr const char* kTitlePictureBarImage = "Navbar_background";

    static std::shared_ptr<CustomViewController> create() { return std::make_shared<CustomViewController>(); }
    CustomViewController();
    ~CustomViewController() override;

    std::shared_ptr<platform::ImageView> titleImage() const { return titleImage_; }
    void setTitleImage(std::shared_ptr<platform::ImageView> image) { titleImage_ = std::move(image); }

    void viewDidLoad() override;
    void setTitle(const std::string& title) override;
    void viewWillAppear(bool animated) override;
    virtual void preferredContentSizeChanged(const platform::Notification& notification);
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) override { return false; }

private:
    // An empty title shows the title image in the bar; a title hides it.
    void applyTitleImageRule();
    // The bar this screen comes up under takes the application-wide bar look.
    void applyApplicationBarLook();

    std::shared_ptr<platform::ImageView> titleImage_;
};
