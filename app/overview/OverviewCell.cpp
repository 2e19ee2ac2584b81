/*
 * Draws one subscription as a table of six sections under a header that shrinks while scrolling,
 * and opens the screen behind a tapped row. setCurrentSubscription prepares the page: it loads the
 * quotas, works out the titles, the offers and the header height, and reloads the table, whose
 * callbacks then read these members. The section numbers tie the callbacks together: row counts,
 * cells, heights, taps and the keys of the dynamic content providers must agree on them. Scrolling
 * changes headerHeight_, and the reload that follows makes the table ask for the header again.
 */
#include "app/overview/OverviewCell.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/look/SelfServiceColors.h"
#include "app/overview/OverviewInterfaceFiles.h"
#include "app/overview/OverviewHelpers.h"
#include "app/overview/PackageCell.h"
#include "app/overview/QuotaCell.h"
#include "app/overview/QuotasProvider.h"
#include "app/overview/ScreenInputs.h"
#include "app/overview/StaticQuotaCell.h"
#include "app/overview/SubscriptionDetailsViewController.h"
#include "app/screenbase/ContentCell.h"
#include "app/screenbase/DynamicContentHolder.h"
#include "data/Balance.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Product.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Value.h"
#include "platform/ui/InterfaceFile.h"

const platform::InterfaceFileRegistration overviewCellInterfaceFile("", OverviewCell::kNibName,
                                                                    OverviewInterfaceFiles::buildOverviewCell);

namespace {

// Row heights that the application writes at launch.
constexpr double kQuotaCellHeight = 139;
constexpr double kOverviewRowHeight = 49;

constexpr const char* kPage = "subscriptionoverview";

}  // namespace

OverviewCell::OverviewCell(platform::Rect frame) : platform::CollectionViewCell(frame) {
    outlet("tableView", tableView_);
}

void OverviewCell::awakeFromNib() {
    platform::CollectionViewCell::awakeFromNib();
    quotasProvider_ = QuotasProvider::create();
    if (tableView_) {
        tableView_->setDataSource(self<OverviewCell>());
        tableView_->setDelegate(self<OverviewCell>());
    }
}

// MARK: - Configuration by the overview screen

void OverviewCell::setCurrentSubscription(std::shared_ptr<Subscription> subscription) {
    currentSubscription_ = std::move(subscription);
    // The change mark is taken before the records are read, so that showsStoredState can later
    // compare it with the mark of that moment.
    recordsMarkShown_ =
        currentSubscription_
            ? DataStorage::sharedInstance()->changeMarkOfNumber(currentSubscription_->msisdn().value_or(""))
            : 0;
    // The provider has to be set up first, because setupTouUpProducts below asks it for the
    // offers.
    setupQuotaProviderWithSubscription(currentSubscription_);
    loadFromServer();
    auto balance = currentSubscription_ ? currentSubscription_->balance() : nullptr;
    usagesArray_ = balance ? balance->BalanceDetails() : std::vector<std::shared_ptr<BalanceDetail>>{};
    setupTouUpProducts();
    const bool invoiceDate = balance && !balance->NextInvoiceDate().value_or("").empty();
    const bool timestamp = DataStorage::sharedInstance()->configurationBoolForKey("showTimestamp");
    // The full header is 85 high without extra lines, 105 with a timestamp, 114 with an invoice
    // date and 134 with both; the subtitle's extra height is added to that. An empty invoice date
    // counts as none.
    maxHeaderHeight_ = (invoiceDate ? (timestamp ? 134 : 114) : (timestamp ? 105 : 85)) +
                       FullStatusCell::subtitleExtraHeight(currentSubscription_);
    headerHeight_ = maxHeaderHeight_;
    isCollapsed_ = false;
    isSubscriptionExpired_ = currentSubscription_ && currentSubscription_->isSubscriptionExpired();
    // The reload in loadFromServer came before the titles, flags and header height were set, so
    // the table must read its rows again.
    if (tableView_) tableView_->reloadData();
}

void OverviewCell::setDynamicContentHolder(std::shared_ptr<DynamicContentHolder> holder) {
    // A null holder is stored too, so that the page lets go of the earlier one; this path does not
    // reload the table by itself.
    dynamicContentHolder_ = holder;
    if (!holder) return;
    DynamicContentHolder::Providers providers;
    // The keys 0 and 4 are the table sections in which the rows appear. The providers are made for
    // currentSubscription_, so the subscription has to be set first.
    providers[0] = holder->createDynamicContentProviderForPage(kPage, "top", currentSubscription_);
    providers[4] = holder->createDynamicContentProviderForPage(kPage, "bottom", currentSubscription_);
    holder->setDynamicContentProviders(std::move(providers));
    // The shared providers now belong to this page: its rows must follow them.
    if (tableView_) tableView_->reloadData();
}

void OverviewCell::setNavigationController(std::weak_ptr<platform::NavigationController> controller) {
    navigationController_ = std::move(controller);
    if (quotasProvider_) quotasProvider_->setNavigationController(navigationController_.lock());
}

void OverviewCell::resetScrollVew() {
    if (tableView_) tableView_->setContentOffset({0, 0}, false);
}

void OverviewCell::setupQuotaProviderWithSubscription(const std::shared_ptr<Subscription>& subscription) {
    // Covers a cell configured without awakeFromNib, which otherwise makes the provider.
    if (!quotasProvider_) quotasProvider_ = QuotasProvider::create();
    quotasProvider_->loadForSubscription(subscription);
    quotasProvider_->setTableView(tableView_);
}

// Rebuilds the titles from the full list of six and then removes those without a row. simpleRow
// relies on the order: 0 to 2 are the fixed rows of section 2, the optional ones start at 3, and
// the details title stays last.
void OverviewCell::setupTouUpProducts() {
    additionalCellsTitles_.clear();
    for (auto key :
         {"CURRENT BILL", "INVOICE", "SERVICES_TITLE", "UPGRADE PACKAGES", "BUY_DATA", "SUBSCRIPTION_DETAILS"})
        additionalCellsTitles_.push_back(platform::localizedString(key, ""));
    // Through the quota list's provider, set up for this subscription just before: it keeps them for the turn.
    const auto& offers = quotasProvider_->topUpOffers(std::nullopt);
    localProducts_ = offers.local;
    roamingProducts_ = offers.roaming;
    isShowBuyData_ = !localProducts_.empty() || !roamingProducts_.empty();
    isShowUpgradePackage_ = !productsForUpgrade().empty();
    // Index 4 goes before index 3, since erasing 3 first would move "BUY_DATA" down to 3 and leave
    // the details title at 4. With offers to buy but no upgrade, "BUY_DATA" ends at 3 and the
    // details title at 4.
    if (!isShowBuyData_) additionalCellsTitles_.erase(additionalCellsTitles_.begin() + 4);
    if (!isShowUpgradePackage_) additionalCellsTitles_.erase(additionalCellsTitles_.begin() + 3);
}

// Collects the plans the subscription could change to: its products of type "PRICE_PLAN" or
// "DATA_PLAN" that are not among its current packages. A product counts as current when it is the
// same object, not when its fields are equal. Without a subscription the list is empty, which
// hides the upgrade row.
std::vector<std::shared_ptr<Product>> OverviewCell::productsForUpgrade() const {
    std::vector<std::shared_ptr<Product>> result;
    if (!currentSubscription_) return result;
    auto current = EntitiesAggregator::shared()->currentPackagesForSubscription(currentSubscription_);
    for (auto& product : currentSubscription_->products()) {
        const auto type = product->type().value_or("");
        if (type != "PRICE_PLAN" && type != "DATA_PLAN") continue;
        if (std::find(current.begin(), current.end(), product) != current.end()) continue;
        result.push_back(product);
    }
    return result;
}

// Sends no request itself: the empty value holds no error message, so loadComplete takes its
// reload branch with the stored data.
void OverviewCell::loadFromServer() { loadComplete(platform::Value()); }

// Loads the quotas again for currentSubscription_ and then either shows the error or reloads the
// table, not both. A result that is not an object counts as one without an error.
void OverviewCell::loadComplete(const platform::Value& result) {
    if (quotasProvider_) quotasProvider_->loadForSubscription(currentSubscription_);
    auto message = result.is_object() ? platform::values::string(result, "errorMessage") : std::nullopt;
    if (message) DataLayerHost::current()->showErrorMessage(*message);
    else if (tableView_)
        tableView_->reloadData();
}

// headerHeight_ must be set before the call: the reload makes the table ask
// heightForHeaderInSection again, and the header's lines are then fitted to delta, the height
// taken off the full header.
void OverviewCell::collapseHeaderWithDelta(double delta) {
    if (tableView_) tableView_->reloadData();
    if (fullStatusCell_) fullStatusCell_->collapseViewWithDelta(delta);
}

void OverviewCell::cellWillMoveToIndex(FullStatusCell&, int index) {
    // The strong reference keeps the page alive until the delegate returns, even if the delegate
    // releases it during the move.
    auto self = this->self<OverviewCell>();
    if (auto delegate = delegate_.lock()) delegate->cellWillMoveToIndex(*this, index);
}

void OverviewCell::expiredViewDidSelectLoginWithUser(ExpiredSubscriptionView&, const std::shared_ptr<User>& user) {
    auto self = this->self<OverviewCell>();
    if (auto delegate = delegate_.lock()) delegate->cellDidSelectLoginWithUser(*this, user);
}

// MARK: - Table

int OverviewCell::topContentCount() const {
    // The result is also the offset of the quota rows in section 0, so cells, heights and taps
    // subtract it. A missing or null provider counts as zero rows.
    auto holder = dynamicContentHolder();
    if (!holder) return 0;
    auto& providers = holder->dynamicContentProviders();
    auto it = providers.find(0);
    return it == providers.end() || !it->second ? 0 : it->second->amount();
}

// True while the page still looks as setCurrentSubscription left it: the header is fully open and
// the number's change mark equals the one taken then. Without a subscription the answer is false.
bool OverviewCell::showsStoredState() const {
    if (!currentSubscription_ || isCollapsed_ || headerHeight_ != maxHeaderHeight_) return false;
    return DataStorage::sharedInstance()->changeMarkOfNumber(currentSubscription_->msisdn().value_or("")) ==
           recordsMarkShown_;
}

// Both have to be missing: a subscription without a balance but with two quotas still shows the
// two quota rows. When true, section 0 holds the single message row, and the top content is left
// out as well.
bool OverviewCell::showsBalanceNotAvailable() const {
    return currentSubscription_ && !currentSubscription_->balance() &&
           (!quotasProvider_ || quotasProvider_->amount() == 0);
}

int OverviewCell::numberOfRowsInSection(platform::TableView&, int section) {
    // An expired page has no rows in any section, which leaves the header and the expiry footer.
    if (isSubscriptionExpired_ || !currentSubscription_) return 0;
    switch (section) {
        // With 2 content rows and 3 quotas the section has 5 rows: rows 0 and 1 are content, rows
        // 2 to 4 are quotas 0 to 2.
        case 0: return showsBalanceNotAvailable() ? 1 : topContentCount() + quotasProvider_->amount();
        case 1: {
            const auto& list = currentSubscription_->staticQuotas();
            return list.is_array() ? static_cast<int>(list.size()) : 0;
        }
        case 2: return 3;
        case 3: return (isShowUpgradePackage_ ? 1 : 0) + (isShowBuyData_ ? 1 : 0);
        case 4: {
            auto holder = dynamicContentHolder();
            if (!holder) return 0;
            auto& providers = holder->dynamicContentProviders();
            auto it = providers.find(4);
            return it == providers.end() || !it->second ? 0 : it->second->amount();
        }
        case 5: return 1;
        default: return 0;
    }
}

std::shared_ptr<platform::TableViewCell> OverviewCell::cellForRowAtIndexPath(platform::TableView& table,
                                                                             platform::IndexPath path) {
    const int top = topContentCount();
    // This test comes first because the message row has index 0 and would otherwise be taken for a
    // content or quota row.
    if (path.section == 0 && showsBalanceNotAvailable()) {
        auto cell = std::dynamic_pointer_cast<PackageCell>(table.dequeueReusableCellWithIdentifier("packageCell"));
        if (!cell) {
            cell = PackageCell::cell();
            cell->titleLabel()->setTextColor(platform::Color::rgba(0.06, 0.5, 0.66, 1));
        }
        const std::string message = platform::localizedString("BALANCE_IS_NOT_AVAILABLE_MESSAGE", "");
        cell->titleLabel()->setText(message);
        cell->configPackageCellForHeaderWithString(message);
        return cell;
    }
    // The path goes to the holder unchanged, with the section numbers that setDynamicContentHolder
    // used as provider keys.
    if ((path.section == 0 && path.row < top) || path.section == 4) {
        auto holder = dynamicContentHolder();
        auto cell = holder ? holder->cellForRowAtIndexPath(table, path) : nullptr;
        if (auto content = std::dynamic_pointer_cast<ContentCell>(cell); content && path.section == 0)
            content->setIsCustom(true);
        return cell ? cell : platform::TableViewCell::create();
    }
    if (path.section == 0) {
        // Quota indexes start after the top content: with top = 2, row 3 is quota 1.
        auto cell = quotasProvider_->cellForIndex(path.row - top);
        if (!cell) return platform::TableViewCell::create();
        cell->setPrefWidth(frame().width());
        return cell;
    }
    if (path.section == 1) {
        auto cell = std::dynamic_pointer_cast<StaticQuotaCell>(
            table.dequeueReusableCellWithIdentifier(StaticQuotaCell::kIdentifier));
        if (!cell) cell = platform::InterfaceFile::loadFirst<StaticQuotaCell>(StaticQuotaCell::kIdentifier);
        const auto& list = currentSubscription_->staticQuotas();
        if (auto entry = platform::values::at(list, path.row))
            cell->setQuotaType(platform::values::textOf(*entry).value_or(""));
        return cell;
    }
    return simpleRow(path.section, path.row);
}

// Serves sections 2, 3 and 5, whose rows share one cell kind. A reused cell may come from another
// of these rows, so background, selection style, font and attributed text are set back before the
// row's own values are applied.
std::shared_ptr<platform::TableViewCell> OverviewCell::simpleRow(int section, int row) {
    auto cell = std::dynamic_pointer_cast<PackageCell>(
        tableView_ ? tableView_->dequeueReusableCellWithIdentifier("UsageCell") : nullptr);
    if (!cell) cell = PackageCell::simpleCell();
    cell->setBackgroundColor(SelfServiceColors::selfServiceGreyCellColor());
    cell->contentView()->setBackgroundColor(SelfServiceColors::selfServiceGreyCellColor());
    cell->configureSimpleCell();
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
    cell->titleLabel()->setFont(platform::Font::named("HelveticaNeue", 16));
    cell->titleLabel()->setAttributedText(std::nullopt);
    const size_t count = additionalCellsTitles_.size();
    if (section == 2) {
        cell->titleLabel()->setText(additionalCellsTitles_[row]);
        if (row == 0) {
            // Without usage details there is nothing to open and didSelectRowAtIndexPath ignores
            // the tap, so the arrow and the highlight go too.
            if (usagesArray_.empty()) {
                cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
                cell->rightArrowView()->setHidden(true);
            }
            auto payment = currentSubscription_->Payment();
            if (payment) {
                auto balance = currentSubscription_->balance();
                const double amount = balance ? platform::text::doubleValue(balance->Amount().value_or("")) : 0;
                const double bonus = balance ? platform::text::doubleValue(balance->Bonus().value_or("")) : 0;
                const bool post = upper(*payment) == "POST";
                // A "POST" bill is the amount alone, while other payment types add the bonus:
                // amount 10 and bonus 2.5 show 10 for "POST" and 12.5 otherwise. A missing balance
                // counts as 0.
                const double shown = (post ? amount : amount + bonus) + 0.0;  // no negative zero
                const std::string text =
                    platform::localizedString(post ? "CURRENT BILL" : "CURRENT_BALANCE_PREPAID", "") + " | " +
                    SelfServiceFormatting::stringWithoutDecimalToCurrencyString(platform::text::formatFixed(shown, 6));
                platform::AttributedString attributed(text);
                // Greys one character, the first "|" in the text, which is the separator as long
                // as the translated title contains none.
                attributed.addForegroundColor(SelfServiceColors::selfServiceGreyColor(), text.find('|'), 1);
                cell->titleLabel()->setText(text);
                cell->titleLabel()->setAttributedText(attributed);
            }
        }
    } else if (section == 3) {
        cell->setBoldTitle();
        // The optional titles start at 3. If the upgrade title was erased, row 0 reads index 3 and
        // gets "BUY_DATA". The bound check gives an empty title instead of reading past the end.
        cell->titleLabel()->setText(static_cast<size_t>(row) + 3 < count ? additionalCellsTitles_[row + 3] : "");
    } else {
        // The details title is last whichever optional titles were erased, so back() finds it
        // without an index.
        cell->titleLabel()->setText(count ? additionalCellsTitles_.back() : "");
    }
    return cell;
}

double OverviewCell::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath path) {
    switch (path.section) {
        case 0:
            if (showsBalanceNotAvailable())
                return PackageCell::heightWithContentString(
                    platform::localizedString("BALANCE_IS_NOT_AVAILABLE_MESSAGE", ""));
            if (path.row < topContentCount()) return kContentRowHeight;
            return quotasProvider_
                       ? quotasProvider_->heightForQuotaAtIndex(path.row - topContentCount(), kQuotaCellHeight)
                       : kQuotaCellHeight;
        case 1: return kQuotaCellHeight;
        case 2:
            // Section 2 still counts three rows when invoices are excluded. Height 0 hides the
            // invoice row and leaves the services row at index 2, on which its title and its tap
            // depend.
            if (path.row == 1 && DataStorage::sharedInstance()->excludeInvoicesFromSubscription(currentSubscription_))
                return 0;
            return kOverviewRowHeight;
        case 4: return kBottomContentRowHeight;
        default: return kOverviewRowHeight;
    }
}

// Makes a screen by its class name, hands it the subscription, lets give add further inputs, and
// pushes it. The inputs come before the push so that the screen has them when it appears. If no
// screen is made the call ends quietly, and without a navigation controller nothing is pushed.
void OverviewCell::pushScreen(const std::string& className,
                              const std::function<void(const std::shared_ptr<platform::Object>&)>& give) {
    auto screen = ScreenInputs::screenNamed(className);
    if (!screen) return;
    ScreenInputs::giveSubscription(screen, currentSubscription_);
    if (give) give(screen);
    auto controller = std::dynamic_pointer_cast<platform::ViewController>(screen);
    auto navigation = navigationController();
    if (controller && navigation) navigation->pushViewController(controller, true);
}

// Taps on the content rows of section 0, the balance message, the static quotas and section 4
// match no branch here and are just deselected.
void OverviewCell::didSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath path) {
    auto self = this->self<OverviewCell>();
    const int top = topContentCount();
    if (path.section == 0 && path.row >= top && !showsBalanceNotAvailable()) {
        quotasProvider_->didSelectedRowAtIndex(path.row - top);
    } else if (path.section == 2 && path.row == 0) {
        if (!usagesArray_.empty()) pushScreen("UsageDetailsViewController", nullptr);
    } else if (path.section == 2 && path.row == 1) {
        pushScreen("InvoicesViewController", nullptr);
    } else if (path.section == 2 && path.row == 2) {
        pushScreen("ServicesViewController", nullptr);
    } else if (path.section == 3 && path.row == 0 && isShowUpgradePackage_) {
        auto products = productsForUpgrade();
        // The lambda can capture the local list by reference because pushScreen calls it before
        // returning.
        pushScreen("UpgradePackagesViewController", [&](const std::shared_ptr<platform::Object>& screen) {
            if (auto inputs = ScreenInputs::inputsOf(screen)) inputs->setProducts(products);
        });
    } else if (path.section == 3) {
        // Reached for row 1, and for row 0 when there is no upgrade row and "BUY_DATA" has moved
        // up.
        openTopupView();
    } else if (path.section == 5) {
        // The details screen reports a new name to the page's header.
        std::weak_ptr<FullStatusCell> header = fullStatusCell_;
        pushScreen("SubscriptionDetailsViewController", [&](const std::shared_ptr<platform::Object>& screen) {
            if (auto details = std::dynamic_pointer_cast<SubscriptionDetailsViewController>(screen))
                details->setDelegate(header);
        });
    }
    table.deselectRowAtIndexPath(path, false);
}

// With both local and roaming offers the user first picks the type; with one kind, the list of
// that kind opens directly.
void OverviewCell::openTopupView() {
    DataLayerHost::current()->addStatisticEvent("Buy data in contextual menu", platform::Value());
    if (!localProducts_.empty() && !roamingProducts_.empty()) {
        pushScreen("TopUpTypesViewController", nullptr);
        return;
    }
    // The case of both lists filled has returned above, and the table shows this row when at least
    // one is filled, so not local means roaming here.
    const bool local = !localProducts_.empty();
    pushScreen("TopUpsViewController", [&](const std::shared_ptr<platform::Object>& screen) {
        if (auto inputs = ScreenInputs::inputsOf(screen)) {
            inputs->setIsLocalData(local);
            inputs->setScreenTitle(platform::localizedString(local ? "BUY_MOBILE_DATA" : "BUY_ROAMING_DATA", ""));
        }
    });
}

double OverviewCell::heightForHeaderInSection(platform::TableView& table, int section) {
    if (section == 0) return headerHeight_;
    if (section == 1) return 0;  // the static quota rows follow the quota rows without a divider
    // A section without rows gets no divider either, so empty sections leave no gap.
    return numberOfRowsInSection(table, section) > 0 ? kDividerHeight : 0;
}

std::shared_ptr<platform::View> OverviewCell::viewForHeaderInSection(platform::TableView& table, int section) {
    if (section == 0) {
        // The header is made once and kept across reloads, so its contents are set again on each
        // call, in case the page now shows another subscription.
        if (!fullStatusCell_) {
            fullStatusCell_ = FullStatusCell::cell();
            if (!fullStatusCell_) return nullptr;
            fullStatusCell_->setDelegate(self<OverviewCell>());
        }
        fullStatusCell_->setAllSubscriptionsCount(allSubscriptionCount_);
        fullStatusCell_->setCurrentIndex(currentIndex_);
        fullStatusCell_->setSubscription(currentSubscription_);
        fullStatusCell_->setMaxHeight(maxHeaderHeight_);
        fullStatusCell_->setMinHeight(kMinHeaderHeight);
        fullStatusCell_->setDividerPosition(headerHeight_);
        // The lines the header shows at its present height, for this number: a page shown again for another
        // number keeps the header, whose days-to-invoice line went while the number before had no invoice date.
        fullStatusCell_->collapseViewWithDelta(std::max(0.0, maxHeaderHeight_ - headerHeight_));
        return fullStatusCell_;
    }
    // Dropping the fraction puts the one-point line at height - 1 on a whole coordinate.
    const double height = std::trunc(heightForHeaderInSection(table, section));
    auto view = platform::View::create(platform::Rect::make(0, 0, table.frame().width(), height));
    auto line = platform::View::create(platform::Rect::make(0, height - 1, table.frame().width(), 1));
    line->setBackgroundColor(platform::Color::rgba255(200, 200, 200));
    view->addSubview(line);
    return view;
}

double OverviewCell::heightForFooterInSection(platform::TableView&, int section) {
    // Uses the same test as viewForFooterInSection. The two must stay equal, or the footer would
    // get space without a view or a view without space.
    return section == 0 && isSubscriptionExpired_ ? ExpiredSubscriptionView::viewHeight() : 0;
}

std::shared_ptr<platform::View> OverviewCell::viewForFooterInSection(platform::TableView&, int section) {
    if (section != 0 || !isSubscriptionExpired_) return nullptr;
    auto footer = ExpiredSubscriptionView::view();
    if (!footer) return nullptr;
    footer->setDelegate(self<OverviewCell>());
    footer->setSubscription(currentSubscription_);
    return footer;
}

void OverviewCell::willDisplayCell(platform::TableView&, platform::TableViewCell& cell, platform::IndexPath) {
    // The pointer cast yields null for other cell kinds, so just the quota cells start their
    // animation, and they do so again whenever they are about to be displayed.
    if (auto donut = dynamic_cast<QuotaCell*>(&cell)) donut->animateProgress();
}

// Turns the scroll offset into the header height, never below kMinHeaderHeight. With a full height
// of 134 and y = 30 the header becomes 104 and collapses by 30, provided 104 is above the minimum
// and the end of the content is not reached. Pulling down to y = -20 stores 154 but returns before
// any reload.
void OverviewCell::scrollViewDidScroll(platform::ScrollView& scrollView) {
    const double y = scrollView.contentOffset().y;
    const double max = maxHeaderHeight_;
    if (max - y > kMinHeaderHeight) {
        headerHeight_ = max - y;
        isCollapsed_ = false;
        // At the end of the content the header takes its smallest height even if y alone would
        // leave it taller. isCollapsed_ was just cleared, so the full collapse below runs.
        if (y + scrollView.frame().height() >= scrollView.contentSize().height) headerHeight_ = kMinHeaderHeight;
    } else {
        headerHeight_ = kMinHeaderHeight;
    }
    if (y < 0) return;  // pulled below the top: brought up to date by the next collapse
    if (headerHeight_ > kMinHeaderHeight && headerHeight_ <= max) {
        // The height here is max - y, so y itself is the part taken off the full header.
        collapseHeaderWithDelta(y);
    } else if (headerHeight_ == kMinHeaderHeight && !isCollapsed_) {
        // Further scrolling beyond the minimum finds the flag set and skips another reload of the
        // table. The delta stops at max - kMinHeaderHeight, although y may be larger.
        isCollapsed_ = true;
        collapseHeaderWithDelta(max - kMinHeaderHeight);
    }
}
