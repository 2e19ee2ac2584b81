/*
 * Fills the promotion page from its link once the view has loaded, provided that the link's type
 * begins with the news item prefix. The icon and the picture load asynchronously. When the
 * picture's load completes, a notification is posted that the page itself observes, and its
 * handler then sets how the picture fits its view. A link without a usable picture address goes
 * straight to that step. The views come from the interface file through outlets and are dropped
 * again on unload, so the code that uses them checks for null first.
 */
#include "framework/navigation/QXAppPromoViewController.h"

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/navigation/QXNewsViewController.h"
#include "framework/navigation/QXPageInterfaceFiles.h"
#include "framework/store/QXLink.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/widgets/RemoteImageLoader.h"

// The registered name must match the class name, since the page's layout is looked up in the
// framework's interface files by its class.
const platform::InterfaceFileRegistration qxAppPromoViewControllerInterfaceFile(QuarvoBundle::kBundleName,
                                                                                "QXAppPromoViewController",
                                                                                QXPageInterfaceFiles::buildAppPromo);

std::shared_ptr<QXAppPromoViewController> QXAppPromoViewController::create() {
    return std::make_shared<QXAppPromoViewController>();
}

// Ties the interface file's object names to the members, which stay null until the file is loaded
// and after viewDidUnload.
QXAppPromoViewController::QXAppPromoViewController() {
    outlet("appIconImageView", appIconImageView_);
    outlet("appTitle", appTitle_);
    outlet("appSubtitle", appSubtitle_);
    outlet("appImageView", appImageView_);
    outlet("appTextView", appTextView_);
    outlet("appActionButton", appActionButton_);
}

// Ends the observations that viewDidLoad started under this object.
QXAppPromoViewController::~QXAppPromoViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QXAppPromoViewController::viewDidLoad() {
    QXBaseUtilityViewController::viewDidLoad();
    // The handlers and the button's target hold the page weakly, so none of them keeps it alive
    // after it has left the screen.
    std::weak_ptr<QXAppPromoViewController> weak = self<QXAppPromoViewController>();
    auto link = sourceLink();
    if (link && link->type().value_or("").starts_with(kLinkTypePrefix)) {
        // Registered before the picture load starts, so that a completion arriving at once is
        // still heard.
        platform::NotificationCenter::defaultCenter().addObserver(weak, kUpdateLayoutNotification,
                                                                  [weak](const platform::Notification&) {
                                                                      if (auto page = weak.lock())
                                                                          page->updateImageLayout();
                                                                  });
        if (appTitle_) appTitle_->setText(linkTitle());
        if (appSubtitle_) appSubtitle_->setText(link->shortDescription_().value_or(""));
        auto icon = link->iconUrl().value_or("");
        if (isWebAddress(icon) && appIconImageView_)
            platform::RemoteImageLoader::shared()->setImageWithURL(appIconImageView_, icon);
        auto picture = link->newsPictureUrl().value_or("");
        if (!picture.empty() && isWebAddress(picture) && appImageView_) {
            platform::RemoteImageLoader::shared()->setImageWithURL(
                appImageView_, picture, nullptr,
                [](std::shared_ptr<platform::Image>, const std::optional<platform::ImageLoadError>&,
                   platform::RemoteImageLoader::CacheType) {
                    // The completion captures nothing, so a slow load does not hold the page. It
                    // posts on failure too, and updateImageLayout then finds no new picture to
                    // fit.
                    platform::NotificationCenter::defaultCenter().post(kUpdateLayoutNotification);
                });
        } else {
            updateImageLayout();
        }
        if (appActionButton_) {
            if (!link->newsUrl().value_or("").empty()) {
                appActionButton_->setTitle(QuarvoBundle::localizedString(kGetApplicationKey));
                appActionButton_->addTarget(weak, &QXAppPromoViewController::appActionButtonTap,
                                            platform::ControlEventTouchUpInside);
            } else {
                // Without an address the tap would have nothing to open, so the button is hidden
                // and gets neither title nor target.
                appActionButton_->setHidden(true);
            }
        }
        if (appTextView_) appTextView_->setText(link->newsDescription().value_or(""));
    }
    if (QXLook::usesNewerLook())
        platform::NotificationCenter::defaultCenter().addObserver(
            weak, platform::Application::contentSizeCategoryDidChangeNotification,
            [weak](const platform::Notification&) {
                // Text sizes changed in the system settings reach the page here, and only in the
                // newer look.
                if (auto page = weak.lock()) page->preferredContentSizeChanged();
            });
}

void QXAppPromoViewController::viewDidUnload() {
    QXBaseUtilityViewController::viewDidUnload();
    appIconImageView_ = nullptr;
    appTitle_ = nullptr;
    appSubtitle_ = nullptr;
    appImageView_ = nullptr;
    appTextView_ = nullptr;
    appActionButton_ = nullptr;
}

void QXAppPromoViewController::appActionButtonTap() {
    // The link is read at the time of the tap, and openOutside ignores an empty address or one the
    // application cannot open.
    if (auto link = sourceLink()) openOutside(link->newsUrl().value_or(""));
}

void QXAppPromoViewController::updateImageLayout() {
    // An empty image view keeps the content mode it already has. Repeated calls are harmless, as
    // the same mode is set again.
    if (appImageView_ && appImageView_->image()) appImageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
}

void QXAppPromoViewController::loadImages() {
    if (!QXLook::usesNewerLook() || !appActionButton_) return;
    appActionButton_->setBackgroundImage(platform::Image::named(QXNewsViewController::kButtonImage),
                                         platform::ControlStateNormal);
    appActionButton_->setBackgroundImage(platform::Image::named(QXNewsViewController::kButtonActiveImage),
                                         platform::ControlStateHighlighted);
}

void QXAppPromoViewController::preferredContentSizeChanged() {
    // Checking first avoids calling view() on an unloaded page, which would load the view just to
    // lay it out.
    if (isViewLoaded()) view()->setNeedsLayout();
}
