#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"

namespace platform {

std::shared_ptr<WebView> WebView::create(Rect frame, std::shared_ptr<HttpClient> client) {
    return std::make_shared<WebView>(frame, std::move(client));
}

WebView::WebView(Rect frame, std::shared_ptr<HttpClient> client)
    : View(frame), client_(client ? std::move(client) : HttpClient::shared()) {}

WebView::~WebView() {
    if (task_) task_->cancel();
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
