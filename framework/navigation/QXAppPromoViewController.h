#pragma once
#include <memory>

#include "framework/navigation/QXBaseUtilityViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

// The promotion of another application, opened from the menu's banner: icon, name, subtitle, picture and
// text, and a button that opens the application's address outside.
class QXAppPromoViewController : public QXBaseUtilityViewController {
public:
    static constexpr const char* kUpdateLayoutNotification = "QXAPPPROMOVIEWCONTROLLER_UPDATELAYOUT";
    static constexpr const char* kGetApplicationKey = "quarvo_news_item_open_link_get_application";
    static constexpr const char* kLinkTypePrefix = "newsItem";

    static std::shared_ptr<QXAppPromoViewController> create();
    QXAppPromoViewController();
    ~QXAppPromoViewController() override;

    std::shared_ptr<platform::ImageView> appIconImageView() const { return appIconImageView_; }
    std::shared_ptr<platform::Label> appTitle() const { return appTitle_; }
    std::shared_ptr<platform::Label> appSubtitle() const { return appSubtitle_; }
    std::shared_ptr<platform::ImageView> appImageView() const { return appImageView_; }
    std::shared_ptr<platform::TextView> appTextView() const { return appTextView_; }
    std::shared_ptr<platform::Button> appActionButton() const { return appActionButton_; }

    void viewDidLoad() override;
    void viewDidUnload() override;

    void appActionButtonTap();
    // Fits the picture into its view; the layout stays.
    void updateImageLayout();
    // The newer look's button images (not used by the page's own load: the button keeps its file's look).
    void loadImages();
    void preferredContentSizeChanged();

private:
    std::shared_ptr<platform::ImageView> appIconImageView_;
    std::shared_ptr<platform::Label> appTitle_;
    std::shared_ptr<platform::Label> appSubtitle_;
    std::shared_ptr<platform::ImageView> appImageView_;
    std::shared_ptr<platform::TextView> appTextView_;
    std::shared_ptr<platform::Button> appActionButton_;
};
