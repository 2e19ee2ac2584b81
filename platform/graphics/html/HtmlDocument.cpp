#include "platform/graphics/html/HtmlDocument.h"

#include <cmath>
#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/html/HtmlContainer.h"

namespace platform {

namespace {

// The engine's context: the master style sheet, read once and shared by every page.
litehtml::context& engineContext() {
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

std::shared_ptr<HtmlDocument> HtmlDocument::create(const std::string& html, const std::string& baseURL, Size viewport,
                                                   ImageRequestHandler requestImage) {
    return std::make_shared<HtmlDocument>(html, baseURL, viewport, std::move(requestImage));
}

HtmlDocument::HtmlDocument(const std::string& html, const std::string& baseURL, Size viewport,
                           ImageRequestHandler requestImage)
    : baseURL_(baseURL), viewport_(viewport), requestImage_(std::move(requestImage)) {
    container_ = std::make_unique<HtmlContainer>(*this, viewport);
    document_ = litehtml::document::createFromUTF8(html.c_str(), container_.get(), &engineContext());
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
    const int pixels = std::max(0, int(std::floor(width)));
    document_->render(pixels);
    layoutWidth_ = width;
    needsLayout_ = false;
    contentSize_ = Size{std::max(width, double(document_->width())), double(document_->height())};
    return contentSize_;
}

void HtmlDocument::draw(GraphicsContext& context, Point origin, Rect visible) const {
    if (!document_) return;
    context.saveGState();
    context.translate(origin.x, origin.y);
    const int left = int(std::floor(visible.minX())), top = int(std::floor(visible.minY()));
    litehtml::position clip(left, top, int(std::ceil(visible.maxX())) - left, int(std::ceil(visible.maxY())) - top);
    document_->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &clip);
    context.restoreGState();
}

std::optional<std::string> HtmlDocument::linkAt(Point point) {
    if (!document_) return std::nullopt;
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
    pending_.insert(url);
    if (requestImage_) requestImage_(url);
}

void HtmlDocument::setImage(const std::string& url, std::shared_ptr<Image> image) {
    pending_.erase(url);
    images_[url] = std::move(image);
    needsLayout_ = true;
}

std::shared_ptr<Image> HtmlDocument::imageFor(const std::string& url) const {
    auto found = images_.find(url);
    return found == images_.end() ? nullptr : found->second;
}

}  // namespace platform
