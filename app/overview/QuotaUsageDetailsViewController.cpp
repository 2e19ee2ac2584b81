/*
 * Shows the usage details of one quota as a table: a summary row with an optional graph, extra
 * costs, source quotas and buy rows, with the other sections left to DynamicContentHolder.
 * viewDidLoad asks for the graph data, loads the top-up products, collects the source records and
 * reloads the table; the graph answer reloads it again. Counts, cells and heights read the records
 * through dataPoints(), quotas() and balanceDetailRows(), which fetch them anew when a refresh has
 * replaced the store objects held here. Selecting a buy row pushes the screen for upgrades or
 * top-ups.
 */
#include "app/overview/QuotaUsageDetailsViewController.h"

#include <algorithm>

#include "app/look/SelfServiceColors.h"
#include "app/overview/LastUpdatedHeaderView.h"
#include "app/overview/OverviewHelpers.h"
#include "app/overview/PackageCell.h"
#include "app/overview/QuotaDetailsCell.h"
#include "app/overview/QuotaSummaryCell.h"
#include "app/overview/QuotaUsageGraphCell.h"
#include "app/screenbase/HeaderView.h"
#include "app/screenbase/TableScreenInterface.h"
#include "data/Balance.h"
#include "data/BalanceDetail.h"
#include "data/BalanceDetailRow.h"
#include "data/DataPoint.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/GraphDataGroup.h"
#include "data/Product.h"
#include "data/Quota.h"
#include "data/SelfServiceFormatting.h"
#include "data/SimpleQuota.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/store/Predicate.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

namespace {

// The overview's quota rows open this screen by class name.
const platform::ClassRegistration<QuotaUsageDetailsViewController> quotaUsageDetailsViewControllerRegistration(
    QuotaUsageDetailsViewController::kClassName);

// An empty list counts as live, so dataPoints() returns it as it is and looks for no replacement.
template <class T>
bool allLive(const std::vector<std::shared_ptr<T>>& objects) {
    return std::all_of(objects.begin(), objects.end(), [](const auto& o) { return isLive(o); });
}

// Dead points are dropped before the sort reads the dates. A point without a date counts as 0, so
// dates 300, none, 100 come out as none, 100, 300, and points of equal date keep their order.
// Callers take the first and last points as the ends of the graph's period, which holds only for a
// sorted list.
std::vector<std::shared_ptr<DataPoint>> sortedByDate(std::vector<std::shared_ptr<DataPoint>> points) {
    points.erase(std::remove_if(points.begin(), points.end(), [](const auto& p) { return !isLive(p); }), points.end());
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a->date().value_or(0) < b->date().value_or(0); });
    return points;
}

// Takes either a list of ids or a single id. Entries that are not strings are skipped, so ["a", 7,
// "b"] gives "a" and "b", while "a" alone gives a list of one; a value of another kind gives an
// empty list.
std::vector<std::string> serviceIDsOf(const platform::Value& ids) {
    std::vector<std::string> list;
    if (ids.is_array()) {
        for (auto& id : ids)
            if (id.is_string()) list.push_back(id.get<std::string>());
    } else if (ids.is_string()) {
        list.push_back(ids.get<std::string>());
    }
    return list;
}

}  // namespace

const platform::InterfaceFileRegistration quotaUsageDetailsViewControllerInterfaceFile(
    "", QuotaUsageDetailsViewController::kClassName, buildTableScreenInterface);

// The screen has to be owned by a shared pointer, because viewDidLoad and loadGraphData take
// further shared pointers to it through self().
std::shared_ptr<QuotaUsageDetailsViewController> QuotaUsageDetailsViewController::create() {
    return std::make_shared<QuotaUsageDetailsViewController>();
}

QuotaUsageDetailsViewController::QuotaUsageDetailsViewController() {
    // Made by class name too: the interface file must be there before the view loads.
}

// The current quota and the subscription are read here, so they have to be set before the view
// loads. A missing one is passed on as an absent category, unit or msisdn.
void QuotaUsageDetailsViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    if (auto table = tableView()) {
        table->setDataSource(self<QuotaUsageDetailsViewController>());
        table->setDelegate(self<QuotaUsageDetailsViewController>());
    }
    setPages({kPage});
    setDynamicContentProviders({{kTopContentSection, createDynamicContentProviderForPage(kPage, "top")},
                                {kBottomContentSection, createDynamicContentProviderForPage(kPage, "bottom")}});
    // If the answer came at once, the reload at the end of this method would show the graph as
    // well; a later answer reloads the table by itself.
    loadGraphData();

    const auto msisdn = subscription() ? subscription()->msisdn() : std::nullopt;
    const auto category = currentQuota_ ? currentQuota_->Category : std::nullopt;
    auto aggregator = EntitiesAggregator::shared();
    localProducts_ = aggregator->loadProductsForScreen("localdatatopuplist", category, msisdn);
    roamingProducts_ = aggregator->loadProductsForScreen("roamingdatatopuplist", category, msisdn);
    // One filled list is enough for the top-up row; openTopupView relies on this when it chooses
    // between the two.
    isShowBuyData_ = !localProducts_.empty() || !roamingProducts_.empty();

    // This first collection can't be left to quotas(): empty lists pass sourceRecordsAreCurrent,
    // so it would return them without looking at the balance.
    getSourceQuotasForCategory(category, currentQuota_ ? currentQuota_->Unit : std::nullopt);
    if (auto table = tableView()) table->reloadData();
}

bool QuotaUsageDetailsViewController::configurationFlag(const char* key) const {
    return DataStorage::sharedInstance()->configurationBoolForKey(key);
}

void QuotaUsageDetailsViewController::loadGraphData() {
    // These are the conditions of shouldShowGraph apart from the points themselves, so no data is
    // requested for a graph that could not be shown.
    if (!currentQuota_ || currentQuota_->serviceIDs.empty() || !configurationFlag(kShowUsageGraphKey)) return;
    auto subscription = this->subscription();
    if (!subscription) return;
    // The screen is held until the answer has been handled, even when it has been closed meanwhile.
    auto self = this->self<QuotaUsageDetailsViewController>();
    DataStorage::sharedInstance()->loadGraphDataWithMSISDN(subscription->msisdn().value_or(""),
                                                           currentQuota_->serviceIDs, currentQuota_->Unit.value_or(""),
                                                           [self](const std::shared_ptr<GraphDataGroup>& group) {
                                                               self->takeGraphGroup(group);
                                                               // The title is made from startPoint_ and endPoint_,
                                                               // which takeGraphGroup has just set, so the order of
                                                               // these two calls matters.
                                                               self->setupScreenTitle();
                                                               if (auto table = self->tableView()) table->reloadData();
                                                           });
}

// Stores the answer's points with the name and unit of their group, by which dataPoints() finds
// the same graph again after a refresh. A dead group, or one without live points, leaves the
// earlier graph and its title dates untouched.
void QuotaUsageDetailsViewController::takeGraphGroup(const std::shared_ptr<GraphDataGroup>& group) {
    auto points = isLive(group) ? sortedByDate(group->dataPoints()) : std::vector<std::shared_ptr<DataPoint>>{};
    if (points.empty()) return;
    graphName_ = group->name();
    graphUnit_ = group->unit();
    dataPoints_ = std::move(points);
    startPoint_ = dataPoints_.front();
    endPoint_ = dataPoints_.back();
}

// Returns the held points while all of them are live. Otherwise the list is rebuilt from the
// subscription's group with the same name and unit, the last one if several match. Without a match
// the list becomes empty and shouldShowGraph drops the graph row. The start and end points change
// together with the list, so they never point outside it.
const std::vector<std::shared_ptr<DataPoint>>& QuotaUsageDetailsViewController::dataPoints() {
    if (allLive(dataPoints_)) return dataPoints_;
    // A refresh replaced the graph: take the subscription's current group of the same graph, if any.
    std::shared_ptr<GraphDataGroup> replacement;
    if (auto subscription = this->subscription(); isLive(subscription))
        for (auto& group : subscription->graphDataGroups())
            if (isLive(group) && group->name() == graphName_ && group->unit() == graphUnit_) replacement = group;
    dataPoints_ = replacement ? sortedByDate(replacement->dataPoints()) : std::vector<std::shared_ptr<DataPoint>>{};
    startPoint_ = dataPoints_.empty() ? nullptr : dataPoints_.front();
    endPoint_ = dataPoints_.empty() ? nullptr : dataPoints_.back();
    return dataPoints_;
}

// Tells whether the held quotas and cost rows still belong to the subscription's present balance.
// Being live is not enough: a refresh may have put another balance in place, so the owners are
// compared too. A cost row reaches its balance through its detail, which must be live itself. With
// no live subscription the balance is null, and records that still have one count as outdated.
bool QuotaUsageDetailsViewController::sourceRecordsAreCurrent() const {
    auto subscription = this->subscription();
    auto balance = isLive(subscription) ? subscription->balance() : nullptr;
    for (auto& quota : quotas_)
        if (!isLive(quota) || quota->RelatedBalance() != balance) return false;
    for (auto& row : balanceDetailRows_) {
        auto detail = isLive(row) ? row->relatedBalanceDetail() : nullptr;
        if (!isLive(detail) || detail->RelatedBalance() != balance) return false;
    }
    return true;
}

// Rebuilds both record lists if either holds an outdated record, then returns the quotas. The
// reference is to the member itself, which a rebuild clears and refills, so an index has to be
// checked against the size of the list after this call, as the cell and height methods do.
const std::vector<std::shared_ptr<Quota>>& QuotaUsageDetailsViewController::quotas() {
    if (!sourceRecordsAreCurrent())
        getSourceQuotasForCategory(currentQuota_ ? currentQuota_->Category : std::nullopt,
                                   currentQuota_ ? currentQuota_->Unit : std::nullopt);
    return quotas_;
}

const std::vector<std::shared_ptr<BalanceDetailRow>>& QuotaUsageDetailsViewController::balanceDetailRows() {
    // Called for its side effect: it brings the cost rows up to date along with the quotas.
    quotas();
    return balanceDetailRows_;
}

// Fills quotas_ with the balance's quotas that match both category and unit, and
// balanceDetailRows_ with the cost rows of those quotas' services. A quota of the right category
// counted in "SECOND" is left out when the unit is "BYTE". The lists are cleared first, so without
// a live balance they end up empty instead of keeping records of an earlier one.
void QuotaUsageDetailsViewController::getSourceQuotasForCategory(const std::optional<std::string>& category,
                                                                 const std::optional<std::string>& unit) {
    quotas_.clear();
    balanceDetailRows_.clear();
    auto subscription = this->subscription();
    auto balance = isLive(subscription) ? subscription->balance() : nullptr;
    if (!isLive(balance)) return;
    auto predicate =
        platform::Predicate::format("Category == %@ && Unit == %@", category.value_or(""), unit.value_or(""));
    std::vector<std::string> serviceIDs;
    for (auto& quota : balance->Quotas()) {
        if (!isLive(quota) || !predicate->evaluate(*quota)) continue;
        quotas_.push_back(quota);
        for (auto& id : serviceIDsOf(quota->serviceIDs())) serviceIDs.push_back(id);
    }
    // Quotas without service ids have no costs to look up; the extra cost section then has neither
    // rows nor a header.
    if (serviceIDs.empty()) return;
    for (auto& row : EntitiesAggregator::shared()->balanceDetailRowsInSubscription(subscription, serviceIDs))
        if (isLive(row)) balanceDetailRows_.push_back(row);
}

// Titles the screen with the period from the first to the last point of the graph. The present
// title stays when either point or its date is missing, or when the formatted period is empty.
void QuotaUsageDetailsViewController::setupScreenTitle() {
    const auto start = startPoint_ ? startPoint_->date() : std::nullopt;
    const auto end = endPoint_ ? endPoint_->date() : std::nullopt;
    if (!start || !end) return;
    const std::string title = SelfServiceFormatting::stringFromDateToDate(*start, *end);
    if (!title.empty()) setTitle(title);
}

// Decides between one and two summary rows. The quota is tested first because the next condition
// reads it, and dataPoints() may replace the held points, which is why this method is not const.
bool QuotaUsageDetailsViewController::shouldShowGraph() {
    return currentQuota_ && !currentQuota_->serviceIDs.empty() && !dataPoints().empty() &&
           configurationFlag(kShowUsageGraphKey);
}

// Lists the subscription's price and data plans that are not among its current packages. The
// packages are compared as pointers, so a product counts as current only when it is the same
// object in both lists. Of a current "PRICE_PLAN", another "DATA_PLAN" and a product of some other
// type, only the second remains.
std::vector<std::shared_ptr<Product>> QuotaUsageDetailsViewController::productsForUpgrade() {
    std::vector<std::shared_ptr<Product>> result;
    auto subscription = this->subscription();
    if (!isLive(subscription)) return result;
    auto current = EntitiesAggregator::shared()->currentPackagesForSubscription(subscription);
    auto predicate =
        platform::Predicate::format("type == %@ || type == %@", std::string("PRICE_PLAN"), std::string("DATA_PLAN"));
    for (auto& product : subscription->products()) {
        if (!isLive(product) || !predicate->evaluate(*product)) continue;
        if (std::find(current.begin(), current.end(), product) != current.end()) continue;
        result.push_back(product);
    }
    return result;
}

// The upgrade row comes first and the top-up row after it; buyCell and didSelectRowAtIndexPath
// count on this order. With both there are 2 rows, and with top-up products alone the top-up row
// moves up to row 0.
int QuotaUsageDetailsViewController::buyRowCount() {
    return (productsForUpgrade().empty() ? 0 : 1) + (isShowBuyData_ ? 1 : 0);
}

int QuotaUsageDetailsViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    switch (section) {
        // Row 0 is the summary and row 1 the graph; without a quota the section is empty.
        case kSummarySection: return currentQuota_ ? (shouldShowGraph() ? 2 : 1) : 0;
        case kExtraCostSection: return static_cast<int>(balanceDetailRows().size());
        case kSourceQuotaSection: return static_cast<int>(quotas().size());
        case kBuySection: return buyRowCount();
        default: return DynamicContentHolder::numberOfRowsInSection(table, section);
    }
}

// Each of the screen's own sections asks the table for a used cell first. The cast gives null both
// when there is none and when the cell is of another class, and a new cell is then loaded. A used
// cell still carries its former contents, so they are set again for the row at hand.
std::shared_ptr<platform::TableViewCell> QuotaUsageDetailsViewController::cellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath path) {
    if (path.section == kSummarySection && path.row == 0) {
        auto cell =
            std::dynamic_pointer_cast<QuotaSummaryCell>(table.dequeueReusableCellWithIdentifier(kSummaryIdentifier));
        if (!cell) cell = QuotaSummaryCell::cell();
        // setQuota writes the texts at once and reads the subscription for the unit, so a
        // subscription set afterwards would not change the row.
        cell->setSubscription(subscription());
        if (currentQuota_) cell->setQuota(*currentQuota_);
        return cell;
    }
    if (path.section == kSummarySection) {
        auto cell =
            std::dynamic_pointer_cast<QuotaUsageGraphCell>(table.dequeueReusableCellWithIdentifier(kGraphIdentifier));
        if (!cell) cell = QuotaUsageGraphCell::cell();
        cell->setQuota(currentQuota_);
        cell->setColor(SelfServiceColors::colorWithCategory(currentQuota_ ? currentQuota_->Category : std::nullopt));
        cell->setDataPoints(dataPoints());
        return cell;
    }
    if (path.section == kExtraCostSection) {
        auto cell = std::dynamic_pointer_cast<PackageCell>(table.dequeueReusableCellWithIdentifier(kPackageIdentifier));
        if (!cell) cell = PackageCell::cell();
        const auto& rows = balanceDetailRows();
        // An index past the end gives empty texts instead of reading outside the list, which
        // balanceDetailRows() may just have rebuilt with fewer rows.
        auto row = path.row >= 0 && static_cast<size_t>(path.row) < rows.size() ? rows[path.row] : nullptr;
        const std::string title = row ? row->rowDescription().value_or("") : "";
        const std::string amount = row ? row->amount().value_or("") : "";
        // The rows share their identifier with the buy rows below: whatever a buy row set is undone here.
        cell->configDetailCell(PackageCell::detailCellHeightFor(title, amount), amount);
        cell->setBackgroundColor(std::nullopt);
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        if (auto arrow = cell->rightArrowView()) arrow->setHidden(true);
        if (auto l = cell->titleLabel()) l->setText(title);
        if (auto l = cell->amountLabel()) l->setText(amount);
        return cell;
    }
    if (path.section == kSourceQuotaSection) {
        auto cell =
            std::dynamic_pointer_cast<QuotaDetailsCell>(table.dequeueReusableCellWithIdentifier(kDetailsIdentifier));
        if (!cell) cell = QuotaDetailsCell::cell();
        const auto& list = quotas();
        cell->setSubscription(subscription());
        if (path.row >= 0 && static_cast<size_t>(path.row) < list.size()) cell->setQuota(list[path.row]);
        return cell;
    }
    if (path.section == kBuySection) return buyCell(table, path.row);
    return DynamicContentHolder::cellForRowAtIndexPath(table, path);
}

// Makes the upgrade row or the top-up row. Colours, selection style and text places are set on
// every use, because the cell may come from the extra cost section, which shares the identifier.
std::shared_ptr<platform::TableViewCell> QuotaUsageDetailsViewController::buyCell(platform::TableView& table, int row) {
    auto cell = std::dynamic_pointer_cast<PackageCell>(table.dequeueReusableCellWithIdentifier(kPackageIdentifier));
    if (!cell) cell = PackageCell::simpleCell();
    cell->setBackgroundColor(SelfServiceColors::selfServiceGreyCellColor());
    cell->configureSimpleCell();
    cell->placeTextsInRowOfHeight(kBuyRowHeight);  // the row may have been a cost row before
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
    cell->setBoldTitle();
    if (auto l = cell->titleLabel()) l->setTextColor(SelfServiceColors::selfServicePurpleColor());
    // Row 0 is the upgrade row only while there is something to upgrade to. Without upgrades, row
    // 0 reads "BUY_DATA"; with them, that text belongs to row 1.
    const bool upgrade = row == 0 && !productsForUpgrade().empty();
    if (auto l = cell->titleLabel())
        l->setText(platform::localizedString(upgrade ? "UPGRADE PACKAGES" : "BUY_DATA", ""));
    // A cell used before as a cost row would otherwise still show its amount.
    if (auto l = cell->amountLabel()) l->setText("");
    return cell;
}

// The heights have to follow the same records and rules as cellForRowAtIndexPath, or texts would
// be cut off or leave gaps.
double QuotaUsageDetailsViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath path) {
    switch (path.section) {
        case kSummarySection:
            // QuotaSummaryCell places its expiry block with this same function, measured from the
            // bottom. A "QUOTA" allowance with a limit, nothing left and a near expiry gets 140 -
            // 32 = 108, with the divider at 108 - 44 = 64 and the expiry line at 108 - 34 = 74.
            if (path.row == 0) return currentQuota_ ? QuotaSummaryCell::summaryCellHeightForQuota(*currentQuota_) : 0;
            return QuotaUsageGraphCell::graphCellHeight();
        case kExtraCostSection: {
            const auto& rows = balanceDetailRows();
            if (path.row < 0 || static_cast<size_t>(path.row) >= rows.size() || !rows[path.row])
                return PackageCell::detailCellHeight();
            // Measured from the same title and amount that the cell is configured with, so a long
            // description gets the height its cell was laid out for.
            return PackageCell::detailCellHeightFor(rows[path.row]->rowDescription().value_or(""),
                                                    rows[path.row]->amount().value_or(""));
        }
        case kSourceQuotaSection: {
            const auto& list = quotas();
            if (path.row < 0 || static_cast<size_t>(path.row) >= list.size()) return 0;
            return QuotaDetailsCell::cellHeightForQuota(*list[path.row]);
        }
        case kBuySection: return kBuyRowHeight;
        default: return kContentRowHeight;
    }
}

// A header has a height here exactly when viewForHeaderInSection returns a view: both test the
// same flag and the same list, and a change to one needs the same change in the other.
double QuotaUsageDetailsViewController::heightForHeaderInSection(platform::TableView&, int section) {
    if (section == kSummarySection)
        return configurationFlag(kShowTimestampKey) ? LastUpdatedHeaderView::viewHeight() : 0;
    if (section == kExtraCostSection) return balanceDetailRows().empty() ? 0 : kExtraCostHeaderHeight;
    return 0;
}

std::shared_ptr<platform::View> QuotaUsageDetailsViewController::viewForHeaderInSection(platform::TableView& table,
                                                                                        int section) {
    if (section == kSummarySection) {
        if (!configurationFlag(kShowTimestampKey)) return nullptr;
        auto header = LastUpdatedHeaderView::create();
        // The strip stays at the top while the rows scroll up under it: it hides them, in the table's colour.
        const auto behind = table.backgroundColor();
        // A missing or partly transparent table colour would let the rows show through, so white
        // takes its place: alpha 1 keeps the table's colour, alpha 0.5 does not.
        header->setBackgroundColor(behind && behind->alpha >= 1 ? *behind : platform::Color::whiteColor());
        auto subscription = this->subscription();
        auto balance = isLive(subscription) ? subscription->balance() : nullptr;
        // Without a live balance or an update time the strip is still returned, as its height is
        // already reserved; only its text is not set here.
        if (isLive(balance) && balance->lastUpdated())
            header->setLastUpdatedString(
                SelfServiceFormatting::selfServiceFormattedForLastUpdatedFromDate(*balance->lastUpdated()));
        return header;
    }
    if (section == kExtraCostSection) {
        if (balanceDetailRows().empty()) return nullptr;
        return HeaderView::headerViewForText(platform::localizedString("EXTRA_COSTS", ""));
    }
    return nullptr;
}

void QuotaUsageDetailsViewController::didSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath path) {
    // Keeps the screen alive until the method ends, even if pushing another screen releases it
    // elsewhere.
    auto hold = self<QuotaUsageDetailsViewController>();
    if (path.section == kBuySection) {
        auto upgrades = productsForUpgrade();
        // The same test as in buyCell, so that the row's text and its action agree. Row 0 without
        // upgrades and row 1 both go on to the top-ups.
        if (path.row == 0 && !upgrades.empty()) {
            pushScreen("UpgradePackagesViewController", [&](ScreenInputs& inputs) {
                inputs.setProducts(upgrades);
                inputs.setSubscription(subscription());
            });
        } else {
            openTopupView();
        }
    }
    table.deselectRowAtIndexPath(path, false);
}

// With products in both lists the user chooses the type first; with one list filled, its products
// open directly. The top-up row exists only when at least one list is filled, so an empty local
// list means that the roaming products are the ones to show.
void QuotaUsageDetailsViewController::openTopupView() {
    if (!localProducts_.empty() && !roamingProducts_.empty()) {
        pushScreen("TopUpTypesViewController", [&](ScreenInputs& inputs) {
            inputs.setSubscription(subscription());
            inputs.setLocalProducts(localProducts_);
            inputs.setRoamingProducts(roamingProducts_);
        });
        return;
    }
    const bool local = !localProducts_.empty();
    pushScreen("TopUpsViewController", [&](ScreenInputs& inputs) {
        inputs.setSubscription(subscription());
        inputs.setIsLocalData(local);
        inputs.setSectionsData(local ? localProducts_ : roamingProducts_);
        inputs.setScreenTitle(platform::localizedString(local ? "BUY_MOBILE_DATA" : "BUY_ROAMING_DATA", ""));
    });
}

// Makes a screen by its class name, hands it its inputs and pushes it; a name that gives no screen
// does nothing. configure runs before this method returns, so the callers' lambdas may capture
// their local variables by reference.
void QuotaUsageDetailsViewController::pushScreen(const std::string& className,
                                                 const std::function<void(ScreenInputs&)>& configure) {
    auto screen = ScreenInputs::screenNamed(className);
    if (!screen) return;
    // The inputs are handed over before the push, so they are in place when the screen appears. A
    // screen that does not offer ScreenInputs is given the subscription alone.
    if (auto inputs = ScreenInputs::inputsOf(screen)) configure(*inputs);
    else
        ScreenInputs::giveSubscription(screen, subscription());
    auto controller = std::dynamic_pointer_cast<platform::ViewController>(screen);
    auto navigation = navigationController();
    // Nothing is pushed when the object is not a view controller or this screen is in no
    // navigation controller.
    if (controller && navigation) navigation->pushViewController(controller, true);
}
