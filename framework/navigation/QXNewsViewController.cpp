/*
 * Shows one news link as picture, text and a button that opens the full story, and shares out the
 * room by what the link holds. viewDidLoad fills the views; the picture comes later through the
 * image loader, whose completion posts a notification that leads to updateImageLayout. A page
 * without a loadable picture calls that method directly, so both paths settle the frames in one
 * place.
 */
#include "framework/navigation/QXNewsViewController.h"

#include <algorithm>

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/navigation/QXPageInterfaceFiles.h"
#include "framework/store/QXLink.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/widgets/RemoteImageLoader.h"

const platform::InterfaceFileRegistration qxNewsViewControllerInterfaceFile(QuarvoBundle::kBundleName,
                                                                            "QXNewsViewController",
                                                                            QXPageInterfaceFiles::buildNews);

std::shared_ptr<QXNewsViewController> QXNewsViewController::create() {
    return std::make_shared<QXNewsViewController>();
}

QXNewsViewController::QXNewsViewController() {
    outlet("newsImageView", newsImageView_);
    outlet("newsTextView", newsTextView_);
    outlet("newsReadMoreButton", newsReadMoreButton_);
}

QXNewsViewController::~QXNewsViewController() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void QXNewsViewController::viewDidLoad() {
    QXBaseUtilityViewController::viewDidLoad();
    auto link = sourceLink();
    // Links of other types leave the views as the interface file made them.
    if (link && link->type().value_or("").starts_with(kLinkTypePrefix)) {
        std::weak_ptr<QXNewsViewController> weak = self<QXNewsViewController>();
        auto& center = platform::NotificationCenter::defaultCenter();
        // Registered before the load below starts: if the loader answered at once, a later
        // observer would miss the notification.
        center.addObserver(weak, kUpdateLayoutNotification, [weak](const platform::Notification&) {
            if (auto page = weak.lock()) page->updateImageLayout();
        });
        if (newsReadMoreButton_) {
            newsReadMoreButton_->setTitle(QuarvoBundle::localizedString(kReadMoreKey));
            newsReadMoreButton_->addTarget(weak, &QXNewsViewController::readMoreButtonTap,
                                           platform::ControlEventTouchUpInside);
        }
        auto picture = link->newsPictureUrl().value_or("");
        if (!picture.empty() && isWebAddress(picture) && newsImageView_) {
            platform::RemoteImageLoader::shared()->setImageWithURL(
                newsImageView_, picture, nullptr,
                [](std::shared_ptr<platform::Image>, const std::optional<platform::ImageLoadError>&,
                   platform::RemoteImageLoader::CacheType) {
                    // Posted after a failed load as well; with no image in the view, the text then
                    // takes over its room. The completion captures nothing, so a running load does
                    // not hold the page.
                    platform::NotificationCenter::defaultCenter().post(kUpdateLayoutNotification);
                });
        } else {
            // No picture, or one at an address that is never loaded: the text takes its place.
            updateImageLayout();
        }
        // Without an address to open, the text grows over the button's place: a text from y 100 to
        // 300 and a button from 310 to 340 give a text from 100 to 340.
        if (link->newsUrl().value_or("").empty() && newsReadMoreButton_) {
            newsReadMoreButton_->setHidden(true);
            if (newsTextView_) newsTextView_->setFrame(newsTextView_->frame().unionWith(newsReadMoreButton_->frame()));
        }
        if (newsTextView_) newsTextView_->setText(link->newsDescription().value_or(""));
    }
    loadImages();
    if (QXLook::usesNewerLook()) {
        std::weak_ptr<QXNewsViewController> weak = self<QXNewsViewController>();
        platform::NotificationCenter::defaultCenter().addObserver(
            weak, platform::Application::contentSizeCategoryDidChangeNotification,
            [weak](const platform::Notification&) {
                if (auto page = weak.lock()) page->preferredContentSizeChanged();
            });
    }
}

void QXNewsViewController::viewDidUnload() {
    QXBaseUtilityViewController::viewDidUnload();
    newsImageView_ = nullptr;
    newsTextView_ = nullptr;
    newsReadMoreButton_ = nullptr;
}

void QXNewsViewController::readMoreButtonTap() {
    if (auto link = sourceLink()) openOutside(link->newsUrl().value_or(""));
}

void QXNewsViewController::updateImageLayout() {
    // The animation block captures these copies rather than the page, so the views live as long as
    // the block even if viewDidUnload clears the fields.
    auto imageView = newsImageView_;
    auto textView = newsTextView_;
    if (!imageView || !textView) return;
    platform::View::animate(kLayoutAnimationDuration, [imageView, textView] {
        auto image = imageView->image();
        auto pictureSize = image ? image->size() : platform::Size{};
        // The width is the divisor below, so a picture of width 0 is handled like none.
        if (image && pictureSize.width > 0) {
            imageView->setContentMode(platform::ContentMode::ScaleAspectFit);
            auto bounds = imageView->bounds();
            // A picture narrower than the view keeps its own width.
            double height = std::min(pictureSize.width, bounds.width()) * pictureSize.height / pictureSize.width;
            auto frame = imageView->frame();
            imageView->setFrame(platform::Rect::make(frame.minX(), frame.minY(), frame.width(), height));
            // A 600 x 300 picture in a 300 x 200 view gets the height 300 * 300 / 600 = 150, so
            // shift is -50: the text moves up by 50 and grows by 50, and its lower edge stays put.
            // A second run finds the height already fitted and shifts by 0.
            double shift = height - bounds.height();
            auto text = textView->frame();
            textView->setFrame(
                platform::Rect::make(text.minX(), text.minY() + shift, text.width(), text.height() - shift));
        } else {
            // No picture (or one without width): the text takes the picture's place.
            textView->setFrame(textView->frame().unionWith(imageView->frame()));
        }
    });
}

void QXNewsViewController::loadImages() {
    // On the older look the button keeps the background from its interface file.
    if (!QXLook::usesNewerLook() || !newsReadMoreButton_) return;
    newsReadMoreButton_->setBackgroundImage(platform::Image::named(kButtonImage), platform::ControlStateNormal);
    newsReadMoreButton_->setBackgroundImage(platform::Image::named(kButtonActiveImage),
                                            platform::ControlStateHighlighted);
}

// Asks for a layout pass only; the texts and the picture are not set again.
void QXNewsViewController::preferredContentSizeChanged() {
    if (isViewLoaded()) view()->setNeedsLayout();
}
