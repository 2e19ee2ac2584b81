#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpRequest.h"
#include "platform/ui/View.h"

namespace platform {

class HttpClient;
class HttpTask;
class WebView;

// Why a page did not load.
struct WebViewError {
    enum class Kind { BadURL, Network, HTTPStatus };
    Kind kind;
    int statusCode = 0;  // for HTTPStatus
    std::string message;
};

enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// Web-view delegate; every operation is optional.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoadWithRequest(WebView&, const HttpRequest&, WebViewNavigationType) { return true; }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void didFailLoadWithError(WebView&, const WebViewError&) {}
};

// A page view that loads its request through the HTTP client and keeps the page's body and title. Nothing in a
// page is run or followed (no scripts, no sub-resources): the view holds what a screen and a test need to know
// about the page. Callbacks come on the main loop, never inside the call that loads: start on the next turn,
// then finish, or fail for a transfer error or a reply of status 400 or above. stopLoading cancels the load
// without a callback. Back and forward walk the addresses that finished loading.
class WebView : public View {
public:
    static std::shared_ptr<WebView> create(Rect frame = {}, std::shared_ptr<HttpClient> client = nullptr);
    explicit WebView(Rect frame = {}, std::shared_ptr<HttpClient> client = nullptr);
    ~WebView() override;

    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadRequest(const HttpRequest& request);
    // Shows `html` as if it had been loaded from `baseURL`.
    void loadHTMLString(const std::string& html, const std::string& baseURL = "");
    void stopLoading();
    void reload();
    bool canGoBack() const { return historyIndex_ > 0; }
    bool canGoForward() const { return historyIndex_ + 1 < int(history_.size()); }
    void goBack();
    void goForward();

    bool isLoading() const { return loading_; }
    // The request being loaded, or the last one loaded.
    const std::optional<HttpRequest>& request() const { return request_; }
    // The page shown: its address (after redirects), body and <title> text.
    const std::string& currentURL() const { return currentURL_; }
    const std::string& pageBody() const { return pageBody_; }
    std::string pageTitle() const;

    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }

    std::string displayedText() const override { return pageTitle(); }

private:
    void startLoad(const HttpRequest& request, WebViewNavigationType type, bool recordsHistory);
    void finished(const std::string& url, std::string body, bool recordsHistory);
    void failed(const WebViewError& error);

    std::shared_ptr<HttpClient> client_;
    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<HttpTask> task_;
    std::optional<HttpRequest> request_;
    std::string currentURL_;
    std::string pageBody_;
    std::vector<std::string> history_;
    int historyIndex_ = -1;
    bool loading_ = false;
    bool scalesPageToFit_ = false;
    unsigned long long loadGeneration_ = 0;
};

}  // namespace platform
