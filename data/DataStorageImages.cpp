// Pictures for an image view: a bundle picture named like the address, else the data cache's entry for the
// address, else the loader picture with a spinner while the address is downloaded into the cache.
#include "data/DataStorage.h"
#include "data/SimpleDM.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"

namespace {
constexpr const char* kLoaderImageName = "loader.gif";

std::shared_ptr<platform::ActivityIndicatorView> lastSubviewSpinner(platform::ImageView& view) {
    if (view.subviews().empty()) return nullptr;
    return std::dynamic_pointer_cast<platform::ActivityIndicatorView>(view.subviews().back());
}
}  // namespace

void DataStorage::getImage(const std::string& url, const std::shared_ptr<platform::ImageView>& imageView) {
    if (!imageView) return;
    if (url.empty()) {
        imageView->setImage(nullptr);
        return;
    }
    if (auto bundled = platform::Image::named(url)) {
        imageView->setImage(bundled);
        return;
    }
    if (auto cached = getCacheData(url)) {
        if (auto picture = platform::Image::fromData(*cached)) {
            imageView->setImage(picture);
            return;
        }
    }

    imageView->setImage(platform::Image::named(kLoaderImageName));
    if (!lastSubviewSpinner(*imageView)) {
        auto spinner = platform::ActivityIndicatorView::create(platform::ActivityIndicatorStyle::Gray);
        auto bounds = imageView->bounds();
        spinner->setCenter(platform::Point{bounds.midX(), bounds.midY()});
        imageView->addSubview(spinner);
        spinner->startAnimating();
    }

    auto downloader = SimpleDM::create();
    downloader->setUrl(url);
    downloader->setFilename(SimpleDM::cacheFileNameForURL(url));  // the last path component, made safe
    downloader->setMaximumLength(platform::ReplyLimits::kImage);
    auto storage = self<DataStorage>();
    downloader->setEventObject(storage);
    downloader->setEventSelector([weakStorage = std::weak_ptr<DataStorage>(storage)](SimpleDM& dm) {
        if (auto me = weakStorage.lock()) me->imageLoaded(dm);
    });
    downloader->setAddParam1(imageView);
    downloader->download();
}

void DataStorage::imageLoaded(SimpleDM& downloader) {
    auto imageView = std::dynamic_pointer_cast<platform::ImageView>(downloader.addParam1());
    if (!imageView) return;
    if (auto spinner = lastSubviewSpinner(*imageView)) spinner->removeFromSuperview();
    if (downloader.statuses().contains(SimpleDM::kErrorMessageKey)) return;  // the loader picture stays

    const std::string& url = downloader.url();
    std::optional<std::string> bytes = getCacheData(url);
    std::shared_ptr<platform::Image> picture = bytes ? platform::Image::fromData(*bytes) : nullptr;
    if (!bytes && !downloader.responseData().empty()) {
        // Only bytes that decode as a picture are kept in the data cache.
        picture = platform::Image::fromData(downloader.responseData());
        if (picture) setCacheDataForName(downloader.responseData(), url);
    }
    // Nothing usable arrived: the picture is cleared. Other pending changes of the store are left alone.
    imageView->setImage(picture);
}
