#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/html/HtmlDocument.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

std::string schemeOf(const std::string& address) {
    auto url = URL::parse(address);
    return url ? url->scheme() : std::string();
}

bool isWebAddress(const std::string& address) {
    const std::string scheme = schemeOf(address);
    return scheme == "http" || scheme == "https";
}

// The address without its fragment.
std::string withoutFragment(const std::string& address) { return address.substr(0, address.find('#')); }

}  // namespace

std::shared_ptr<WebView> WebView::create(Rect frame, std::shared_ptr<HttpClient> client) {
    return std::make_shared<WebView>(frame, std::move(client));
}

WebView::WebView(Rect frame, std::shared_ptr<HttpClient> client)
    : View(frame), client_(client ? std::move(client) : HttpClient::shared()) {
    scrollView_ = ScrollView::create(Rect::make(0, 0, frame.width(), frame.height()));
    scrollView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(scrollView_);
}

WebView::~WebView() {
    if (task_) task_->cancel();
    for (auto& task : imageTasks_) task->cancel();
}

void WebView::loadRequest(const HttpRequest& request) { startLoad(request, WebViewNavigationType::Other, true); }

void WebView::startLoad(const HttpRequest& request, WebViewNavigationType type, bool recordsHistory) {
    auto keep = self<WebView>();
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, request, type)) return;
    stopLoading();
    request_ = request;
    loading_ = true;
    unsigned long long generation = ++loadGeneration_;
    std::weak_ptr<WebView> weak = keep;
    dispatchAfter(0, [weak, generation] {
        auto me = weak.lock();
        if (!me || me->loadGeneration_ != generation) return;
        if (auto d = me->delegate()) d->webViewDidStartLoad(*me);
    });
    task_ = client_->send(request, [weak, generation, recordsHistory](const HttpResponse& response,
                                                                     const std::optional<HttpError>& error) {
        auto me = weak.lock();
        if (!me || me->loadGeneration_ != generation) return;
        me->task_.reset();
        if (error) {
            auto kind = error->kind() == HttpError::Kind::BadURL ? WebViewError::Kind::BadURL : WebViewError::Kind::Network;
            me->failed(WebViewError{kind, 0, error->description()});
        } else if (response.statusCode() >= 400) {
            me->failed(WebViewError{WebViewError::Kind::HTTPStatus, response.statusCode(),
                                    "HTTP status " + std::to_string(response.statusCode())});
        } else {
            me->finished(response.url(), response.body(), recordsHistory);
        }
    });
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    auto keep = self<WebView>();
    stopLoading();
    loading_ = true;
    unsigned long long generation = ++loadGeneration_;
    std::weak_ptr<WebView> weak = keep;
    dispatchAfter(0, [weak, generation, html, baseURL] {
        auto me = weak.lock();
        if (!me || me->loadGeneration_ != generation) return;
        if (auto d = me->delegate()) d->webViewDidStartLoad(*me);
        if (me->loadGeneration_ != generation) return;  // the delegate started another load
        me->finished(baseURL, html, false);
    });
}

void WebView::stopLoading() {
    ++loadGeneration_;
    if (task_) task_->cancel();
    task_.reset();
    loading_ = false;
}

void WebView::reload() {
    if (!request_) return;
    startLoad(*request_, WebViewNavigationType::Reload, false);
}

void WebView::goBack() {
    if (!canGoBack()) return;
    --historyIndex_;
    startLoad(HttpRequest(history_[size_t(historyIndex_)]), WebViewNavigationType::BackForward, false);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    ++historyIndex_;
    startLoad(HttpRequest(history_[size_t(historyIndex_)]), WebViewNavigationType::BackForward, false);
}

void WebView::finished(const std::string& url, std::string body, bool recordsHistory) {
    auto keep = self<WebView>();
    loading_ = false;
    currentURL_ = url;
    pageBody_ = std::move(body);
    showPage(url, pageBody_);
    if (recordsHistory && !url.empty()) {
        history_.resize(size_t(historyIndex_ + 1));
        history_.push_back(url);
        historyIndex_ = int(history_.size()) - 1;
    }
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void WebView::failed(const WebViewError& error) {
    auto keep = self<WebView>();
    loading_ = false;
    if (auto d = delegate()) d->didFailLoadWithError(*this, error);
}

// ---- Showing the page

void WebView::showPage(const std::string& url, const std::string& body) {
    for (auto& task : imageTasks_) task->cancel();
    imageTasks_.clear();
    const unsigned long long page = ++pageGeneration_;
    std::weak_ptr<WebView> weak = self<WebView>();
    document_ = HtmlDocument::create(body, url, bounds().size, [weak, page](const std::string& address) {
        if (auto me = weak.lock()) me->fetchImage(address, page);
    });
    // A new page starts at its top, below whatever the content inset keeps clear (a translucent bar above).
    scrollView_->setContentOffset(scrollView_->minimumContentOffset());
    layoutPage();
}

void WebView::layoutSubviews() {
    View::layoutSubviews();
    scrollView_->setFrame(Rect::make(0, 0, bounds().width(), bounds().height()));
    layoutPage();
}

void WebView::layoutPage() {
    if (!document_ || bounds().width() <= 0) return;
    const Size size = document_->layout(bounds().width());
    const Size shown = scrollView_->contentSize();
    if (size.width != shown.width || size.height != shown.height) scrollView_->setContentSize(size);
    setNeedsDisplay();
}

size_t WebView::pendingImageCount() const { return document_ ? document_->pendingImages().size() : 0; }

void WebView::fetchImage(const std::string& url, unsigned long long page) {
    std::weak_ptr<WebView> weak = self<WebView>();
    if (isWebAddress(url)) {
        imageTasks_.push_back(client_->send(HttpRequest(url), [weak, url, page](const HttpResponse& response,
                                                                                const std::optional<HttpError>& error) {
            auto me = weak.lock();
            if (!me) return;
            const bool ok = !error && response.statusCode() < 400;
            me->imageArrived(url, ok ? Image::fromData(response.body()) : nullptr, page);
        }));
        return;
    }
    // A page shown from a file may show the pictures beside it; read on a later turn, not inside the layout.
    const bool filePage = schemeOf(document_ ? document_->baseURL() : currentURL_) == "file";
    dispatchAfter(0, [weak, url, page, filePage] {
        auto me = weak.lock();
        if (!me) return;
        std::shared_ptr<Image> image;
        if (filePage && schemeOf(url) == "file") {
            if (auto parsed = URL::parse(url))
                if (auto bytes = readFile(parsed->path())) image = Image::fromData(*bytes);
        }
        me->imageArrived(url, image, page);
    });
}

void WebView::imageArrived(const std::string& url, std::shared_ptr<Image> image, unsigned long long page) {
    if (page != pageGeneration_ || !document_) return;
    std::erase_if(imageTasks_, [](const std::shared_ptr<HttpTask>& task) { return task->isFinished(); });
    document_->setImage(url, std::move(image));
    layoutPage();
}

// ---- Links

void WebView::touchesEnded(const Touches& touches, const Event* event) {
    if (!document_ || touches.empty()) return View::touchesEnded(touches, event);
    Point point = touches.front().locationInView(this);
    const Point offset = scrollView_->contentOffset();
    auto link = document_->linkAt(Point{point.x + offset.x, point.y + offset.y});
    if (!link) return View::touchesEnded(touches, event);
    followLink(*link);
}

void WebView::followLink(const std::string& url) {
    auto keep = self<WebView>();
    // A link into the page shown moves nothing.
    if (withoutFragment(url) == withoutFragment(currentURL_) && url.find('#') != std::string::npos) return;
    HttpRequest request(url);
    if (isWebAddress(url)) {
        startLoad(request, WebViewNavigationType::LinkClicked, true);
        return;
    }
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, request, WebViewNavigationType::LinkClicked))
        return;
    if (auto app = Application::sharedIfExists()) app->openURL(url);  // the allow-list of schemes decides
}

std::string WebView::pageTitle() const {
    std::string lower = pageBody_;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    size_t open = lower.find("<title");
    if (open == std::string::npos) return "";
    size_t start = lower.find('>', open);
    if (start == std::string::npos) return "";
    size_t end = lower.find("</title", start);
    if (end == std::string::npos) return "";
    std::string title = pageBody_.substr(start + 1, end - start - 1);
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    title.erase(title.begin(), std::find_if(title.begin(), title.end(), notSpace));
    title.erase(std::find_if(title.rbegin(), title.rend(), notSpace).base(), title.end());
    return title;
}

}  // namespace platform
