#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpRequest.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace platform {

class HtmlDocument;
class HttpClient;
class HttpTask;
class Image;
class WebView;

// Why a page did not load.
struct WebViewError {
    // PageGivenUp: the page came but is past the limits of what is shown, or took too long to read or lay out.
    enum class Kind { BadURL, Network, HTTPStatus, PageGivenUp };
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

// A page view that loads its request through the HTTP client, keeps the page's body and title and shows the page:
// laid out to the view's width by the HTML engine (HtmlDocument) and drawn by the renderer, scrolled by its scroll
// view (scrollView(): its content size is the page's, its offset the page's scroll position). The pictures the
// page names are fetched through the same HTTP client after the page came (a file page's from files beside it,
// on a later turn), at most kPictureFetchesAtOnce at a time, decoded off the main thread one at a time, and the
// page is laid out again once per turn in which some arrived; nothing waits for them. A page that its document
// gives up (past its limits, or too long to read or lay out: HtmlDocument) fails with PageGivenUp. No scripts run and
// no style sheets are fetched. A tap on a link asks the delegate (link clicked); an allowed http or https address
// is loaded here, any other goes to the application's open-URL allow-list (Application::openURL).
// Callbacks come on the main loop, never inside the call that loads: start on the next turn, then finish, or fail
// for a transfer error or a reply of status 400 or above. stopLoading cancels the load without a callback. Back and
// forward walk the addresses that finished loading.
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

    // The page shown, laid out to the view's width: none before the first page finished, and none while the page
    // worker lays it out again (a picture came, the width changed), when only that thread may touch it.
    std::shared_ptr<HtmlDocument> document() const;
    // Whether the page worker is reading or laying out this view's page.
    bool isLayingOutPage() const { return pageWork_; }
    // Scrolls the page: its content size is the laid-out page's.
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    // Pictures of the page still on their way: asked for and not yet in a finished layout of the page.
    size_t pendingImageCount() const;
    // Pictures fetched or read at once for one page.
    static constexpr size_t kPictureFetchesAtOnce = 4;
    // The most picture fetches that were under way at once for the pages shown (tests).
    size_t mostPictureFetchesAtOnce() const { return mostFetchesAtOnce_; }

    std::string displayedText() const override { return pageTitle(); }
    void layoutSubviews() override;
    // Its page at its scroll view's offset, clipped to the view.
    void draw(GraphicsContext& context, Rect shown) override;
    void touchesEnded(const Touches& touches, const Event* event) override;

private:
    void startLoad(const HttpRequest& request, WebViewNavigationType type, bool recordsHistory);
    struct PictureRequests;
    void finished(const std::string& url, std::string body, bool recordsHistory);
    // The page read (and laid out) on the page worker: shown, or failed when it was given up.
    void pageRead(const std::shared_ptr<HtmlDocument>& page, bool recordsHistory);
    // After a layout on the page worker: the pictures that came meanwhile handed in, the new size shown, the
    // pictures the page asked for fetched, and another layout when one is due.
    void pageLaidOut();
    void failed(const WebViewError& error);
    // A new page for the body just loaded, read and laid out on the page worker; the old page's picture loads
    // are dropped.
    void showPage(const std::string& url, const std::string& body, bool recordsHistory);
    void layoutPage();
    void fetchImage(const std::string& url, unsigned long long page);
    // Starts the waiting picture fetches while fewer than kPictureFetchesAtOnce are under way.
    void fetchWaitingImages();
    void startImageFetch(const std::string& url);
    // Decodes the next fetched picture's bytes off the main thread, unless one is being decoded.
    void decodeNextImage();
    void imageArrived(const std::string& url, std::shared_ptr<Image> image, unsigned long long page);
    void followLink(const std::string& url);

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
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<HtmlDocument> document_;
    unsigned long long pageGeneration_ = 0;              // pictures for an older page are dropped
    std::vector<std::shared_ptr<HttpTask>> imageTasks_;  // the current page's picture fetches
    std::deque<std::string> imagesWaiting_;              // the current page's pictures not yet fetched
    size_t fetchesUnderWay_ = 0;
    size_t mostFetchesAtOnce_ = 0;
    std::deque<std::pair<std::string, std::optional<std::string>>> imagesToDecode_;  // bytes; none: not had
    bool decoding_ = false;
    bool layoutScheduled_ = false;
    bool pageWork_ = false;      // the page worker has the page (reading or laying it out)
    bool layoutWanted_ = false;  // a layout asked for while it had it
    std::vector<std::pair<std::string, std::shared_ptr<Image>>> imagesForPage_;  // came while the worker had it
    std::shared_ptr<PictureRequests> requests_;
    size_t picturesOnTheirWay_ = 0;  // asked for, not yet laid out
    size_t picturesArrived_ = 0;     // came since the last layout began
    size_t picturesInLayout_ = 0;    // came before the layout under way began
    size_t decodedBytes_ = 0;        // of the pictures decoded for the page
};

}  // namespace platform
