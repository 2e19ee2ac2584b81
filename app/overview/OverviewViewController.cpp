#include "app/overview/OverviewViewController.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "app/look/SelfServiceColors.h"
#include "app/overview/BaseQuotaCell.h"
#include "app/overview/OverviewInterfaceFiles.h"
#include "app/overview/QuotaCell.h"
#include "app/screenbase/LoginScreen.h"
#include "app/screenbase/ScreenHost.h"
#include "data/Balance.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "framework/navigation/QXFrontInstrumentation.h"
#include "framework/ui/QXNotificationView.h"
#include "framework/ui/UIView_QXLoading.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

const platform::ClassRegistration<OverviewViewController> overviewViewControllerRegistration("OverviewViewController");
const platform::InterfaceFileRegistration overviewViewControllerInterfaceFile(
    "", OverviewViewController::kNibName, OverviewInterfaceFiles::buildOverviewViewController);

std::shared_ptr<OverviewViewController> OverviewViewController::create() {
    return std::make_shared<OverviewViewController>();
}

OverviewViewController::OverviewViewController() {
    outlet("collectionView", [this](const std::shared_ptr<platform::Object>& o) {
        collectionView_ = std::dynamic_pointer_cast<platform::CollectionView>(o);
    });
    outlet("pageControl", [this](const std::shared_ptr<platform::Object>& o) {
        pageControl_ = std::dynamic_pointer_cast<platform::PageControl>(o);
    });
}

OverviewViewController::~OverviewViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void OverviewViewController::applyBarBackground() {
    auto navigation = navigationController();
    if (!navigation) return;
    // Only while the overview is on top: a screen over it (the log-in screen it pushes as it first appears, before
    // its own view may have loaded) keeps its own bar picture.
    if (auto top = navigation->topViewController(); top && top.get() != this) return;
    auto bar = navigation->navigationBar();
    bar->setBackgroundImage(platform::Image::named("Navbar_background"), platform::BarMetrics::Default);
    // The opaque bar picture makes the bar opaque: the pages start below it, so the header is never covered.
    if (bar->isTranslucent()) {
        bar->setTranslucent(false);
        if (isViewLoaded() && navigation->topViewController().get() == this)
            view()->setFrame(navigation->contentFrame());
    }
}

// MARK: - Life cycle

void OverviewViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    applyBarBackground();
    setPages({kPage});
    QXFrontInstrumentation::qxCreateDefaultMenuButton(*this);
    QXFrontInstrumentation::qxCreateDefaultNavBarPanRecognizer(*this);
    QXFrontInstrumentation::qxCreateDefaultViewPanRecognizer(*this);
    std::weak_ptr<OverviewViewController> weak = self<OverviewViewController>();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(weak, DataStorage::kSubscriptionUpdatedNotification, [weak](const platform::Notification&) {
        if (auto screen = weak.lock()) screen->updateCollectionView();
    });
    center.addObserver(weak, DataStorage::kSubscriptionLoadedNotification, [weak](const platform::Notification& note) {
        auto screen = weak.lock();
        auto number = platform::values::string(note.userInfo, DataStorage::kLoadedNumberKey);
        if (screen && number) screen->updatePageOfNumber(*number);
    });
    center.addObserver(weak, platform::Application::didBecomeActiveNotification, [weak](const platform::Notification&) {
        if (auto screen = weak.lock()) screen->applicationDidBecomeActive();
    });
    setupCollectionView();
    updateCollectionView();
}

void OverviewViewController::viewWillAppear(bool animated) {
    DynamicContentHolder::viewWillAppear(animated);
    if (pagesOutOfDate_) updateCollectionView();
    applyBarBackground();
    auto& bundle = *platform::Bundle::mainBundle();
    auto name = platform::values::string(bundle.localizedInfoDictionary(), "CFBundleDisplayName").value_or("");
    if (name.empty()) name = platform::values::string(bundle.infoDictionary(), "CFBundleDisplayName").value_or("");
    setTitle(name);
    if (EntitiesAggregator::shared()->subscriptions().empty())
        if (auto navigation = navigationController())
            if (auto login = ScreenHost::current()->makeLoginScreen()) {
                navigation->pushViewController(login, false);
                static bool prepared = false;
                if (!std::exchange(prepared, true)) platform::dispatchAfter(kPrepareDelay, [] { prepareFirstPages(); });
            }
}

namespace {

// The fonts a quota row's texts can take: each label's font at its size, and for a one-line label every half point
// below it down to the least a row shrinks it to (shrinkFontToFit). A label's own size comes first; `shrunk` marks
// the sizes below it.
struct QuotaRowFont {
    platform::Font font;
    bool shrunk = false;
    std::string text;  // a text every row of a kind shows in this font, laid out as the row's fitting measures it
};

std::vector<QuotaRowFont> quotaRowFonts() {
    std::vector<QuotaRowFont> fonts;
    std::set<std::pair<std::string, double>> seen;
    auto add = [&](const platform::Font& font, bool shrunk) {
        if (seen.insert({font.name, font.pointSize}).second) fonts.push_back({font, shrunk, {}});
    };
    std::vector<QuotaRowFont> texts;
    for (const char* kind : {"QuotaCell", "QuotaPayAsGoCell", "QuotaWithoutLimitCell"}) {
        auto row = platform::InterfaceFile::loadFirst<BaseQuotaCell>(kind);
        // A limited quota's row shows the top-up button's title and the remaining figure's caption whatever its
        // quota: each is measured at its label's own size when the first rows fit their texts.
        if (auto quotaRow = std::dynamic_pointer_cast<QuotaCell>(row)) {
            if (auto button = quotaRow->buyDataButton(); button && button->titleLabel())
                texts.push_back({button->titleLabel()->font(), false, platform::localizedString("BUY_DATA", "")});
            if (auto caption = quotaRow->remainingLabel())
                texts.push_back({caption->font(), false, platform::localizedString("QUOTA_LEFT_OF", "")});
        }
        std::vector<std::shared_ptr<platform::View>> pending;
        if (row) pending.push_back(row->contentView());
        while (!pending.empty()) {
            auto view = pending.back();
            pending.pop_back();
            for (auto& child : view->subviews()) pending.push_back(child);
            auto label = std::dynamic_pointer_cast<platform::Label>(view);
            if (!label) continue;
            const platform::Font font = label->font();
            add(font, false);
            if (label->numberOfLines() != 1) continue;
            const double smallest = font.pointSize * BaseQuotaCell::kLeastFontScale;
            for (double size = font.pointSize; size > smallest;) {
                size = std::max(smallest, size - 0.5);
                add(font.withSize(size), true);
            }
        }
    }
    fonts.insert(fonts.end(), texts.begin(), texts.end());
    // The labels' own sizes first (every row's texts take them), then the rows' own texts.
    std::stable_partition(fonts.begin(), fonts.end(), [](const QuotaRowFont& font) { return !font.shrunk; });
    return fonts;
}

// One font a turn of the main loop (a font first used at a size is a font set up anew, about a millisecond). A
// label's own size has the figures and the units' letters laid out in it as well; a size a label only shrinks to
// now and then is set up without any glyphs, which a text that takes it adds for its own letters (each font's
// glyphs cost memory for the whole run, and most of these sizes are never taken).
void prepareQuotaRowFonts(std::shared_ptr<std::vector<QuotaRowFont>> fonts, size_t next) {
    if (next >= fonts->size()) return;
    const auto& [font, shrunk, text] = (*fonts)[next];
    if (!text.empty()) platform::TextLayout(text, font);
    else if (shrunk)
        platform::prepareFont(font);
    else
        platform::TextLayout(OverviewViewController::kFontSample, font);
    platform::dispatchMain([fonts = std::move(fonts), next] { prepareQuotaRowFonts(fonts, next + 1); });
}

}  // namespace

void OverviewViewController::prepareFirstPages() {
    // The quota rows' pictures of each colour (purple stands for the colours without a row of their own).
    for (auto& color : {SelfServiceColors::selfServiceGreenColor(), SelfServiceColors::selfServiceBlueColor(),
                        SelfServiceColors::selfServiceTurquoiseColor(), SelfServiceColors::selfServicePurpleColor()})
        for (int column = 0; column < 4; ++column)
            platform::Image::named(BaseQuotaCell::imageNameForColor(color, column));
    for (const char* name : {"time_stamp", "left_page_arrow", "right_page_arrow", "Grey_arrow_right", "default_icon",
                             "Purple_arrow_button", "Owner_icon", "cart"})
        platform::Image::named(name);
    // The fonts of the quota rows' texts.
    prepareQuotaRowFonts(std::make_shared<std::vector<QuotaRowFont>>(quotaRowFonts()), 0);
    // The saved-account toast's message, measured as the first overview measures it on a screen as wide as the
    // window (a wrapped paragraph, about as costly as a dozen one-line texts).
    auto app = platform::Application::sharedIfExists();
    if (auto window = app ? app->keyWindow() : nullptr)
        if (auto toast = UIView_QXLoading::loadFromDefaultNibWithOwner<QXNotificationView>(nullptr))
            setUpSavedAccountToast(*toast, window->bounds().width());
    DataStorage::sharedInstance()->prepareForLogIn();
    // The formatters are kept by the thread that asks, the main thread here as there.
    const double now = platform::Clock::current()->now();
    SelfServiceFormatting::selfServiceFormattedForLastUpdatedFromDate(now);
    SelfServiceFormatting::selfServiceFormattedStringFromDate(now);
    SelfServiceFormatting::daysLeftToDate(now);
    Balance::readyNextInvoiceDates();
}

void OverviewViewController::viewDidAppear(bool animated) {
    DynamicContentHolder::viewDidAppear(animated);
    applyBarBackground();
    auto defaults = platform::UserDefaults::standard();
    if (defaults->stringForKey("BRAND_NAME").value_or("") == "Quellin") return;
    if (defaults->boolForKey(EntitiesAggregator::kNewSubscriptionSavedKey)) showUserSavedNotification();
}

void OverviewViewController::showUserSavedNotification() {
    auto toast = QXNotificationView::displaySuccessInView(view(), kToastSeconds);
    if (toast) {
        setUpSavedAccountToast(*toast, view()->frame().width());
        toast->setTargetY(static_cast<float>(view()->frame().height() / 2));
    }
    platform::UserDefaults::standard()->removeObjectForKey(EntitiesAggregator::kNewSubscriptionSavedKey);
}

void OverviewViewController::setUpSavedAccountToast(QXNotificationView& toast, double screenWidth) {
    auto label = toast.messageLabel();
    if (!label) return;
    label->setText(platform::localizedString("NEW_LOGON_ADDED", ""));
    label->setNumberOfLines(kToastLines);
    label->setLineBreakMode(platform::LineBreakMode::WordWrap);
    auto frame = toast.frame();
    frame.origin.x = kToastInset;
    frame.size.width = screenWidth - 2 * kToastInset;
    toast.setFrame(frame);
    fitToastToMessage(toast);
}

// The toast's bar keeps its margins around the message and grows (never shrinks) until the whole text fits in
// at most kToastLines lines, so the sentence is not cut off on a narrow screen.
void OverviewViewController::fitToastToMessage(QXNotificationView& toast) {
    auto label = toast.messageLabel();
    if (!label) return;
    auto labelFrame = label->frame();
    labelFrame.size.width = toast.frame().width() - 2 * labelFrame.origin.x;
    const double needed = label->sizeThatFits({labelFrame.width(), 1e6}).height;
    const double margins = toast.frame().height() - labelFrame.height();
    labelFrame.size.height = std::max(labelFrame.height(), std::ceil(needed));
    label->setFrame(labelFrame);
    auto frame = toast.frame();
    frame.size.height = labelFrame.height() + margins;
    toast.setFrame(frame);
}

// MARK: - Pages

void OverviewViewController::setupCollectionView() {
    auto collection = collectionView();
    if (!collection) return;
    collection->registerNib(OverviewCell::kNibName, "", kCellIdentifier);
    auto layout = platform::CollectionViewFlowLayout::create();
    layout->setScrollDirection(platform::CollectionViewScrollDirection::Horizontal);
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    collection->setCollectionViewLayout(layout);
    collection->setPagingEnabled(true);
}

void OverviewViewController::updateCollectionView() {
    pagesOutOfDate_ = false;
    allSubscriptions_ = EntitiesAggregator::shared()->subscriptions();
    pageOfNumber_.clear();
    for (size_t i = 0; i < allSubscriptions_.size(); ++i)
        pageOfNumber_.try_emplace(allSubscriptions_[i]->msisdn().value_or(""), static_cast<int>(i));
    setupPageControl();
    resetCurrentCell();
    if (auto collection = collectionView()) collection->reloadData();
    updateCurrentPage();
}

void OverviewViewController::updatePageOfNumber(const std::string& msisdn) {
    auto found = pageOfNumber_.find(msisdn);
    if (found == pageOfNumber_.end()) {
        if (isViewLoaded() && view()->window()) updateCollectionView();
        else
            pagesOutOfDate_ = true;
        return;
    }
    auto collection = collectionView();
    if (!collection) return;
    auto cell = std::dynamic_pointer_cast<OverviewCell>(collection->cellForItemAtIndexPath({0, found->second}));
    if (cell && !pageIsUpToDate(*cell, *collection, found->second)) configurePage(*cell, *collection, found->second);
}

// A page set up since its number's records last changed, for the same place among the same pages, already shows
// what setting it up again would show (a number's load often ends after its page was laid out with all of it).
bool OverviewViewController::pageIsUpToDate(const OverviewCell& cell, const platform::CollectionView& collection,
                                            int index) const {
    return cell.showsStoredState() && cell.currentSubscription() == allSubscriptions_[static_cast<size_t>(index)] &&
           cell.currentIndex() == index && cell.allSubscriptionCount() == static_cast<int>(allSubscriptions_.size()) &&
           cell.contentView()->frame() == platform::Rect{{0, 0}, collection.frame().size} &&
           cell.dynamicContentHolder().get() == this && cell.navigationController() == navigationController();
}

void OverviewViewController::setupPageControl() {
    auto control = pageControl();
    if (!control) return;
    control->setNumberOfPages(static_cast<int>(allSubscriptions_.size()));
    control->setCurrentPageIndicatorTintColor(SelfServiceColors::selfServicePurpleColor());
    control->setPageIndicatorTintColor(SelfServiceColors::selfServiceGreyProgressColor());
    control->setDotDiameter(kDotDiameter);
    control->setHidden(allSubscriptions_.size() == 1);
    // The pages end where the dots' strip begins, or take the strip while there are no dots to show.
    auto collection = collectionView();
    auto root = collection ? collection->superview() : nullptr;
    if (!root || control->superview() != root) return;
    auto frame = collection->frame();
    const double bottom = control->isHidden() ? root->bounds().height() : control->frame().minY();
    if (bottom > frame.minY() && frame.height() != bottom - frame.minY()) {
        frame.size.height = bottom - frame.minY();
        collection->setFrame(frame);
    }
}

std::shared_ptr<OverviewCell> OverviewViewController::firstVisibleCell() const {
    auto collection = collectionView();
    if (!collection) return nullptr;
    auto paths = collection->indexPathsForVisibleItems();
    if (paths.empty()) return nullptr;
    return std::dynamic_pointer_cast<OverviewCell>(
        collection->cellForItemAtIndexPath(*std::min_element(paths.begin(), paths.end())));
}

void OverviewViewController::resetCurrentCell() {
    if (auto cell = firstVisibleCell()) cell->resetScrollVew();
}

void OverviewViewController::moveCollectionViewToIndex(int index) {
    auto collection = collectionView();
    if (!collection || index < 0 || index >= static_cast<int>(allSubscriptions_.size())) return;
    previousCell_ = firstVisibleCell();
    collection->scrollToItemAtIndexPath({0, index}, platform::CollectionViewScrollPosition::None, true);
    if (auto cell = std::dynamic_pointer_cast<OverviewCell>(collection->cellForItemAtIndexPath({0, index})))
        cell->resetScrollVew();
}

int OverviewViewController::numberOfItemsInSection(platform::CollectionView&, int) {
    return static_cast<int>(allSubscriptions_.size());
}

std::shared_ptr<platform::CollectionViewCell> OverviewViewController::cellForItemAtIndexPath(
    platform::CollectionView& collection, platform::IndexPath path) {
    auto cell = std::dynamic_pointer_cast<OverviewCell>(
        collection.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, path));
    if (!cell) return platform::CollectionViewCell::create();
    configurePage(*cell, collection, path.row);
    return cell;
}

void OverviewViewController::configurePage(OverviewCell& cell, platform::CollectionView& collection, int index) {
    cell.contentView()->setFrame(platform::Rect{{0, 0}, collection.frame().size});
    cell.setCurrentSubscription(allSubscriptions_[static_cast<size_t>(index)]);
    cell.setDynamicContentHolder(self<OverviewViewController>());
    cell.setNavigationController(navigationController());
    cell.setAllSubscriptionCount(static_cast<int>(allSubscriptions_.size()));
    cell.setCurrentIndex(index);
    cell.setDelegate(self<OverviewViewController>());
}

std::optional<platform::Size> OverviewViewController::sizeForItemAtIndexPath(platform::CollectionView& collection,
                                                                             platform::CollectionViewFlowLayout&,
                                                                             platform::IndexPath) {
    return collection.frame().size;
}

void OverviewViewController::updateCurrentPage() {
    auto control = pageControl();
    auto collection = collectionView();
    if (!control || !collection) return;
    const double width = collection->bounds().width();
    const int count = static_cast<int>(allSubscriptions_.size());
    int page = width > 0 ? static_cast<int>(std::lround(collection->contentOffset().x / width)) : 0;
    page = std::clamp(page, 0, std::max(0, count - 1));
    control->setCurrentPage(page);
}

void OverviewViewController::scrollViewDidScroll(platform::ScrollView&) { updateCurrentPage(); }

void OverviewViewController::scrollViewWillBeginDragging(platform::ScrollView&) { previousCell_ = firstVisibleCell(); }

void OverviewViewController::scrollViewDidEndDecelerating(platform::ScrollView&) {
    updateCurrentPage();
    if (previousCell_) previousCell_->resetScrollVew();
}

void OverviewViewController::scrollViewDidEndScrollingAnimation(platform::ScrollView&) {
    updateCurrentPage();
    if (previousCell_) previousCell_->resetScrollVew();
}

void OverviewViewController::cellWillMoveToIndex(OverviewCell&, int index) { moveCollectionViewToIndex(index); }

void OverviewViewController::cellDidSelectLoginWithUser(OverviewCell&, const std::shared_ptr<User>& user) {
    showLoginControllerWithUser(user);
}

// MARK: - Log-ins

void OverviewViewController::showLoginControllerWithUser(const std::shared_ptr<User>& user) {
    auto login = ScreenHost::current()->makeLoginScreen();
    if (!login) return;
    if (user) login->setCurrentAccount(user->userName().value_or(""));
    if (auto navigation = navigationController()) navigation->pushViewController(login, false);
    if (user && !user->password().value_or("").empty()) login->setupUser(user);
}

void OverviewViewController::applicationDidBecomeActive() {
    if (allSubscriptions_.empty()) return;
    DataStorage::sharedInstance()->setShouldSaveData(true);
    renewedThisTime_.clear();
    for (auto& user : EntitiesAggregator::shared()->users()) updateUser(user);
    renewedThisTime_.clear();
}

void OverviewViewController::updateUser(const std::shared_ptr<User>& user) {
    if (!user) return;
    if (user->role().value_or("") == EntitiesAggregator::kOwnerRole) {
        renew(*user);
        return;
    }
    for (auto& subscription : user->subscriptions()) {
        const auto updating =
            platform::UserDefaults::standard()->stringForKey(DataStorage::kUpdatingNumberKey).value_or("");
        auto primary = subscription->primaryUser();
        if (primary && subscription->msisdn().value_or("") != updating) renew(*primary);
    }
}

void OverviewViewController::renew(User& user) {
    const auto password = user.password().value_or("");
    if (password.empty()) return;
    const auto userName = user.userName().value_or("");
    // One log-in per user and activation: an owner reached through several numbers is renewed once.
    if (!renewedThisTime_.insert(userName).second) return;
    DataStorage::sharedInstance()->authenticateUser(userName, password, user.isPasswordSaved().value_or(false), true);
}
