/*
 * Fills an image view from one string that is either a web address or the name of a bundled
 * picture. An absolute http or https address goes to a replaceable loader shared by the whole
 * program; other absolute addresses clear the view. Anything else is looked up as a PNG in the
 * framework's image bundle.
 */
#include "framework/ui/QXSetImage.h"

#include <mutex>

#include "framework/core/QuarvoBundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/widgets/RemoteImageLoader.h"

namespace {

struct LoaderHolder {
    // The default, used until setRemoteLoader puts another in its place.
    QXSetImage::RemoteLoader loader = [](const std::shared_ptr<platform::ImageView>& view, const std::string& url) {
        platform::RemoteImageLoader::shared()->setImageWithURL(view, url);
    };
};

std::shared_ptr<LoaderHolder> holder() {
    static platform::SharedInstance<LoaderHolder> instance;
    return instance.get([] { return std::make_shared<LoaderHolder>(); });
}

}  // namespace

// An empty loader turns fetching off: web addresses are then logged and the view keeps its current
// image.
void QXSetImage::setRemoteLoader(RemoteLoader loader) { holder()->loader = std::move(loader); }

QXSetImage::RemoteLoader QXSetImage::remoteLoader() { return holder()->loader; }

void QXSetImage::setImageWithUniformPath(const std::shared_ptr<platform::ImageView>& imageView,
                                         const std::string& path) {
    if (!imageView) return;
    if (path.empty()) {
        imageView->setImage(nullptr);
        return;
    }
    auto url = platform::URL::parse(path);
    if (url && url->isAbsolute()) {
        // Only web addresses are fetched: a downloaded path never reads a local file or runs anything.
        if (url->scheme() != "http" && url->scheme() != "https") {
            imageView->setImage(nullptr);
            return;
        }
        if (auto loader = remoteLoader()) loader(imageView, path);
        else
            platform::Log::info("QXSetImage: no remote-image loader for an address");
        return;
    }
    // A name of the framework's image bundle only: no folder, no way up or out of it.
    std::shared_ptr<platform::Image> image;
    // "star" is looked up as star.png, while "icons/star" is refused for its slash.
    const bool plainName = path.find_first_of("/\\") == std::string::npos && path != "." && path != "..";
    if (auto bundle = plainName ? QuarvoBundle::quarvoBundleForImages() : nullptr)
        if (auto file = bundle->pathForResource(path, "png")) image = platform::Image::fromBundleFile(*file);
    // A refused or unknown name leaves the image null, which clears what the view showed before.
    imageView->setImage(image);
}
