/*
 * Loads a page from a request or a string, reads and lays it out on a worker thread, fetches its
 * pictures and draws the result at the scroll offset. A load passes through startLoad or
 * loadHTMLString, then finished, showPage and pageRead; pictures pass through fetchImage,
 * startImageFetch, decodeNextImage and imageArrived, which leads to a new layout. Two counters
 * discard late results: loadGeneration_ changes with each load or stop, pageGeneration_ with each
 * page shown. While pageWork_ is set the worker has the document, and the main thread leaves it
 * alone.
 */
#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/html/HtmlDocument.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewDrawing.h"

namespace platform {

namespace {

std::string schemeOf(const std::string& address) {
    auto url = URL::parse(address);
    // An address that does not parse has an empty scheme and so counts as neither web nor file.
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
    // Callbacks hold weak references and would do nothing after this; cancelling ends the
    // transfers as well.
    if (task_) task_->cancel();
    for (auto& task : imageTasks_) task->cancel();
}

void WebView::loadRequest(const HttpRequest& request) { startLoad(request, WebViewNavigationType::Other, true); }

// Asks the delegate before stopping anything, so a refusal leaves the current load and page as
// they are.
void WebView::startLoad(const HttpRequest& request, WebViewNavigationType type, bool recordsHistory) {
    auto keep = self<WebView>();
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, request, type)) return;
    stopLoading();
    request_ = request;
    loading_ = true;
    // stopLoading has already raised the counter once, so from 5 it goes to 6 and then 7;
    // callbacks that captured 5 or less are stale.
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
            auto kind =
                error->kind() == HttpError::Kind::BadURL ? WebViewError::Kind::BadURL : WebViewError::Kind::Network;
            me->failed(WebViewError{kind, 0, error->description()});
        } else if (response.statusCode() >= 400) {
            // Statuses below 400 go on to be shown as a page. A failure here leaves the previous
            // page on screen, since showPage has not run.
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
    // Deferred so that the delegate is not called from inside loadHTMLString, and the start is
    // reported before the page is read.
    dispatchAfter(0, [weak, generation, html, baseURL] {
        auto me = weak.lock();
        if (!me || me->loadGeneration_ != generation) return;
        if (auto d = me->delegate()) d->webViewDidStartLoad(*me);
        if (me->loadGeneration_ != generation) return;  // the delegate started another load
        me->finished(baseURL, html, false);
    });
}

// Raising the counter also drops a page that the worker is still reading. The picture fetches of
// the page on show go on, because they follow pageGeneration_.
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
    // The index moves before the load starts, and the load records no history, so the entries
    // ahead stay available to goForward.
    --historyIndex_;
    startLoad(HttpRequest(history_[size_t(historyIndex_)]), WebViewNavigationType::BackForward, false);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    ++historyIndex_;
    startLoad(HttpRequest(history_[size_t(historyIndex_)]), WebViewNavigationType::BackForward, false);
}

// Keeps the body for pageTitle. loading_ stays true until pageRead, because the page has arrived
// but is not yet laid out.
void WebView::finished(const std::string& url, std::string body, bool recordsHistory) {
    auto keep = self<WebView>();
    currentURL_ = url;
    pageBody_ = std::move(body);
    showPage(url, pageBody_, recordsHistory);
}

void WebView::pageRead(const std::shared_ptr<HtmlDocument>& page, bool recordsHistory) {
    auto keep = self<WebView>();
    loading_ = false;
    if (page->failure()) {
        failed(WebViewError{WebViewError::Kind::PageGivenUp, 0, "The page could not be shown: " + *page->failure()});
        return;
    }
    document_ = page;
    // Comes before the delegate call, so the delegate finds the content size set. The load counts
    // as finished while pictures may still be on their way.
    pageLaidOut();
    if (recordsHistory && !currentURL_.empty()) {
        // A new page drops the entries ahead of the current one: with A, B, C and index 0, loading
        // D leaves A, D and index 1.
        history_.resize(size_t(historyIndex_ + 1));
        history_.push_back(currentURL_);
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

namespace {

// The one thread that reads and lays out pages: a hostile page costs it its work budget, never the main thread.
WorkQueue& pageWorker() {
    // Never destroyed, so no thread has to be joined at exit. With a single thread, two layouts of
    // one document cannot overlap.
    static auto* worker = new WorkQueue(1);
    return *worker;
}

}  // namespace

// The addresses a page asks for while it is read or laid out on the page worker, handed to the main thread after.
struct WebView::PictureRequests {
    // The worker adds while the main thread takes, hence the lock. take() empties the list, so an
    // address is handed over once.
    std::mutex mutex;
    std::vector<std::string> urls;
    void add(const std::string& url) {
        std::lock_guard lock(mutex);
        urls.push_back(url);
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(urls, {});
    }
};

// Drops everything that belongs to the previous page before raising the page counter. The counts
// restart at zero, which is why late callbacks of the old page must be turned away before they
// touch them.
void WebView::showPage(const std::string& url, const std::string& body, bool recordsHistory) {
    for (auto& task : imageTasks_) task->cancel();
    imageTasks_.clear();
    imagesWaiting_.clear();
    imagesToDecode_.clear();
    imagesForPage_.clear();
    fetchesUnderWay_ = 0;
    decoding_ = false;
    layoutScheduled_ = false;
    layoutWanted_ = false;
    picturesOnTheirWay_ = picturesArrived_ = picturesInLayout_ = decodedBytes_ = 0;
    document_.reset();
    const unsigned long long page = ++pageGeneration_;
    const unsigned long long load = loadGeneration_;
    // A fresh object for each page: requests from an older page still on the worker land in the
    // old one and are not mistaken for this page's.
    requests_ = std::make_shared<PictureRequests>();
    // A new page starts at its top, below whatever the content inset keeps clear (a translucent bar above).
    scrollView_->setContentOffset(scrollView_->minimumContentOffset());
    pageWork_ = true;
    std::weak_ptr<WebView> weak = self<WebView>();
    // Copied here because the worker must not read the view.
    const Size viewport = bounds().size;
    outsidework::begin();
    pageWorker().async([weak, page, load, recordsHistory, url, body, viewport, requests = requests_] {
        auto document = HtmlDocument::create(body, url, viewport,
                                             [requests](const std::string& address) { requests->add(address); });
        // Without a width there is nothing to lay out to; layoutPage does it once layoutSubviews
        // brings one.
        if (!document->failure() && viewport.width > 0) document->layout(viewport.width);
        dispatchMain([weak, page, load, recordsHistory, document] {
            auto me = weak.lock();
            if (!me || me->pageGeneration_ != page) return;
            // Cleared before the load check, since the worker is done with this page even when its
            // result is dropped.
            me->pageWork_ = false;
            if (me->loadGeneration_ != load) return;  // stopped meanwhile
            me->pageRead(document, recordsHistory);
        });
        outsidework::end();
    });
}

void WebView::layoutSubviews() {
    View::layoutSubviews();
    scrollView_->setFrame(Rect::make(0, 0, bounds().width(), bounds().height()));
    layoutPage();
}

// Starts at most one layout at a time. A request made while the worker is busy is remembered in
// layoutWanted_, and pageLaidOut takes it up, so many resizes during one layout cost a single
// further one.
void WebView::layoutPage() {
    if (!document_ || bounds().width() <= 0) return;
    if (pageWork_) {
        layoutWanted_ = true;
        return;
    }
    const double width = bounds().width();
    if (!document_->needsLayout(width)) return;
    pageWork_ = true;
    layoutWanted_ = false;
    // Pictures count as on their way until a layout that includes them is done. If 3 have arrived
    // when this starts and 2 more come meanwhile, its end takes off 3 and leaves 2 for the next.
    picturesInLayout_ = std::exchange(picturesArrived_, 0);
    const unsigned long long page = pageGeneration_;
    std::weak_ptr<WebView> weak = self<WebView>();
    outsidework::begin();
    // The captured pointer keeps the document alive if a new page replaces it during the layout.
    pageWorker().async([weak, page, width, document = document_] {
        document->layout(width);
        dispatchMain([weak, page] {
            auto me = weak.lock();
            if (!me || me->pageGeneration_ != page) return;
            me->pageWork_ = false;
            me->picturesOnTheirWay_ -= std::exchange(me->picturesInLayout_, 0);
            me->pageLaidOut();
        });
        outsidework::end();
    });
}

void WebView::pageLaidOut() {
    if (!document_) return;
    if (document_->failure()) {  // given up on a new layout: nothing is shown
        document_.reset();
        scrollView_->setContentSize(Size{});
        setNeedsDisplay();
        return;
    }
    // Pictures that arrived while the worker had the document are handed in now, before the check
    // at the end decides whether another layout is needed.
    for (auto& [url, image] : std::exchange(imagesForPage_, {})) document_->setImage(url, std::move(image));
    const Size size = document_->contentSize();
    const Size shown = scrollView_->contentSize();
    // Setting an unchanged size is skipped, so a layout that moves nothing leaves the scroll view
    // alone.
    if (size.width != shown.width || size.height != shown.height) scrollView_->setContentSize(size);
    setNeedsDisplay();
    // Addresses asked for during reading or layout become fetches here, on the main thread.
    for (const auto& url : requests_->take()) {
        ++picturesOnTheirWay_;
        fetchImage(url, pageGeneration_);
    }
    if (layoutWanted_ || document_->needsLayout(bounds().width())) layoutPage();
}

// Null while the worker has the page, so drawing and link lookup cannot touch it halfway through a
// layout.
std::shared_ptr<HtmlDocument> WebView::document() const { return pageWork_ ? nullptr : document_; }

size_t WebView::pendingImageCount() const { return document_ ? picturesOnTheirWay_ : 0; }

void WebView::fetchImage(const std::string& url, unsigned long long page) {
    if (page != pageGeneration_) return;
    imagesWaiting_.push_back(url);
    // Not inside the layout that asked: on a later turn.
    std::weak_ptr<WebView> weak = self<WebView>();
    dispatchAfter(0, [weak, page] {
        if (auto me = weak.lock(); me && me->pageGeneration_ == page) me->fetchWaitingImages();
    });
}

// Runs after new requests and again after each finished fetch, so a free slot is refilled, in the
// order the page asked.
void WebView::fetchWaitingImages() {
    while (fetchesUnderWay_ < kPictureFetchesAtOnce && !imagesWaiting_.empty()) {
        std::string url = std::move(imagesWaiting_.front());
        imagesWaiting_.pop_front();
        ++fetchesUnderWay_;
        mostFetchesAtOnce_ = std::max(mostFetchesAtOnce_, fetchesUnderWay_);
        startImageFetch(url);
    }
}

void WebView::startImageFetch(const std::string& url) {
    std::weak_ptr<WebView> weak = self<WebView>();
    const unsigned long long page = pageGeneration_;
    auto fetched = [weak, url, page](std::optional<std::string> bytes) {
        auto me = weak.lock();
        if (!me || me->pageGeneration_ != page) return;
        // The generation check above must come first: showPage has reset the count, and an old
        // fetch would take it below zero.
        --me->fetchesUnderWay_;
        me->imagesToDecode_.emplace_back(url, std::move(bytes));
        me->decodeNextImage();
        me->fetchWaitingImages();
    };
    if (isWebAddress(url)) {
        imageTasks_.push_back(client_->send(HttpRequest(url), [fetched](const HttpResponse& response,
                                                                        const std::optional<HttpError>& error) {
            const bool ok = !error && response.statusCode() < 400;
            fetched(ok ? std::optional<std::string>(response.body()) : std::nullopt);
        }));
        return;
    }
    // A page shown from a file may show the pictures beside it.
    const bool filePage = schemeOf(currentURL_) == "file";
    // Stays empty for a page not loaded from a file, for an address of another kind and for one
    // that does not parse; the picture then shows as missing.
    std::optional<std::string> bytes;
    if (filePage && schemeOf(url) == "file") {
        if (auto parsed = URL::parse(url)) bytes = readFile(parsed->path());
    }
    // Deferred because fetched calls fetchWaitingImages, whose loop is still running at this
    // point.
    dispatchAfter(0, [fetched, bytes = std::move(bytes)]() mutable { fetched(std::move(bytes)); });
}

// Decodes one picture at a time, so decodedBytes_ already includes the previous one when the next
// is measured against the page's limit.
void WebView::decodeNextImage() {
    if (decoding_ || imagesToDecode_.empty()) return;
    auto next = std::move(imagesToDecode_.front());
    imagesToDecode_.pop_front();
    // Named copies rather than a structured binding: lambdas below capture them, which not every compiler allows
    // of a binding.
    std::string url = std::move(next.first);
    auto bytes = std::move(next.second);
    const unsigned long long page = pageGeneration_;
    std::weak_ptr<WebView> weak = self<WebView>();
    // The page's pictures so far and this one's declared size against the page's decoded bytes.
    const size_t room = HtmlDocument::kPictureBytes - std::min(HtmlDocument::kPictureBytes, decodedBytes_);
    int width = 0, height = 0;
    // Judged from the header, before memory is spent on decoding: 1000 by 500 pixels need 1000 *
    // 500 * 4 = 2,000,000 bytes. The min above keeps the unsigned subtraction from wrapping once
    // the limit is passed.
    const bool tooBig =
        bytes && ImageDecoder::pngHeaderSize(*bytes, width, height) && size_t(width) * size_t(height) * 4 > room;
    if (!bytes || !document_ || room == 0 || tooBig) {
        // Nothing to decode, or no room left for it: it shows as missing.
        dispatchAfter(0, [weak, url, page] {
            if (auto me = weak.lock()) me->imageArrived(url, nullptr, page);
        });
        // Counts as decoding too, so the next picture waits its turn. Deferring also keeps a run
        // of missing pictures from recursing through imageArrived.
        decoding_ = true;
        return;
    }
    decoding_ = true;
    WorkQueue::global().async<std::shared_ptr<Image>>([bytes = std::move(*bytes)] { return Image::fromData(bytes); },
                                                      [weak, url, page](std::shared_ptr<Image> image) {
                                                          if (auto me = weak.lock())
                                                              me->imageArrived(url, std::move(image), page);
                                                      });
}

void WebView::imageArrived(const std::string& url, std::shared_ptr<Image> image, unsigned long long page) {
    // The page counter has to match before decoding_ is cleared, or a late picture of an old page
    // would release the new page's decoder early.
    if (page != pageGeneration_ || !document_) return;
    decoding_ = false;
    ++picturesArrived_;
    // Added before decodeNextImage below reads the total.
    if (image) decodedBytes_ += size_t(image->pixelWidth()) * size_t(image->pixelHeight()) * 4;
    // Leaves the running tasks, which showPage and the destructor cancel.
    std::erase_if(imageTasks_, [](const std::shared_ptr<HttpTask>& task) { return task->isFinished(); });
    if (pageWork_) imagesForPage_.emplace_back(url, std::move(image));  // the worker has the page: handed in after
    else
        document_->setImage(url, std::move(image));
    decodeNextImage();
    // One layout for the pictures that came in one turn.
    if (layoutScheduled_) return;
    layoutScheduled_ = true;
    std::weak_ptr<WebView> weak = self<WebView>();
    dispatchAfter(0, [weak, page] {
        auto me = weak.lock();
        if (!me || me->pageGeneration_ != page) return;
        me->layoutScheduled_ = false;
        me->layoutPage();
    });
}

// ---- Links

void WebView::touchesEnded(const Touches& touches, const Event* event) {
    auto page = document();
    if (!page || touches.empty()) return View::touchesEnded(touches, event);
    Point point = touches.front().locationInView(this);
    const Point offset = scrollView_->contentOffset();
    // The touch is in view coordinates and links are in page coordinates: a touch at y 50 with the
    // page scrolled by 300 looks up y 350.
    auto link = page->linkAt(Point{point.x + offset.x, point.y + offset.y});
    if (!link) return View::touchesEnded(touches, event);
    followLink(*link);
}

void WebView::followLink(const std::string& url) {
    auto keep = self<WebView>();
    // A link into the page shown moves nothing.
    if (withoutFragment(url) == withoutFragment(currentURL_) && url.find('#') != std::string::npos) return;
    // From a page p, a link to p#two has returned above, while a link to plain p continues and
    // loads it again.
    HttpRequest request(url);
    if (isWebAddress(url)) {
        // startLoad asks the delegate itself, so the question below is put for other schemes alone
        // and not asked twice.
        startLoad(request, WebViewNavigationType::LinkClicked, true);
        return;
    }
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, request, WebViewNavigationType::LinkClicked))
        return;
    if (auto app = Application::sharedIfExists()) app->openURL(url);  // the allow-list of schemes decides
}

std::string WebView::pageTitle() const {
    std::string lower = pageBody_;
    // Lowering byte by byte keeps the length, so offsets found in the copy fit pageBody_. The
    // unsigned char parameter matters because tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    size_t open = lower.find("<title");
    if (open == std::string::npos) return "";
    size_t start = lower.find('>', open);
    if (start == std::string::npos) return "";
    size_t end = lower.find("</title", start);
    if (end == std::string::npos) return "";
    // With the start tag's closing bracket at 6 and the end tag at 11, this takes 11 - 6 - 1 = 4
    // characters from offset 7.
    std::string title = pageBody_.substr(start + 1, end - start - 1);
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    title.erase(title.begin(), std::find_if(title.begin(), title.end(), notSpace));
    // base() points just past the last character that is not a space, so the erase removes the
    // trailing run; a title of spaces is already empty here.
    title.erase(std::find_if(title.rbegin(), title.rend(), notSpace).base(), title.end());
    return title;
}

void WebView::draw(GraphicsContext& context, Rect shown) {
    View::draw(context, shown);
    auto page = document();
    if (!page) return;
    const Rect b = drawing::localBounds(*this);
    const Point offset = scrollView()->contentOffset();
    context.saveGState();
    context.clipToRect(b);
    // Scrolled down by 120, the page's origin lies at y -120 and the part passed as visible begins
    // at y 120 in page coordinates. The clip keeps the drawing inside the view.
    page->draw(context, Point{-offset.x, -offset.y}, Rect::make(offset.x, offset.y, b.width(), b.height()));
    context.restoreGState();
}

}  // namespace platform
