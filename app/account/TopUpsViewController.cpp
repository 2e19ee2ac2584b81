/*
 * Lists the top-up products of one page in a table of four sections and lets one product row be
 * open at a time. viewDidLoad picks the page, loads its products and sets the content providers,
 * so the subscription and the local or roaming choice have to be set before the view loads. Row
 * counts and cells for sections 1 and 2 are made here, those of the content sections by
 * DynamicContentHolder. selectedIndex_ ties taps to what is drawn: didSelectRowAtIndexPath changes
 * it, and the cells and row heights are derived from it.
 */
#include "app/account/TopUpsViewController.h"

#include "app/account/SelectServiceCell.h"
#include "app/look/SelfServiceColors.h"
#include "app/overview/PackageCell.h"
#include "app/screenbase/Replacement.h"
#include "app/screenbase/TableScreenInterface.h"
#include "data/EntitiesAggregator.h"
#include "data/Product.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/InterfaceFile.h"

namespace {

// The overview opens this screen by class name.
const platform::ClassRegistration<TopUpsViewController> topUpsViewControllerRegistration(
    TopUpsViewController::kNibName);

}  // namespace

const platform::InterfaceFileRegistration topUpsViewControllerInterfaceFile("", TopUpsViewController::kNibName,
                                                                            buildTableScreenInterface);

std::shared_ptr<TopUpsViewController> TopUpsViewController::create() {
    return std::make_shared<TopUpsViewController>();
}

TopUpsViewController::TopUpsViewController() {
    // The outlet is a function rather than a plain member because the loaded table may be
    // exchanged for one of the right style, and the screen has to keep the table that comes out of
    // that check.
    outlet("tableView", [this](const std::shared_ptr<platform::Object>& o) {
        setTableView(
            Replacement::checkAndReplaceTableViewWithCorrectStyle(std::dynamic_pointer_cast<platform::TableView>(o)));
    });
}

std::string TopUpsViewController::currentPackagesText() const {
    // The stored brand is an optional, so a missing entry compares unequal to "Dalmor" and the
    // quotas are shown.
    const bool dalmor = platform::UserDefaults::standard()->stringForKey(SelfServiceFormatting::kBrandNameKey) ==
                        std::optional<std::string>("Dalmor");
    return SelfServiceFormatting::allCurrentPackagesStringForSubscription(subscription(), true, !dalmor);
}

void TopUpsViewController::viewDidLoad() {
    const std::string contentPage = page();
    const auto msisdn = subscription() ? subscription()->msisdn() : std::nullopt;
    // Without a subscription the number is nullopt and the products are loaded without one.
    sectionsData_ = EntitiesAggregator::shared()->loadProductsForScreen(contentPage, std::nullopt, msisdn);
    setPages({contentPage});
    // The provider keys are the table's section numbers, 0 and 3, which is why the table methods
    // can hand a section to the base class unchanged. Moving a content section means changing its
    // key here too.
    setDynamicContentProviders({{0, createDynamicContentProviderForPage(contentPage, "top")},
                                {3, createDynamicContentProviderForPage(contentPage, "bottom")}});
    DynamicContentHolder::viewDidLoad();
    if (auto table = tableView()) {
        table->setDataSource(self<TopUpsViewController>());
        table->setDelegate(self<TopUpsViewController>());
    }
    setTitle(screenTitle_);  // no title: the base screen shows its title image
    selectedIndex_ = -1;
}

int TopUpsViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    if (section == 1) return 1;
    if (section == kProductSection) return static_cast<int>(sectionsData_.size());
    return DynamicContentHolder::numberOfRowsInSection(table, section);
}

std::shared_ptr<platform::TableViewCell> TopUpsViewController::cellForRowAtIndexPath(platform::TableView& table,
                                                                                     platform::IndexPath indexPath) {
    if (indexPath.section == 1) {
        auto cell =
            std::dynamic_pointer_cast<PackageCell>(table.dequeueReusableCellWithIdentifier(kPackageRowIdentifier));
        if (!cell) {
            cell = PackageCell::cell();
            cell->titleLabel()->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
        }
        const std::string text = currentPackagesText();
        cell->titleLabel()->setText(text);
        cell->configPackageCellForHeaderWithString(text);
        return cell;
    }
    if (indexPath.section == kProductSection) {
        auto cell = std::dynamic_pointer_cast<SelectServiceCell>(
            table.dequeueReusableCellWithIdentifier(SelectServiceCell::kReuseIdentifier));
        if (!cell) {
            cell = SelectServiceCell::cell();
            cell->setSubscription(subscription());
        }
        // A reused cell may come from another row, so the product and the open state are set again
        // on both new and reused cells.
        cell->setNavigationController(navigationController());
        if (indexPath.row >= 0 && indexPath.row < static_cast<int>(sectionsData_.size()))
            cell->setProduct(sectionsData_[indexPath.row]);
        // With nothing open selectedIndex_ is -1, which matches no row.
        cell->setServiceSelected(indexPath.row == selectedIndex_);
        return cell;
    }
    return DynamicContentHolder::cellForRowAtIndexPath(table, indexPath);
}

double TopUpsViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) {
    // Measured from the same text that the cell shows, so the row's height and its content agree.
    if (indexPath.section == 1) return PackageCell::heightWithContentString(currentPackagesText());
    if (indexPath.section == kProductSection)
        return indexPath.row == selectedIndex_ ? SelectServiceCell::kExpandedHeight
                                               : SelectServiceCell::kCollapsedHeight;
    return kContentRowHeight;
}

void TopUpsViewController::didSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath indexPath) {
    if (indexPath.section != kProductSection) return;
    std::vector<platform::IndexPath> rows{indexPath};
    // The row that was open has to be noted before selectedIndex_ is overwritten. With row 2 open,
    // a tap on row 4 gives the rows 4 and 2 and the index 4; a second tap on row 4 gives row 4
    // alone and the index -1, which closes it.
    if (selectedIndex_ != -1 && selectedIndex_ != indexPath.row) rows.push_back({kProductSection, selectedIndex_});
    selectedIndex_ = selectedIndex_ == indexPath.row ? -1 : indexPath.row;
    // The rows shown take their new state at once and their new heights with the expansion's animation: the
    // chosen row opens downwards (it clips its description) and the rows under it move down with it. A row
    // that is not shown is made anew when it comes into view.
    std::vector<platform::IndexPath> reloaded;
    for (auto& row : rows) {
        if (auto cell = std::dynamic_pointer_cast<SelectServiceCell>(table.cellForRowAtIndexPath(row)))
            cell->setServiceSelected(row.row == selectedIndex_);
        else
            reloaded.push_back(row);
    }
    // The block holds table and reloaded by reference, so it must run before this method returns.
    // The update pair is needed even with nothing to reload, since it makes the table ask for the
    // row heights again.
    platform::View::animate(kExpandDuration, [&table, &reloaded] {
        table.beginUpdates();
        if (!reloaded.empty()) table.reloadRowsAtIndexPaths(reloaded, platform::TableViewRowAnimation::Fade);
        table.endUpdates();
        table.layoutIfNeeded();
    });
    // The delayed reload holds the table weakly, so a screen closed in the meantime is not kept
    // alive and the reload is skipped. The delay equals the expansion's 0.3 seconds; a shorter one
    // could cut into the animation.
    std::weak_ptr<platform::TableView> weakTable = table.self<platform::TableView>();
    platform::dispatchAfter(kReloadDelay, [weakTable] {
        if (auto t = weakTable.lock()) t->reloadData();
    });
}
