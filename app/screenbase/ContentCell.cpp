#include "app/screenbase/ContentCell.h"

#include <cmath>

#include "app/look/SelfServiceColors.h"
#include "app/screenbase/FeedUnreadCounter.h"
#include "app/screenbase/ServiceDescriptionPage.h"
#include "app/screenbase/InAppHtmlViewController.h"
#include "app/screenbase/NewsDetailsViewController.h"
#include "app/screenbase/RssFeedItemsViewController.h"
#include "app/screenbase/ScreenHost.h"
#include "data/DataStorage.h"
#include "data/Link.h"
#include "data/LinkHash.h"
#include "data/Product.h"
#include "data/SimpleDM.h"
#include "data/StringHash.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/DrawnScreenCheck.h"
#include "platform/ui/TableView.h"

using platform::Rect;

namespace {

constexpr const char* kLoaderImage = "loader.gif";
constexpr const char* kArrowImage = "Grey_arrow_right";
constexpr const char* kPurpleArrowImage = "purple_arrow_right";
constexpr const char* kAccessoryImage = "SupportDynamicAccessory";
// The arrow's own size: its place in the row is reckoned from it, never from the frame an earlier layout left
// (a new row's arrow has none yet, and would sit half its height low).
constexpr double kArrowWidth = 8;
constexpr double kArrowHeight = 14;

bool is(const std::optional<std::string>& value, const char* text) { return value && *value == text; }
bool hasText(const std::optional<std::string>& value) { return value && !value->empty(); }

// The accessory picture of outside links, loaded once.
std::shared_ptr<platform::Image> accessoryImage() {
    static platform::SharedInstance<platform::Image> image;
    return image.get([] { return platform::Image::named(kAccessoryImage); });
}

std::shared_ptr<platform::Image> defaultIcon() {
    if (auto icon = platform::Image::named("default_icon")) return icon;
    return platform::Image::named("default_icon.png");
}

void track(const std::shared_ptr<Link>& link) {
    platform::Value properties = nullptr;
    if (auto title = link->Title()) properties = platform::Value{{"Title", *title}};
    ScreenHost::current()->addStatisticEvent(ContentCell::kContentAccessEvent, properties);
}

}  // namespace

std::shared_ptr<ContentCell> ContentCell::create(platform::TableViewCellStyle style,
                                                 const std::string& reuseIdentifier) {
    return std::make_shared<ContentCell>(style, reuseIdentifier);
}

ContentCell::ContentCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
    auto host = ScreenHost::current();
    inAppHtmlViewController_ = host->inAppHtmlViewController();
    rssFeedItemsViewController_ = host->rssFeedItemsViewController();
    newsDetailsViewController_ = host->newsDetailsViewController();
    textLabel()->setAccessibilityIdentifier("contentTitle");
    imageView()->setAccessibilityIdentifier("contentIcon");
    textLabel()->setFont(platform::Font::named("HelveticaNeue-Light", 17));
    // The row shows its title's first line, cut at the end where it is longer (layoutSubviews).
    platform::DrawnScreenCheck::allowTruncation(textLabel());
    textLabel()->setTextColor(SelfServiceColors::selfServiceBlackColor());
    textLabel()->setBackgroundColor(platform::Color::clear());
    textLabel()->setNumberOfLines(0);
    if (auto detail = detailTextLabel()) {
        detail->setFont(platform::Font::named("HelveticaNeue", 12));
        detail->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
        detail->setBackgroundColor(platform::Color::clear());
        detail->setNumberOfLines(0);
    }
    setBadgeValue("");
    rightArrowView_ = platform::ImageView::create(Rect{});
    addSubview(rightArrowView_);
    topDivider_ = dividerWithFrame(Rect::make(0, 0, 320, 0.5));
    bottomDivider_ = dividerWithFrame(Rect::make(0, 59, 320, 0.5));
    addSubview(topDivider_);
    addSubview(bottomDivider_);
}

std::shared_ptr<platform::View> ContentCell::dividerWithFrame(Rect frame) {
    auto divider = platform::View::create(frame);
    divider->setBackgroundColor(platform::Color::rgba(kDividerGrey, kDividerGrey, kDividerGrey, 1));
    return divider;
}

// MARK: - Showing a link or a product

void ContentCell::setConfig(const std::shared_ptr<Link>& link) {
    config_ = link;
    product_.reset();
    if (!link) {
        textLabel()->setText("");
        if (auto detail = detailTextLabel()) detail->setText("");
        setNeedsLayout();
        return;
    }
    textLabel()->setText(link->Title().value_or(""));
    if (auto detail = detailTextLabel()) detail->setText(link->shownShortDescription());
    imageView()->setFrame(Rect::make(6, 6, 48, 48));
    if (hasText(link->IconURL())) loadImage(*link->IconURL());
    else
        showDefaultIcon();

    // A row the table hands out again shows one mark: the outside-link picture or the arrow, never what an
    // earlier link left (an accessory kept from an outside link also narrows the title).
    if (is(link->Type(), "externalPage") || is(link->Type(), "application")) {
        setAccessoryView(platform::ImageView::create(accessoryImage()));
        rightArrowView_->setImage(nullptr);
    } else {
        setAccessoryView(nullptr);
        rightArrowView_->setImage(platform::Image::named(kArrowImage));
    }

    if (shouldShowCellBadges_) {
        if (is(link->Priority(), "normal")) {
            setBadgeValue("");
        } else if (is(link->Type(), "feed")) {
            showUnreadStoriesOfFeed(link);
        } else {
            const bool read = DataStorage::sharedInstance()->checkNews(linkHash(*link));
            setBadgeValue(read ? "" : platform::localizedString("NEW", ""));
        }
    }
    layoutSubviews();
}

void ContentCell::setProduct(const std::shared_ptr<Product>& product) {
    product_ = product;
    if (product) {
        textLabel()->setText(product->name().value_or(""));
        if (auto detail = detailTextLabel()) detail->setText(product->shortDescr().value_or(""));
        imageView()->setFrame(Rect::make(6, 6, 48, 48));
        if (hasText(product->iconURL())) loadImage(*product->iconURL());
        else
            showDefaultIcon();
    }
    setAccessoryView(nullptr);
    rightArrowView_->setImage(platform::Image::named(kArrowImage));
    config_.reset();
    layoutSubviews();
}

std::shared_ptr<Product> ContentCell::product() const {
    auto product = product_.lock();
    if (!product || product->isDeleted()) return nullptr;
    auto context = product->managedObjectContext();
    if (!context || context->objectRegisteredForID(product->objectID()) != product) return nullptr;
    return product;
}

void ContentCell::showDefaultIcon() {
    removeSpinner();
    lastImageLoader_.reset();
    imageView()->setImage(defaultIcon());
}

void ContentCell::showUnreadStoriesOfFeed(const std::shared_ptr<Link>& link) {
    auto badge = [](int unread) { return unread > 0 ? std::to_string(unread) : std::string(); };
    const std::string feed = link->FeedURL().value_or("");
    auto counter = FeedUnreadCounter::shared();
    // What the feed held when it was read last, until the new count arrives.
    setBadgeValue(badge(counter->lastKnownUnread(feed).value_or(0)));
    std::weak_ptr<ContentCell> weak = self<ContentCell>();
    std::weak_ptr<Link> shown = link;
    counter->countUnreadStories(feed, [weak, shown, badge](int unread) {
        auto row = weak.lock();
        auto link = shown.lock();
        // A row configured meanwhile with something else keeps what it shows now.
        if (!row || !link || row->config_ != link || !row->shouldShowCellBadges_) return;
        row->setBadgeValue(badge(unread));
    });
}

void ContentCell::forgetSharedPages() {
    inAppHtmlViewController_.reset();
    rssFeedItemsViewController_.reset();
    newsDetailsViewController_.reset();
}

void ContentCell::setupPurpleStyle() {
    rightArrowView_->setImage(platform::Image::named(kPurpleArrowImage));
    setBackgroundColor(SelfServiceColors::selfServiceGreyCellColor());
    textLabel()->setTextColor(SelfServiceColors::selfServicePurpleColor());
}

// MARK: - The icon

void ContentCell::removeSpinner() {
    auto& subviews = imageView()->subviews();
    if (!subviews.empty()) subviews.front()->removeFromSuperview();
}

void ContentCell::loadImage(const std::string& url) {
    lastImageLoader_.reset();  // an earlier download goes on but no longer counts as this row's
    removeSpinner();
    auto storage = DataStorage::sharedInstance();
    if (auto cached = storage->getCacheData(url)) {
        imageView()->setImage(platform::Image::fromData(*cached));
        return;
    }
    imageView()->setImage(platform::Image::named(kLoaderImage));
    auto spinner = platform::ActivityIndicatorView::create(platform::ActivityIndicatorStyle::Gray);
    const Rect bounds = imageView()->bounds();
    if (bounds.width() > 0 && bounds.height() > 0) spinner->setCenter({bounds.midX(), bounds.midY()});
    imageView()->addSubview(spinner);
    spinner->startAnimating();

    auto downloader = SimpleDM::create();
    downloader->setUrl(url);
    downloader->setFilename(SimpleDM::cacheFileNameForURL(url));
    downloader->setEventObject(self<ContentCell>());
    std::weak_ptr<ContentCell> weak = self<ContentCell>();
    downloader->setEventSelector([weak](SimpleDM& dm) {
        if (auto me = weak.lock()) me->imageLoaded(dm);
    });
    lastImageLoader_ = downloader;
    downloader->download();
}

void ContentCell::imageLoaded(SimpleDM& downloader) {
    const bool failed = downloader.statuses().contains(SimpleDM::kErrorMessageKey);
    if (!failed && !downloader.responseData().empty())
        DataStorage::sharedInstance()->setCacheDataForName(downloader.responseData(), downloader.url());
    if (lastImageLoader_.get() != &downloader) return;
    removeSpinner();
    lastImageLoader_.reset();
    if (failed || downloader.responseData().empty()) return;  // the placeholder stays
    if (auto picture = platform::Image::fromData(downloader.responseData())) imageView()->setImage(picture);
    setNeedsLayout();
}

// MARK: - Badge

void ContentCell::setBadgeValue(const std::string& text) {
    badgeValue_ = text;
    const Rect rect = imageView()->image() ? imageView()->frame() : Rect{};
    if (!uiBadge_) {
        uiBadge_ = UIBadge::create(rect);
        contentView()->addSubview(uiBadge_);
        // The badge sits over the icon's top-right corner by design.
        platform::DrawnScreenCheck::allowOverlap(uiBadge_);
    }
    uiBadge_->setRect(rect);
    uiBadge_->setText(text);
}

// MARK: - Layout

void ContentCell::setFrame(Rect frame) {
    platform::TableViewCell::setFrame(frame);
    if (!rightArrowView_) return;  // still being made
    if (isCustom_) setupLayoutForOverview();
    else
        setupDefaultLayout();
    // Those layouts place the texts for a row without an icon; a row with one is laid out again before it is
    // drawn (a table sets its rows' frames on every scroll, most often without changing their size).
    if (imageView()->image()) setNeedsLayout();
}

void ContentCell::layoutSubviews() {
    platform::TableViewCell::layoutSubviews();
    const double h = bounds().height();
    auto title = textLabel();
    auto detail = detailTextLabel();
    if (imageView()->image()) {
        const double s = h - 10;
        imageView()->setFrame(Rect::make(12, 5, s, s));
        imageView()->setContentMode(platform::ContentMode::ScaleAspectFit);  // whole, undistorted
        imageView()->setClipsToBounds(true);
        imageView()->layer().setCornerRadius(0.1 * s);
        const double left = std::floor(12 + s + 16);
        const double width = contentView()->bounds().width() - left - 20;
        for (auto& label : {title, detail}) {
            if (!label) continue;
            Rect f = label->frame();
            label->setFrame(Rect::make(left, f.origin.y, width, f.height()));
        }
        uiBadge_->setRect(imageView()->frame());
        uiBadge_->setText(badgeValue_);
        contentView()->bringSubviewToFront(uiBadge_.get());
    } else if (isCustom_) {
        setupLayoutForOverview();
    } else {
        setupDefaultLayout();
    }
    title->setNumberOfLines(1);
    title->setLineBreakMode(platform::LineBreakMode::TruncateTail);
    if (detail) {
        const bool wide = platform::singleLineWidth(detail->text(), detail->font()) > detail->frame().width();
        detail->setNumberOfLines(wide ? 2 : 1);
    }
    if (imageView()->image()) fitTextsToTheirLines();
    contentView()->setBackgroundColor(platform::Color::whiteColor());
    // The accessory's strip beside the content view is white as well, so the row is white to the edge.
    setBackgroundColor(platform::Color::whiteColor());
}

// The platform's layout above measured the texts before their widths and line counts were settled: they take the
// height of the lines they now show, one under the other, centred in the row as the platform centres them.
void ContentCell::fitTextsToTheirLines() {
    auto title = textLabel();
    auto detail = detailTextLabel();
    const double titleHeight = title->sizeThatFits({title->frame().width(), 0}).height;
    const double detailHeight = detail ? detail->sizeThatFits({detail->frame().width(), 0}).height : 0;
    const double top = std::max(0.0, (contentView()->bounds().height() - titleHeight - detailHeight) / 2);
    Rect f = title->frame();
    title->setFrame(Rect::make(f.origin.x, top, f.width(), titleHeight));
    if (detail) {
        f = detail->frame();
        detail->setFrame(Rect::make(f.origin.x, top + titleHeight, f.width(), detailHeight));
    }
}

void ContentCell::setupDefaultLayout() {
    const double w = bounds().width(), h = bounds().height();
    rightArrowView_->setFrame(Rect::make(w - 20, h / 2 - kArrowHeight / 2, kArrowWidth, kArrowHeight));
    bottomDivider_->setFrame(Rect::make(0, h, w, 0.5));
    const double titleHeight = textLabel()->frame().height();
    const double detailHeight = detailTextLabel() ? detailTextLabel()->frame().height() : 0;
    const double y = h / 2 - (titleHeight + detailHeight) / 2;
    textLabel()->setFrame(Rect::make(12, y, 280, titleHeight));
    if (auto detail = detailTextLabel()) detail->setFrame(Rect::make(12, y + 25, 280, detailHeight));
}

void ContentCell::setupLayoutForOverview() {
    const double w = bounds().width(), h = bounds().height();
    topDivider_->setHidden(true);
    // The line a point above the row's bottom: at 59 in a row of 60, and under the icon of a taller row (the
    // overview's first content rows are 67 high), not across it.
    bottomDivider_->setFrame(Rect::make(0, h - 1, 320, 0.5));
    rightArrowView_->setFrame(Rect::make(w - 20, h / 2 - kArrowHeight / 2 - 4, kArrowWidth, kArrowHeight));
    const double titleHeight = textLabel()->frame().height();
    const double detailHeight = detailTextLabel() ? detailTextLabel()->frame().height() : 0;
    const double y = h / 2 - (titleHeight + detailHeight) / 2 - 4;
    textLabel()->setFrame(Rect::make(12, y, 280, titleHeight));
    if (auto detail = detailTextLabel()) detail->setFrame(Rect::make(12, y + 21, 280, detailHeight));
}

// MARK: - Selection

void ContentCell::deselect() {
    for (auto view = superview(); view; view = view->superview()) {
        if (auto table = std::dynamic_pointer_cast<platform::TableView>(view)) {
            if (auto path = table->indexPathForCell(this)) {
                table->deselectRowAtIndexPath(*path, true);
                return;
            }
        }
    }
    platform::TableViewCell::setSelected(false, true);
}

void ContentCell::push(const std::shared_ptr<platform::ViewController>& controller) {
    if (auto navigation = navigationController()) navigation->pushViewController(controller, true);
}

void ContentCell::setSelected(bool selected, bool animated) {
    // Only a row that becomes selected where it is shown acts. A table that reloads while a row is selected
    // parks the row (taken out, deselected) and selects the row it shows for that place again before putting
    // it back: that is no new choice, and the link is neither opened nor tracked a second time.
    const bool becomesSelected = selected && !isSelected() && superview();
    platform::TableViewCell::setSelected(selected, animated);
    if (!becomesSelected) return;
    auto keep = self<ContentCell>();  // pushing may let the table drop this row
    if (!config_) {
        if (auto product = this->product()) openProduct(product);
        return;
    }
    openLink(config_);
}

void ContentCell::openProduct(const std::shared_ptr<Product>& product) {
    auto page = ServiceDescriptionPage::make();
    if (!page) return;
    auto* service = dynamic_cast<ServiceDescriptionPage*>(page.get());
    service->setSubscription(subscription_);
    service->configureWithProduct(product);
    push(page);
}

void ContentCell::openLink(const std::shared_ptr<Link>& link) {
    auto storage = DataStorage::sharedInstance();
    if (shouldShowCellBadges_ && !is(link->Type(), "feed")) storage->addReadedNews(linkHash(*link));
    auto application = platform::Application::shared();

    if (is(link->Type(), "externalPage")) {
        if (!link->PageURL()) return;
        track(link);
        application->openURL(*link->PageURL());  // the application's allow-list of schemes decides
    } else if (is(link->Type(), "application")) {
        track(link);
        const auto app = link->ApplicationURL(), store = link->AppstoreURL();
        if (hasText(app) && application->canOpenURL(*app)) application->openURL(*app);
        else if (hasText(store) && application->canOpenURL(*store))
            application->openURL(*store);
    } else if (is(link->Type(), "inAppHtml")) {
        if (!link->PageURL() || !inAppHtmlViewController_) return;
        track(link);
        inAppHtmlViewController_->loadViewIfNeeded();
        inAppHtmlViewController_->setUrl(*link->PageURL());
        inAppHtmlViewController_->setTitle(link->Title().value_or(""));
        push(inAppHtmlViewController_);
    } else if (is(link->Type(), "feed")) {
        track(link);
        if (!rssFeedItemsViewController_) return;
        rssFeedItemsViewController_->setFeed(link->FeedURL().value_or(""));
        rssFeedItemsViewController_->setTitle(link->Title().value_or(""));
        rssFeedItemsViewController_->setCellIconImage(imageView()->image());
        push(rssFeedItemsViewController_);
    } else if (is(link->Type(), "service")) {
        track(link);
        auto page = ServiceDescriptionPage::make();
        if (!page) return;
        auto* service = dynamic_cast<ServiceDescriptionPage*>(page.get());
        service->setSubscription(subscription_);
        service->selfConfigureWithId(ServiceDescriptionPage::productIdentifierFromServiceURL(link->ServiceURL()));
        push(page);
    } else if (is(link->Type(), "newsItem")) {
        track(link);
        if (!newsDetailsViewController_) return;
        if (newsDetailsViewController_->configNews(link)) {
            newsDetailsViewController_->setTitle(link->Title().value_or(""));
            push(newsDetailsViewController_);
        } else {
            deselect();
        }
    }
}
