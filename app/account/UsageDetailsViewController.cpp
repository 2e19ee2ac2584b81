/*
 * Shows one subscription's balance as a table whose sections are addressed by index: top content,
 * the total, one section per detail, bottom content. The next invoice facts are worked out when
 * the subscription is set, while the sorted details and their sum are filled in once, when the
 * view loads. The table callbacks then read that state, so the subscription has to be in place
 * before loading. Sections that are neither total nor detail go to the base class. The static
 * helpers keep no state, and the current bill screen calls them too.
 */
#include "app/account/UsageDetailsViewController.h"

#include <algorithm>

#include "app/account/BalanceFooterView.h"
#include "app/overview/LastUpdatedHeaderView.h"
#include "app/overview/PackageCell.h"
#include "app/screenbase/HeaderView.h"
#include "data/AppData.h"
#include "data/Balance.h"
#include "data/BalanceDetail.h"
#include "data/BalanceDetailRow.h"
#include "data/Configuration.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

void buildUsageDetailsViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 504));
    table->setAccessibilityIdentifier("usageDetailsTable");
    root->addSubview(table);
    // The connection names are the link between this layout and the screen, which reaches the
    // table through its "tableView" outlet.
    file.connect("view", root);
    file.connect("tableView", table);
    file.addTopLevel(root);
}

}  // namespace

const platform::InterfaceFileRegistration usageDetailsViewControllerInterfaceFile("",
                                                                                  UsageDetailsViewController::kNibName,
                                                                                  buildUsageDetailsViewController);
const platform::ClassRegistration<UsageDetailsViewController> usageDetailsViewControllerRegistration(
    UsageDetailsViewController::kClassName);

std::shared_ptr<UsageDetailsViewController> UsageDetailsViewController::create() {
    return std::make_shared<UsageDetailsViewController>();
}

UsageDetailsViewController::UsageDetailsViewController() = default;

// Rounds to two decimals before the currency formatting, so 12.5 enters it as "12.50".
std::string UsageDetailsViewController::money(double amount) {
    return SelfServiceFormatting::stringToCurrencyString(platform::text::formatFixed(amount, 2), false);
}

UsageDetailsViewController::BalanceFacts UsageDetailsViewController::balanceFacts(
    const std::shared_ptr<Subscription>& subscription) {
    BalanceFacts facts;
    auto balance = subscription ? subscription->balance() : nullptr;
    // Without a subscription or balance the defaults stand: no date, 0 days, details hidden.
    if (!balance) return facts;
    if (auto date = SelfServiceFormatting::dateFromSelfServiceString(balance->NextInvoiceDate())) {
        facts.nextInvoceDate = SelfServiceFormatting::selfServiceFormattedStringFromDate(*date);
        facts.daysLeft = SelfServiceFormatting::daysToNextInvoice(*date);
    }
    // Read outside the date check, so a balance with an unreadable date can still ask for the
    // details; the total row then shows an empty date and 0 days.
    facts.shouldShowDetails = balance->showBillingPeriodDetails().value_or(false);
    return facts;
}

std::vector<std::shared_ptr<BalanceDetail>> UsageDetailsViewController::sortedDetails(
    const std::shared_ptr<Subscription>& subscription) {
    std::vector<std::shared_ptr<BalanceDetail>> details;
    auto balance = subscription ? subscription->balance() : nullptr;
    // Null entries are dropped here, which is why the rest of the class dereferences the elements
    // of usagesArray_ without a check.
    if (balance)
        for (auto& detail : balance->BalanceDetails())
            if (detail) details.push_back(detail);
    // The data layer may leave the order unset: such details keep their stored order, after the numbered ones.
    std::stable_sort(details.begin(), details.end(), [](const auto& a, const auto& b) {
        // Order numbers 3, none, 1, none come out as 1, 3, none, none. Two details without a
        // number compare as equal both ways, and the stable sort then keeps their stored order.
        const auto x = a->orderNumber(), y = b->orderNumber();
        if (x && y) return *x < *y;
        return x.has_value() && !y.has_value();
    });
    return details;
}

// Amounts are read and added in double precision: in single precision a bill of six figures is a cent or more off
// (99999.99 + 23456.78 - ... would show its total a cent short, and 199999.99 itself reads 199999.98).
double UsageDetailsViewController::sumOfDetails(const std::vector<std::shared_ptr<BalanceDetail>>& details) {
    double sum = 0;
    // A detail without an amount is read as empty text and adds nothing to the sum.
    for (auto& detail : details) sum += platform::text::doubleValue(detail->Amount().value_or(""));
    return sum;
}

void UsageDetailsViewController::setSubscription(std::shared_ptr<Subscription> subscription) {
    DynamicContentHolder::setSubscription(std::move(subscription));
    // The parameter has been moved from by now, so the facts are taken from the subscription the
    // base class holds. The details and the sum are not touched here; they change only in
    // loadUsages().
    auto facts = balanceFacts(this->subscription());
    nextInvoceDate_ = facts.nextInvoceDate;
    daysLeft_ = facts.daysLeft;
    shouldShowDetails_ = facts.shouldShowDetails;
}

void UsageDetailsViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    if (auto table = tableView()) {
        table->setDataSource(self<UsageDetailsViewController>());
        table->setDelegate(self<UsageDetailsViewController>());
    }
    DataLayerHost::current()->addStatisticEvent(kAnalyticsEvent, platform::Value());
    setTitle(platform::localizedString("BALANCE_DETAILS", ""));
    loadUsages();
}

void UsageDetailsViewController::loadUsages() {
    // The array must be filled first: the sum is taken from it, and ammountOfSections() below
    // depends on its size.
    usagesArray_ = sortedDetails(subscription());
    usageSum_ = sumOfDetails(usagesArray_);

    setPages({kPage});
    // Providers are keyed by section index. With three details the total is section 1, the details
    // are 2 to 4 and the bottom content is 5.
    setDynamicContentProviders({{0, createDynamicContentProviderForPage(kPage, "top")},
                                {ammountOfSections(), createDynamicContentProviderForPage(kPage, "bottom")}});
    // Reloading comes last, so that the table asks for its sections only when array, sum and
    // providers agree.
    if (auto table = tableView()) table->reloadData();
}

// False whenever the cached data, its configuration or the key is absent. Height and view of the
// total's header both ask this method, so they stay in step.
bool UsageDetailsViewController::showsTimestamp() const {
    auto cached = DataStorage::sharedInstance()->cachedData();
    auto configuration = cached ? cached->configuration() : nullptr;
    if (!configuration) return false;
    return platform::values::boolean(configuration->configurations(), kShowTimestampKey).value_or(false);
}

int UsageDetailsViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    if (section == kTotalSection) return 1;
    // The range check guards the array access: with three details, section 4 is usagesArray_[2]
    // and section 5 already belongs to the base class.
    if (isDetailSection(section))
        return static_cast<int>(usagesArray_[section - kFirstDetailSection]->balanceDetailRows().size());
    return DynamicContentHolder::numberOfRowsInSection(table, section);
}

std::shared_ptr<platform::TableViewCell> UsageDetailsViewController::totalCell(platform::TableView& table) {
    std::shared_ptr<PackageCell> cell;
    // The variant with invoice date and days left is made anew on each call; only the plain
    // variant is taken from the table's reuse queue.
    if (shouldShowDetails_) {
        cell = PackageCell::cellWithDetails();
        if (auto l = cell->nextInvoiceValueLabel()) l->setText(nextInvoceDate_.value_or(""));
        if (auto l = cell->daysLeftValueLabel())
            l->setText(std::to_string(daysLeft_) + " " + platform::localizedString("DAYS", ""));
    } else {
        // Cost rows use the same reuse identifier, so the cell is configured on every pass and not
        // just when it is made.
        cell = std::dynamic_pointer_cast<PackageCell>(table.dequeueReusableCellWithIdentifier(kRowIdentifier));
        if (!cell) cell = PackageCell::cell();
        cell->configureForUsagesSum();
    }
    if (auto l = cell->titleLabel()) l->setText(platform::localizedString("TOTAL", ""));
    if (auto l = cell->amountLabel()) l->setText(money(usageSum_));
    return cell;
}

std::shared_ptr<platform::TableViewCell> UsageDetailsViewController::cellForRowAtIndexPath(platform::TableView& table,
                                                                                           platform::IndexPath path) {
    if (path.section == kTotalSection) return totalCell(table);
    if (!isDetailSection(path.section)) return DynamicContentHolder::cellForRowAtIndexPath(table, path);
    auto cell = std::dynamic_pointer_cast<PackageCell>(table.dequeueReusableCellWithIdentifier(kRowIdentifier));
    if (!cell) cell = PackageCell::cell();
    const auto rows = usagesArray_[path.section - kFirstDetailSection]->balanceDetailRows();
    // A row index out of range or a null entry leads to a cell with empty texts instead of an
    // invalid access.
    std::shared_ptr<BalanceDetailRow> row =
        path.row >= 0 && static_cast<size_t>(path.row) < rows.size() ? rows[path.row] : nullptr;
    const std::string title = row ? row->rowDescription().value_or("") : "";
    const std::string amount = row ? money(platform::text::doubleValue(row->amount().value_or(""))) : "";
    // The height passed here comes from the same texts as in heightForRowAtIndexPath(). If the two
    // differed, the labels would be placed for another height than the row has.
    cell->configDetailCell(PackageCell::detailCellHeightFor(title, amount), amount);  // the texts centred in the row
    if (auto l = cell->titleLabel()) l->setText(title);
    if (auto l = cell->amountLabel()) l->setText(amount);
    return cell;
}

double UsageDetailsViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath path) {
    // Has to follow the same flag as totalCell(): 98 for the cell with invoice details, 49 for the
    // plain one.
    if (path.section == kTotalSection) return shouldShowDetails_ ? kTotalRowWithDetailsHeight : kTotalRowHeight;
    if (isDetailSection(path.section)) {
        const auto rows = usagesArray_[path.section - kFirstDetailSection]->balanceDetailRows();
        if (path.row < 0 || static_cast<size_t>(path.row) >= rows.size() || !rows[path.row])
            return PackageCell::detailCellHeight();
        // Measured with the amount formatted as money, because that is the text the cell shows.
        return PackageCell::detailCellHeightFor(rows[path.row]->rowDescription().value_or(""),
                                                money(platform::text::doubleValue(
                                                    rows[path.row]->amount().value_or(""))));
    }
    return kContentRowHeight;
}

double UsageDetailsViewController::heightForHeaderInSection(platform::TableView& table, int section) {
    if (section == kTotalSection) return showsTimestamp() ? LastUpdatedHeaderView::viewHeight() : 0;
    if (isDetailSection(section)) return kDetailHeaderHeight;
    // A content section without rows gets no header height, matching the null view that
    // viewForHeaderInSection() returns for it.
    return numberOfRowsInSection(table, section) > 0 ? DynamicContentHolder::heightForHeaderInSection(table, section)
                                                     : 0;
}

std::shared_ptr<platform::View> UsageDetailsViewController::viewForHeaderInSection(platform::TableView& table,
                                                                                   int section) {
    if (section == kTotalSection) {
        if (!showsTimestamp()) return nullptr;
        auto header = LastUpdatedHeaderView::create();
        // The strip stays at the top while the rows scroll up under it: it hides them, in the table's colour.
        const auto behind = table.backgroundColor();
        // Only a fully opaque table colour is taken over. With none set, or with an alpha of 0.5
        // for instance, white is used, since rows would show through otherwise.
        header->setBackgroundColor(behind && behind->alpha >= 1 ? *behind : platform::Color::whiteColor());
        auto balance = subscription() ? subscription()->balance() : nullptr;
        // Without an update time the header is still returned, only with no text set, because its
        // height is already reserved.
        if (balance && balance->lastUpdated())
            header->setLastUpdatedString(
                SelfServiceFormatting::selfServiceFormattedForLastUpdatedFromDate(*balance->lastUpdated()));
        return header;
    }
    if (isDetailSection(section))
        return HeaderView::headerViewForText(usagesArray_[section - kFirstDetailSection]->Description());
    if (numberOfRowsInSection(table, section) == 0) return nullptr;
    return DynamicContentHolder::viewForHeaderInSection(table, section);
}

double UsageDetailsViewController::heightForFooterInSection(platform::TableView&, int section) {
    // Height and footer view are both derived from the current subscription, so they have to be
    // changed together.
    if (section == kTotalSection) return BalanceFooterView::viewHeightForSubscription(subscription());
    if (isDetailSection(section)) return kDetailFooterHeight;
    return 0;
}

std::shared_ptr<platform::View> UsageDetailsViewController::viewForFooterInSection(platform::TableView&, int section) {
    if (section == kTotalSection) {
        auto footer = BalanceFooterView::view();
        if (footer) footer->setSubscription(subscription());
        return footer;
    }
    // A header view with empty text fills the gap of kDetailFooterHeight below each detail
    // section.
    if (isDetailSection(section)) return HeaderView::headerViewForText(std::string());
    return nullptr;
}
