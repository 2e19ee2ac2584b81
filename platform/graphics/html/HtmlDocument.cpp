/*
 * Reads a page, lays it out, draws it and answers taps by driving a litehtml document through an
 * HtmlContainer. The constructor scans the HTML first and gives it to the engine only when it is
 * within limits; layout() renders it, and draw() and linkAt() work on that result. giveUp() leaves
 * document_ null, on which those methods return early. Pictures go round a loop: requestImage()
 * asks the owner, setImage() stores the answer and marks the layout stale, and the next layout()
 * takes it in.
 */
#include "platform/graphics/html/HtmlDocument.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/html/HtmlContainer.h"

namespace platform {

namespace {

// The engine's context: the master style sheet, read once and shared by every page.
litehtml::context& engineContext() {
    // The context is never deleted, so it outlives every page. A function-local static is
    // initialised once even when two threads arrive together, and pages may be read on worker
    // threads.
    static litehtml::context* context = [] {
        auto* made = new litehtml::context;
        made->load_master_stylesheet(HtmlContainer::kMasterStyleSheet);
        return made;
    }();
    return *context;
}

// A path without its "." and ".." segments (RFC 3986, 5.2.4).
std::string withoutDotSegments(const std::string& path) {
    std::vector<std::string> kept;
    size_t start = 0;
    const bool absolute = !path.empty() && path[0] == '/';
    if (absolute) start = 1;
    bool endsInDirectory = false;
    // The `<=` gives a path ending in '/' one last empty segment, which keeps its slash: "/a/" is
    // kept as "a" and "". In the same way "/a/./b/../c" becomes "/a/c", and "/a/b/.." becomes
    // "/a/".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string segment = path.substr(start, end - start);
        endsInDirectory = segment == "." || segment == "..";
        if (segment == "..") {
            if (!kept.empty()) kept.pop_back();
        } else if (segment != ".") {
            kept.push_back(segment);
        }
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i) result += (i ? "/" : "") + kept[i];
    if (endsInDirectory && !kept.empty()) result += "/";
    return result;
}

}  // namespace

// Measures from its construction to the end of the enclosing scope, so early returns are counted
// too. It can write through a const page because longestMainSlice_ is mutable, which lets the
// const draw() use it.
class HtmlDocument::MainThreadSlice {
public:
    explicit MainThreadSlice(const HtmlDocument& page) : page_(page), onMain_(isMainThread()) {}
    ~MainThreadSlice() {
        if (!onMain_) return;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        page_.longestMainSlice_ = std::max(page_.longestMainSlice_, seconds);
    }
    bool onMain() const { return onMain_; }

private:
    const HtmlDocument& page_;
    bool onMain_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

std::shared_ptr<HtmlDocument> HtmlDocument::create(const std::string& html, const std::string& baseURL, Size viewport,
                                                   ImageRequestHandler requestImage, HtmlWorkBudget budget,
                                                   const HtmlPageLimits& limits) {
    return std::make_shared<HtmlDocument>(html, baseURL, viewport, std::move(requestImage), budget, limits);
}

HtmlDocument::HtmlDocument(const std::string& html, const std::string& baseURL, Size viewport,
                           ImageRequestHandler requestImage, HtmlWorkBudget budget, const HtmlPageLimits& limits)
    : budget_(budget), baseURL_(baseURL), viewport_(viewport), requestImage_(std::move(requestImage)) {
    MainThreadSlice slice(*this);
    if (slice.onMain()) ++mainThreadWork_;
    container_ = std::make_unique<HtmlContainer>(*this, viewport, budget_);
    scan_ = HtmlPageScan::scan(html, limits);
    if (!scan_.withinLimits()) {
        giveUp(HtmlPageScan::describe(scan_, limits));
        return;
    }
    budget_.restart();
    document_ = litehtml::document::createFromUTF8(html.c_str(), container_.get(), &engineContext());
    // A spent budget makes elements skip their work rather than stop the parse, so a document can
    // still come back and has to be dropped here.
    if (budget_.spent()) giveUp("its read took more than its work budget");
}

void HtmlDocument::giveUp(std::string reason) {
    document_.reset();
    contentSize_ = {};
    needsLayout_ = false;
    Log::error("In-app page given up: " + reason);
    failure_ = std::move(reason);
}

HtmlDocument::~HtmlDocument() {
    // The engine's document hands its fonts back to the container: it goes first.
    document_.reset();
}

const std::string& HtmlDocument::baseURL() const { return baseURL_; }

const std::string& HtmlDocument::title() const { return title_; }

std::string HtmlDocument::resolve(const std::string& reference) const { return resolveAgainst(baseURL_, reference); }

std::string HtmlDocument::resolveAgainst(const std::string& base, const std::string& reference) {
    if (base.empty()) return reference;
    const litehtml::url resolved = litehtml::resolve(litehtml::url(base), litehtml::url(reference));
    if (resolved.path().find('.') == std::string::npos) return resolved.string();
    return litehtml::url(resolved.scheme(), resolved.authority(), withoutDotSegments(resolved.path()), resolved.query(),
                         resolved.fragment())
        .string();
}

Size HtmlDocument::layout(double width) {
    if (!document_) return {};
    if (!needsLayout_ && width == layoutWidth_) return contentSize_;
    MainThreadSlice slice(*this);
    if (slice.onMain()) ++mainThreadWork_;
    // The engine lays out in whole pixels: 320.7 gives 320, and a negative width gives 0.
    // layoutWidth_ keeps the unrounded width, so asking again for 320.7 matches and returns the
    // stored size.
    const int pixels = std::max(0, int(std::floor(width)));
    budget_.restart();
    document_->render(pixels);
    if (budget_.spent()) {
        giveUp("its layout took more than its work budget");
        return {};
    }
    // Has to follow render(), since it records where the laid-out children reach.
    container_->indexLayout(*document_->root());
    layoutWidth_ = width;
    needsLayout_ = false;
    contentSize_ = Size{std::max(width, double(document_->width())), double(document_->height())};
    return contentSize_;
}

void HtmlDocument::draw(GraphicsContext& context, Point origin, Rect visible) const {
    if (!document_) return;
    MainThreadSlice slice(*this);
    context.saveGState();
    context.translate(origin.x, origin.y);
    // Rounded outwards so that partly visible pixels are included: an x range of 10.4 to 20.2
    // gives left 10 and width 21 - 10 = 11.
    const int left = int(std::floor(visible.minX())), top = int(std::floor(visible.minY()));
    litehtml::position clip(left, top, int(std::ceil(visible.maxX())) - left, int(std::ceil(visible.maxY())) - top);
    container_->resetDrawOperations();
    document_->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &clip);
    lastDrawOperations_ = container_->drawOperations();
    lastDrawVisits_ = container_->drawVisits();
    context.restoreGState();
}

std::optional<std::string> HtmlDocument::linkAt(Point point) {
    if (!document_) return std::nullopt;
    // A press and release at one point make the engine report a click, which the container keeps.
    // Clearing it first stops an earlier tap's link from being returned.
    container_->setClickedLink(std::nullopt);
    const int x = int(std::floor(point.x)), y = int(std::floor(point.y));
    litehtml::position::vector redraw;
    document_->on_lbutton_down(x, y, x, y, redraw);
    document_->on_lbutton_up(x, y, x, y, redraw);
    document_->on_mouse_leave(redraw);
    auto link = container_->clickedLink();
    container_->setClickedLink(std::nullopt);
    return link;
}

void HtmlDocument::requestImage(const std::string& url) {
    if (url.empty() || images_.count(url) || pending_.count(url)) return;
    if (picturesAsked_ >= kMaxPictures) {
        // The first refusal takes the count past kMaxPictures, so the message is logged once: at
        // 100 it logs and becomes 101, and 101 no longer matches.
        if (picturesAsked_++ == kMaxPictures)
            Log::info("In-app page: pictures past the first " + std::to_string(kMaxPictures) + " are not fetched");
        return;
    }
    ++picturesAsked_;
    // Entered before the handler runs, since a handler that calls setImage() at once must find the
    // address here to erase; entered afterwards, it would stay pending.
    pending_.insert(url);
    if (requestImage_) requestImage_(url);
}

void HtmlDocument::setImage(const std::string& url, std::shared_ptr<Image> image) {
    pending_.erase(url);
    auto bytesOf = [](const std::shared_ptr<Image>& picture) {
        return picture ? size_t(picture->pixelWidth()) * size_t(picture->pixelHeight()) * 4 : 0;
    };
    if (auto before = images_.find(url); before != images_.end()) pictureBytes_ -= bytesOf(before->second);
    if (image) {
        const size_t bytes = bytesOf(image);
        // pictureBytes_ stays at or below kPictureBytes, so this subtraction cannot wrap. With
        // nothing stored, 4096 x 4096 x 4 bytes is exactly 64 MB and still fits.
        if (bytes > kPictureBytes - pictureBytes_) {
            Log::info("In-app page: a picture past the page's " + std::to_string(kPictureBytes >> 20) +
                      " MB of pictures is not shown");
            image.reset();
        } else {
            pictureBytes_ += bytes;
        }
    }
    // A null is stored too, so requestImage() finds the address and does not ask again for a
    // failed or refused picture.
    images_[url] = std::move(image);
    needsLayout_ = true;
}

std::shared_ptr<Image> HtmlDocument::imageFor(const std::string& url) const {
    auto found = images_.find(url);
    return found == images_.end() ? nullptr : found->second;
}

}  // namespace platform
