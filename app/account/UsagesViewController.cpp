/*
 * Shows the current bill as a table: top content, a summary section ending in the total, one
 * section per detail, and bottom content. Setting the subscription derives the invoice facts; each
 * appearance then sorts the details, sums them and reloads the table, whose callbacks read that
 * shared state. Sorting, summing and the facts come from static helpers of
 * UsageDetailsViewController, so a change there affects both screens. Tapping a summary row
 * creates that other screen, hands it the same subscription and pushes it.
 */
#include "app/account/UsagesViewController.h"

#include "app/account/UsageDetailsViewController.h"
#include "app/overview/PackageCell.h"
#include "app/screenbase/HeaderView.h"
#include "app/screenbase/Replacement.h"
#include "data/BalanceDetail.h"
#include "data/BalanceDetailRow.h"
#include "data/DataLayerHost.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

using platform::Rect;

namespace {

// Loaded by the screen for its view, the file lays out the table; loaded without an owner, it answers the
// screen object it names.
void buildUsagesViewController(platform::InterfaceBuilder& file) {
    // When the screen loads its own view it is the owner and must skip this branch; otherwise the
    // file would answer another screen object and lay out no table.
    if (!file.ownerAs<UsagesViewController>()) {
        file.addTopLevel(file.make<UsagesViewController>());
        return;
    }
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 504));
    table->setAccessibilityIdentifier("usagesTable");
    root->addSubview(table);
    file.connect("view", root);
    file.connect("tableView", table);
    file.addTopLevel(root);
}

}  // namespace

const platform::InterfaceFileRegistration usagesViewControllerInterfaceFile("", UsagesViewController::kNibName,
                                                                            buildUsagesViewController);
// Registered with its own factory, so making the class by name goes through the interface file and
// not straight to the constructor.
const platform::ClassRegistration<UsagesViewController> usagesViewControllerRegistration(
    UsagesViewController::kClassName, [] { return UsagesViewController::fromInterfaceFile(); });

std::shared_ptr<UsagesViewController> UsagesViewController::fromInterfaceFile() {
    return platform::InterfaceFile::loadFirst<UsagesViewController>(kNibName);
}

UsagesViewController::UsagesViewController() {
    // The table from the file passes through Replacement first, and the screen keeps what that
    // returns. Later code therefore asks tableView() and does not rely on the table built above.
    outlet("tableView", [this](const std::shared_ptr<platform::Object>& o) {
        setTableView(
            Replacement::checkAndReplaceTableViewWithCorrectStyle(std::dynamic_pointer_cast<platform::TableView>(o)));
    });
}

void UsagesViewController::setSubscription(std::shared_ptr<Subscription> subscription) {
    DynamicContentHolder::setSubscription(std::move(subscription));
    // Read back through the accessor, as the parameter was moved into the base class on the line
    // before.
    auto facts = UsageDetailsViewController::balanceFacts(this->subscription());
    nextInvoceDate_ = facts.nextInvoceDate;
    daysLeft_ = facts.daysLeft;
    shouldShowDetails_ = facts.shouldShowDetails;
}

// Connects the table but loads no details. Until viewWillAppear() runs, the array is empty and the
// table has three sections: top content, a lone total row and bottom content.
void UsagesViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    if (auto table = tableView()) {
        table->setDataSource(self<UsagesViewController>());
        table->setDelegate(self<UsagesViewController>());
    }
    setTitle(platform::localizedString("CURRENT BILL", ""));
}

// Runs on each appearance, so coming back from a pushed screen records the event again and
// rebuilds the lists.
void UsagesViewController::viewWillAppear(bool animated) {
    DynamicContentHolder::viewWillAppear(animated);
    DataLayerHost::current()->addStatisticEvent(kAnalyticsEvent, platform::Value());
    loadUsages();
}

void UsagesViewController::loadUsages() {
    // Has to precede the sum and the providers: with three details ammountOfSections() is 5, the
    // section the bottom content is registered for.
    usagesArray_ = UsageDetailsViewController::sortedDetails(subscription());
    usageSum_ = UsageDetailsViewController::sumOfDetails(usagesArray_);
    setPages({kPage});
    setDynamicContentProviders({{0, createDynamicContentProviderForPage(kPage, "top")},
                                {ammountOfSections(), createDynamicContentProviderForPage(kPage, "bottom")}});
    if (auto table = tableView()) table->reloadData();
}

// One account with exactly the role "OWNER" is enough. Null accounts and accounts without a role
// do not count, and without a subscription the answer is false.
bool UsagesViewController::subscriptionHasOwner() const {
    auto s = subscription();
    if (!s) return false;
    for (auto& user : s->userAccounts())
        if (user && user->role().value_or("") == kOwnerRole) return true;
    return false;
}

int UsagesViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    // The extra row is the total. With three details, rows 0 to 2 are summaries and row 3 is the
    // total; with none, row 0 is the total.
    if (section == kSummarySection) return static_cast<int>(usagesArray_.size()) + 1;
    if (isDetailSection(section))
        return static_cast<int>(usagesArray_[section - kFirstDetailSection]->balanceDetailRows().size());
    return DynamicContentHolder::numberOfRowsInSection(table, section);
}

std::shared_ptr<platform::TableViewCell> UsagesViewController::summaryCell(platform::TableView& table, int row) {
    auto cell = std::dynamic_pointer_cast<PackageCell>(table.dequeueReusableCellWithIdentifier(kRowIdentifier));
    if (!cell) cell = PackageCell::cell();
    cell->configureForUsages();
    // Amounts of the account are shown to its owners only; other users see an empty row.
    const bool owner = subscriptionHasOwner();
    // Not range-checked here: callers must have tested the row with isSummaryRow(), as
    // cellForRowAtIndexPath() does.
    const auto& detail = usagesArray_[row];
    if (auto l = cell->titleLabel()) l->setText(owner ? detail->Description().value_or("") : "");
    // The detail's own amount text is formatted directly, whereas the total is a computed number
    // and goes through money().
    if (auto l = cell->amountLabel())
        l->setText(owner ? SelfServiceFormatting::stringToCurrencyString(detail->Amount().value_or(""), false) : "");
    return cell;
}

std::shared_ptr<platform::TableViewCell> UsagesViewController::totalCell(platform::TableView& table) {
    std::shared_ptr<PackageCell> cell;
    // This flag also selects the row height in heightForRowAtIndexPath(), so cell and height have
    // to change together.
    if (shouldShowDetails_) {
        cell = PackageCell::cellWithDetails();
        if (auto l = cell->nextInvoiceValueLabel()) l->setText(nextInvoceDate_.value_or(""));
        if (auto l = cell->daysLeftValueLabel()) l->setText(std::to_string(daysLeft_) + " days");
    } else {
        cell = std::dynamic_pointer_cast<PackageCell>(table.dequeueReusableCellWithIdentifier(kRowIdentifier));
        if (!cell) cell = PackageCell::cell();
        cell->configureForUsagesSum();
    }
    if (auto l = cell->titleLabel()) l->setText(platform::localizedString("TOTAL", ""));
    if (auto l = cell->amountLabel()) l->setText(UsageDetailsViewController::money(usageSum_));
    return cell;
}

std::shared_ptr<platform::TableViewCell> UsagesViewController::cellForRowAtIndexPath(platform::TableView& table,
                                                                                     platform::IndexPath path) {
    // Whatever is not a summary row in this section is drawn as the total.
    if (path.section == kSummarySection) return isSummaryRow(path) ? summaryCell(table, path.row) : totalCell(table);
    if (!isDetailSection(path.section)) return DynamicContentHolder::cellForRowAtIndexPath(table, path);
    auto cell = std::dynamic_pointer_cast<PackageCell>(table.dequeueReusableCellWithIdentifier(kRowIdentifier));
    if (!cell) cell = PackageCell::cell();
    const auto rows = usagesArray_[path.section - kFirstDetailSection]->balanceDetailRows();
    // An invalid index or a null entry yields empty texts; heightForRowAtIndexPath() answers the
    // default detail height for the same cases.
    std::shared_ptr<BalanceDetailRow> row =
        path.row >= 0 && static_cast<size_t>(path.row) < rows.size() ? rows[path.row] : nullptr;
    const std::string title = row ? row->rowDescription().value_or("") : "";
    // This screen shows the cost row's amount as the back end wrote it.
    const std::string amount = row ? row->amount().value_or("") : "";
    cell->configDetailCell(PackageCell::detailCellHeightFor(title, amount), amount);  // the texts centred in the row
    if (auto l = cell->titleLabel()) l->setText(title);
    if (auto l = cell->amountLabel()) l->setText(amount);
    return cell;
}

double UsagesViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath path) {
    if (path.section == kSummarySection) {
        if (isSummaryRow(path)) return kSummaryRowHeight;
        return shouldShowDetails_ ? kTotalRowWithDetailsHeight : kTotalRowHeight;
    }
    if (isDetailSection(path.section)) {
        const auto rows = usagesArray_[path.section - kFirstDetailSection]->balanceDetailRows();
        if (path.row < 0 || static_cast<size_t>(path.row) >= rows.size() || !rows[path.row])
            return PackageCell::detailCellHeight();
        // Measured with the unformatted amount, the same text the cell shows. Formatting it in
        // only one of the two places would make height and content disagree.
        return PackageCell::detailCellHeightFor(rows[path.row]->rowDescription().value_or(""),
                                                rows[path.row]->amount().value_or(""));
    }
    return kContentRowHeight;
}

void UsagesViewController::didSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath path) {
    // The total row, cost rows and content rows are all left to the base class.
    if (!isSummaryRow(path)) {
        DynamicContentHolder::didSelectRowAtIndexPath(table, path);
        return;
    }
    // Holds a strong reference so that this screen lives until the method ends, whatever the push
    // sets off.
    auto keep = self<UsagesViewController>();
    auto navigation = navigationController();
    if (!navigation) return;
    auto details = UsageDetailsViewController::create();
    // Must come before the push: the details screen reads its subscription once, when its view
    // loads.
    details->setSubscription(subscription());
    navigation->pushViewController(details, true);
}

double UsagesViewController::heightForHeaderInSection(platform::TableView& table, int section) {
    if (section == kSummarySection) return 0;
    if (isDetailSection(section)) return kDetailHeaderHeight;
    // Empty content sections get neither header height nor header view; the row count decides both
    // here and in viewForHeaderInSection().
    return numberOfRowsInSection(table, section) > 0 ? DynamicContentHolder::heightForHeaderInSection(table, section)
                                                     : 0;
}

std::shared_ptr<platform::View> UsagesViewController::viewForHeaderInSection(platform::TableView& table, int section) {
    if (section == kSummarySection) return nullptr;
    if (isDetailSection(section))
        return HeaderView::headerViewForText(usagesArray_[section - kFirstDetailSection]->Description());
    if (numberOfRowsInSection(table, section) == 0) return nullptr;
    return DynamicContentHolder::viewForHeaderInSection(table, section);
}

double UsagesViewController::heightForFooterInSection(platform::TableView&, int section) {
    // Only detail sections have a footer, an empty strip that separates them.
    return isDetailSection(section) ? kDetailFooterHeight : 0;
}

std::shared_ptr<platform::View> UsagesViewController::viewForFooterInSection(platform::TableView&, int section) {
    if (isDetailSection(section)) return HeaderView::headerViewForText(std::string());
    return nullptr;
}
