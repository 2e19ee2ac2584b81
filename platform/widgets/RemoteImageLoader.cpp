/*
 * Turns an address into an image by trying the memory cache, the disk cache and then an HTTP
 * request. A table of running fetches maps each address to the operations waiting for it, so
 * overlapping loads join one request and finishFetch gives them the same result. A second table
 * holds the current load of each view, which lets a reused view silence its previous load before
 * starting another.
 */
#include "platform/widgets/RemoteImageLoader.h"

#include "platform/foundation/SharedInstance.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ImageView.h"
#include "platform/widgets/RemoteImageCache.h"

namespace platform {

void RemoteImageLoader::Operation::cancel() {
    // Cancelling only silences this operation and frees what its completion captured. The request
    // runs on for other waiters, and its image still enters the cache.
    cancelled_ = true;
    completion_ = nullptr;
}

std::shared_ptr<RemoteImageLoader> RemoteImageLoader::shared() {
    static SharedInstance<RemoteImageLoader> instance;
    return instance.get([] { return create(RemoteImageCache::shared()); });
}

std::shared_ptr<RemoteImageLoader> RemoteImageLoader::create(std::shared_ptr<RemoteImageCache> cache,
                                                             std::shared_ptr<HttpClient> client) {
    if (!client) client = HttpClient::shared();
    return std::shared_ptr<RemoteImageLoader>(new RemoteImageLoader(std::move(cache), std::move(client)));
}

std::shared_ptr<RemoteImageLoader::Operation> RemoteImageLoader::loadImage(const std::string& url,
                                                                           Completion completion) {
    auto operation = std::make_shared<Operation>();
    if (url.empty()) {
        if (completion)
            completion(nullptr, ImageLoadError{ImageLoadError::Kind::BadURL, 0, "no address"}, CacheType::None);
        return operation;
    }
    if (auto image = cache_->imageFromMemoryCache(url)) {
        if (completion) completion(image, std::nullopt, CacheType::Memory);
        return operation;
    }
    if (auto image = cache_->imageFromDiskCache(url)) {
        if (completion) completion(image, std::nullopt, CacheType::Disk);
        return operation;
    }
    // The operation receives the completion only here, because the paths above have called it
    // directly and return an operation that is already finished.
    operation->completion_ = std::move(completion);
    auto found = fetches_.find(url);
    if (found != fetches_.end()) {
        found->second.waiting.push_back(operation);
        return operation;
    }
    // The waiter is registered before the request goes out. The reference stays valid while other
    // addresses are added but not once this entry is erased, so the code relies on the handler
    // running after send has returned.
    Fetch& fetch = fetches_[url];
    fetch.waiting.push_back(operation);
    HttpRequest request(url);
    request.setTimeoutInterval(timeoutInterval_);
    request.setMaximumBodyLength(ReplyLimits::kImage);
    // The handler holds the loader weakly: a reply that arrives after the loader is gone is
    // dropped without running completions.
    std::weak_ptr<RemoteImageLoader> weak = self<RemoteImageLoader>();
    fetch.task =
        client_->send(request, [weak, url](const HttpResponse& response, const std::optional<HttpError>& error) {
            auto me = weak.lock();
            if (!me) return;
            if (error) {
                auto kind = error->kind() == HttpError::Kind::BadURL ? ImageLoadError::Kind::BadURL
                                                                     : ImageLoadError::Kind::Network;
                me->finishFetch(url, nullptr, ImageLoadError{kind, 0, error->description()});
                return;
            }
            int status = response.statusCode();
            if (status < 200 || status > 299) {
                me->finishFetch(url, nullptr,
                                ImageLoadError{ImageLoadError::Kind::HTTPStatus, status,
                                               "HTTP status " + std::to_string(status)});
                return;
            }
            auto image = Image::fromData(response.body());
            if (!image) {
                me->finishFetch(url, nullptr, ImageLoadError{ImageLoadError::Kind::NotAnImage, status, "not an image"});
                return;
            }
            // Storing comes before telling the waiters, so a completion that asks for the same
            // address again finds it in memory.
            me->cache_->storeImage(image, response.body(), url);
            me->finishFetch(url, image, std::nullopt);
        });
    return operation;
}

void RemoteImageLoader::finishFetch(const std::string& url, std::shared_ptr<Image> image,
                                    const std::optional<ImageLoadError>& error) {
    // A completion may release the last outside owner of the loader, so this reference keeps it
    // alive through the loop.
    auto keep = self<RemoteImageLoader>();
    auto it = fetches_.find(url);
    if (it == fetches_.end()) return;
    // The waiters are moved out and the entry erased before any completion runs. A completion that
    // retries the address then starts a new request, and cannot alter the list being walked.
    auto waiting = std::move(it->second.waiting);
    fetches_.erase(it);
    for (auto& operation : waiting) {
        // This is checked per turn because an earlier completion may cancel a later waiter.
        if (operation->cancelled_ || !operation->completion_) continue;
        auto completion = std::move(operation->completion_);
        completion(image, error, CacheType::None);
    }
}

void RemoteImageLoader::setImageWithURL(const std::shared_ptr<ImageView>& view, const std::string& url,
                                        std::shared_ptr<Image> placeholder, Completion completion) {
    if (!view) return;
    cancelCurrentImageLoad(view.get());
    view->setImage(std::move(placeholder));
    std::weak_ptr<ImageView> weakView = view;
    std::weak_ptr<RemoteImageLoader> weak = self<RemoteImageLoader>();
    const ImageView* key = view.get();
    // A cached image or an empty address completes inside loadImage, before there is an operation
    // to record. The flag then keeps a finished load out of viewLoads_, where nothing would remove
    // it on completion.
    auto finished = std::make_shared<bool>(false);
    auto operation = loadImage(url, [weakView, weak, key, finished,
                                     completion](std::shared_ptr<Image> image,
                                                 const std::optional<ImageLoadError>& error, CacheType type) {
        *finished = true;
        // The record goes before the caller's completion runs, so a new load which that completion
        // starts for the same view keeps its own record.
        if (auto me = weak.lock()) me->viewLoads_.erase(key);
        auto view = weakView.lock();
        // On failure the placeholder stays. The completion below runs even if the view is gone.
        if (view && image) view->setImage(image);
        if (completion) completion(image, error, type);
    });
    if (!*finished) viewLoads_[key] = operation;
}

void RemoteImageLoader::cancelCurrentImageLoad(const ImageView* view) {
    auto it = viewLoads_.find(view);
    if (it == viewLoads_.end()) return;
    it->second->cancel();
    viewLoads_.erase(it);
}

}  // namespace platform
