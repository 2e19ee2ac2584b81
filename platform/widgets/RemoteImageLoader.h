#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"

namespace platform {

class HttpClient;
class HttpTask;
class ImageView;
class RemoteImageCache;

// Why a remote image did not come.
struct ImageLoadError {
    enum class Kind { BadURL, Network, HTTPStatus, NotAnImage, Cancelled };
    Kind kind;
    int statusCode = 0;  // for HTTPStatus
    std::string message;
};

// Loads images by address through the HTTP client into the cache (RemoteImageCache). An image in the cache
// (memory, then disk, both within the cache's maximum age) completes at once, inside the call; anything fetched
// completes later on the main loop. Loads of one address that overlap share one request. A reply that is not 2xx,
// or whose body is not an image, completes with an error and caches nothing. Main thread only.
class RemoteImageLoader : public Object {
public:
    enum class CacheType { None, Memory, Disk };
    using Completion = std::function<void(std::shared_ptr<Image> image, const std::optional<ImageLoadError>& error,
                                          CacheType cacheType)>;

    // A load that can be cancelled (its completion then never runs).
    class Operation {
    public:
        void cancel();
        bool isCancelled() const { return cancelled_; }

    private:
        friend class RemoteImageLoader;
        bool cancelled_ = false;
        Completion completion_;
    };

    static std::shared_ptr<RemoteImageLoader> shared();
    static std::shared_ptr<RemoteImageLoader> create(std::shared_ptr<RemoteImageCache> cache,
                                                     std::shared_ptr<HttpClient> client = nullptr);

    std::shared_ptr<RemoteImageCache> cache() const { return cache_; }
    // Seconds a fetch may go without progress.
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

    std::shared_ptr<Operation> loadImage(const std::string& url, Completion completion);

    // Shows `placeholder` in the view, then the image of `url` when it comes, unless the view was given another
    // address meanwhile (cells are reused). `completion` (optional) runs either way.
    void setImageWithURL(const std::shared_ptr<ImageView>& view, const std::string& url,
                         std::shared_ptr<Image> placeholder = nullptr, Completion completion = {});
    void cancelCurrentImageLoad(const ImageView* view);

    size_t runningFetchCount() const { return fetches_.size(); }

protected:
    RemoteImageLoader(std::shared_ptr<RemoteImageCache> cache, std::shared_ptr<HttpClient> client)
        : cache_(std::move(cache)), client_(std::move(client)) {}

private:
    struct Fetch {
        std::shared_ptr<HttpTask> task;
        std::vector<std::shared_ptr<Operation>> waiting;
    };
    void finishFetch(const std::string& url, std::shared_ptr<Image> image, const std::optional<ImageLoadError>& error);

    std::shared_ptr<RemoteImageCache> cache_;
    std::shared_ptr<HttpClient> client_;
    double timeoutInterval_ = 30;
    std::map<std::string, Fetch> fetches_;
    std::map<const ImageView*, std::shared_ptr<Operation>> viewLoads_;
};

}  // namespace platform
