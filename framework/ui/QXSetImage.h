#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"

// Shows a picture in an image view from a "uniform path": an http or https address goes to the remote-image
// loader (memory and disk cache), any other absolute address shows nothing; anything else names a
// framework image ("<name>.png" in the framework's image bundle; a path with a separator, or "..", shows
// nothing, so downloaded content reads no other file); an empty path clears the picture.
class QXSetImage {
public:
    using RemoteLoader =
        std::function<void(const std::shared_ptr<platform::ImageView>& imageView, const std::string& url)>;

    static void setImageWithUniformPath(const std::shared_ptr<platform::ImageView>& imageView, const std::string& path);

    // The remote loader in use (replaceable by tests; the shared remote-image loader by default).
    static void setRemoteLoader(RemoteLoader loader);
    static RemoteLoader remoteLoader();
};
