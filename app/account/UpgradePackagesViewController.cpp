/*
 * Shows the current package and the packages on offer between two optional blocks of operator
 * content. Section numbers shift with the top content, so viewDidLoad fixes infoSectionNumber_ and
 * the table methods translate a section through packagesSection and providerKeyForSection before
 * they act. Package rows, their heights and their taps go to a ServiceSelectionProvider, content
 * rows to DynamicContentHolder under the provider's key. The ServiceSelectionProvider is made in
 * viewDidAppear, so the products, the subscription and the table have to be in place by then.
 */
#include "app/account/UpgradePackagesViewController.h"

#include "app/look/SelfServiceColors.h"
#include "app/overview/PackageCell.h"
#include "app/screenbase/Replacement.h"
#include "app/screenbase/TableScreenInterface.h"
#include "data/SelfServiceFormatting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/InterfaceFile.h"

namespace {

// The overview opens this screen by class name.
const platform::ClassRegistration<UpgradePackagesViewController> upgradePackagesViewControllerRegistration(
    UpgradePackagesViewController::kNibName);

// Must differ from the provider keys 0 and 1; it marks the two sections that are not operator
// content.
constexpr int kNoProvider = -1;

}  // namespace

const platform::InterfaceFileRegistration upgradePackagesViewControllerInterfaceFile(
    "", UpgradePackagesViewController::kNibName, buildTableScreenInterface);

std::shared_ptr<UpgradePackagesViewController> UpgradePackagesViewController::create() {
    return std::make_shared<UpgradePackagesViewController>();
}

UpgradePackagesViewController::UpgradePackagesViewController() {
    // The table is stored after the style check, which may return a different table from the one
    // in the interface.
    outlet("tableView", [this](const std::shared_ptr<platform::Object>& o) {
        setTableView(
            Replacement::checkAndReplaceTableViewWithCorrectStyle(std::dynamic_pointer_cast<platform::TableView>(o)));
    });
}

void UpgradePackagesViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    if (auto table = tableView()) {
        table->setDataSource(self<UpgradePackagesViewController>());
        table->setDelegate(self<UpgradePackagesViewController>());
    }
    setTitle(platform::localizedString("UPGRADE PACKAGES", ""));
    setPages({kPage});
    setDynamicContentProviders({{kTopProvider, createDynamicContentProviderForPage(kPage, "top")},
                                {kBottomProvider, createDynamicContentProviderForPage(kPage, "bottom")}});
    // Read after the providers are set, since its row count decides the numbering. With top rows
    // the sections are 0 content, 1 current package, 2 packages, 3 bottom; without them the
    // current package is 0, the packages 1 and the bottom content 2.
    auto top = providerForSection(kTopProvider);
    infoSectionNumber_ = top && top->amount() > 0 ? 1 : 0;
}

void UpgradePackagesViewController::viewDidAppear(bool animated) {
    DynamicContentHolder::viewDidAppear(animated);
    // Made anew at each appearance from the products held at that moment. Until the first one the
    // packages section has no rows, so the table has to be reloaded once the provider is ready.
    serviceSelectionProvider_ = ServiceSelectionProvider::initWithContent(products_);
    serviceSelectionProvider_->setNavigationController(navigationController());
    serviceSelectionProvider_->setTableView(tableView());
    serviceSelectionProvider_->setSubscription(subscription());
    if (auto table = tableView()) table->reloadData();
}

std::string UpgradePackagesViewController::currentPackagesText() const {
    // With no brand stored the comparison is false, so the quotas are included.
    const bool dalmor = platform::UserDefaults::standard()->stringForKey(SelfServiceFormatting::kBrandNameKey) ==
                        std::optional<std::string>("Dalmor");
    return SelfServiceFormatting::allCurrentPackagesStringForSubscription(subscription(), true, !dalmor);
}

// With infoSectionNumber_ 1, section 0 gives the top key, 1 and 2 give none and 3 gives the bottom
// key. With 0, no section is below it, so the top key is never returned and section 2 is the
// bottom content.
int UpgradePackagesViewController::providerKeyForSection(int section) const {
    if (section < infoSectionNumber_) return kTopProvider;
    if (section > packagesSection()) return kBottomProvider;
    return kNoProvider;
}

int UpgradePackagesViewController::numberOfSectionsInTableView(platform::TableView&) {
    auto bottom = providerForSection(kBottomProvider);
    // The bottom content is counted on each call, so its section can come and go with a refresh.
    // Being last, it does not move the others: with infoSectionNumber_ 1 there are 4 sections with
    // it and 3 without.
    return packagesSection() + 1 + (bottom && bottom->amount() > 0 ? 1 : 0);
}

int UpgradePackagesViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    if (section == infoSectionNumber_) return 1;
    if (section == packagesSection()) return serviceSelectionProvider_ ? serviceSelectionProvider_->rowsCount() : 0;
    const int key = providerKeyForSection(section);
    // The base class is asked by provider key, not by table section: section 3 may stand for key
    // 1.
    return key == kNoProvider ? 0 : DynamicContentHolder::numberOfRowsInSection(table, key);
}

std::shared_ptr<platform::TableViewCell> UpgradePackagesViewController::cellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath indexPath) {
    if (indexPath.section == infoSectionNumber_) {
        auto cell =
            std::dynamic_pointer_cast<PackageCell>(table.dequeueReusableCellWithIdentifier(kPackageRowIdentifier));
        if (!cell) {
            cell = PackageCell::cell();
            cell->titleLabel()->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
        }
        // Set on reused cells too, as the packages may have changed since the cell was made.
        // heightForRowAtIndexPath measures the same text, so the two must keep using one source.
        const std::string text = currentPackagesText();
        cell->titleLabel()->setText(text);
        cell->configPackageCellForHeaderWithString(text);
        return cell;
    }
    if (indexPath.section == packagesSection() && serviceSelectionProvider_)
        return serviceSelectionProvider_->cellForIndex(indexPath.row);
    // The index path is rebuilt with the provider's key as its section; the row stays as it is.
    return DynamicContentHolder::cellForRowAtIndexPath(table,
                                                       {providerKeyForSection(indexPath.section), indexPath.row});
}

double UpgradePackagesViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) {
    if (indexPath.section == infoSectionNumber_) return PackageCell::heightWithContentString(currentPackagesText());
    if (indexPath.section == packagesSection())
        return serviceSelectionProvider_ ? serviceSelectionProvider_->heightForRowAtIndex(indexPath.row) : 0;
    return kContentRowHeight;
}

std::shared_ptr<platform::View> UpgradePackagesViewController::viewForHeaderInSection(platform::TableView& table,
                                                                                      int section) {
    const int key = providerKeyForSection(section);
    // The current package and the packages have no header: no view here and a height of 0 in
    // heightForHeaderInSection, which must stay in step.
    return key == kNoProvider ? nullptr : DynamicContentHolder::viewForHeaderInSection(table, key);
}

double UpgradePackagesViewController::heightForHeaderInSection(platform::TableView& table, int section) {
    const int key = providerKeyForSection(section);
    return key == kNoProvider ? 0 : DynamicContentHolder::heightForHeaderInSection(table, key);
}

void UpgradePackagesViewController::didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) {
    // The whole index path is passed on, not just the row as for cells and heights, so the
    // provider gets the table's real section number. Taps in the other sections do nothing here.
    if (indexPath.section == packagesSection() && serviceSelectionProvider_)
        serviceSelectionProvider_->didSelectedRowAtIndexPath(indexPath);
}
