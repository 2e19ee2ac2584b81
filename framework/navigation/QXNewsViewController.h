#pragma once
#include <memory>

#include "framework/navigation/QXBaseUtilityViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextView.h"

// A news item of the framework's content: its picture above its text, and a read-more button that opens
// the item's address outside the application. The picture's arrival is announced without a sender, so every
// live news page lays its picture out again.
class QXNewsViewController : public QXBaseUtilityViewController {
public:
    static constexpr const char* kUpdateLayoutNotification = "QXNEWSVIEWCONTROLLER_UPDATELAYOUT";
    static constexpr const char* kReadMoreKey = "quarvo_news_item_open_link_read_more";
    static constexpr const char* kLinkTypePrefix = "newsItem";
    static constexpr double kLayoutAnimationDuration = 0.15;
    static constexpr const char* kButtonImage = "QuarvoBundle.bundle/Images~iOS7.bundle/general.png";
    static constexpr const char* kButtonActiveImage = "QuarvoBundle.bundle/Images~iOS7.bundle/general-active.png";

    static std::shared_ptr<QXNewsViewController> create();
    QXNewsViewController();
    ~QXNewsViewController() override;

    std::shared_ptr<platform::ImageView> newsImageView() const { return newsImageView_; }
    std::shared_ptr<platform::TextView> newsTextView() const { return newsTextView_; }
    std::shared_ptr<platform::Button> newsReadMoreButton() const { return newsReadMoreButton_; }

    void viewDidLoad() override;
    void viewDidUnload() override;

    void readMoreButtonTap();
    void updateImageLayout();
    void loadImages();
    void preferredContentSizeChanged();

private:
    std::shared_ptr<platform::ImageView> newsImageView_;
    std::shared_ptr<platform::TextView> newsTextView_;
    std::shared_ptr<platform::Button> newsReadMoreButton_;
};
