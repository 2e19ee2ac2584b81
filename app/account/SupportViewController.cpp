/*
 * Runs a five-section table in which sections 0, 2 and 4 hold rows from content providers and
 * section 1 holds one fixed row that opens the contacts screen. The interface file builder makes
 * the views and the contacts screen, and the constructor's outlets take them in by name.
 * viewDidLoad then makes this object the table's data source and delegate and sets the providers.
 * Row count, cell and header callbacks answer for the fixed sections here and pass the others to
 * DynamicContentHolder.
 */
#include "app/account/SupportViewController.h"

#include "app/screenbase/ContentCell.h"
#include "app/screenbase/Replacement.h"
#include "data/DataStorage.h"
#include "framework/navigation/QXFrontInstrumentation.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

using platform::Rect;

namespace {

void buildSupportViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 504));
    table->setAccessibilityIdentifier("supportTable");
    root->addSubview(table);
    auto contacts = file.make<SupportContactsViewController>();
    file.connect("view", root);
    file.connect("tableView", table);
    file.connect("supportContactsViewController", contacts);
    file.addTopLevel(root);
    // The contacts screen is not part of root's view tree, so it is a top-level object of its own;
    // the outlet's shared pointer then keeps it for the page's lifetime.
    file.addTopLevel(contacts);
}

}  // namespace

const platform::InterfaceFileRegistration supportViewControllerInterfaceFile("", SupportViewController::kNibName,
                                                                             buildSupportViewController);
const platform::ClassRegistration<SupportViewController> supportViewControllerRegistration(
    SupportViewController::kClassName);

std::shared_ptr<SupportViewController> SupportViewController::create() {
    return std::make_shared<SupportViewController>();
}

SupportViewController::SupportViewController() {
    outlet("supportContactsViewController", supportContactsViewController_);
    // The table passes through a function because the replacement call decides which table is
    // stored. Later code must therefore go through tableView() and not count on the one built
    // above.
    outlet("tableView", [this](const std::shared_ptr<platform::Object>& o) {
        setTableView(
            Replacement::checkAndReplaceTableViewWithCorrectStyle(std::dynamic_pointer_cast<platform::TableView>(o)));
    });
}

void SupportViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    setTitle(platform::localizedString("SUPPORT_TITLE"));
    QXFrontInstrumentation::qxCreateDefaultMenuButton(*this);
    // The default behaviour goes to the front controller of the prime controller, not to this
    // screen, and is skipped when either is absent.
    if (auto prime = QuarvoCore::instance()->primeViewController())
        if (auto front = prime->frontViewController()) QXFrontInstrumentation::qxCreateAllDefaultBehaviour(*front);
    if (auto table = tableView()) {
        table->setDataSource(self<SupportViewController>());
        table->setDelegate(self<SupportViewController>());
    }
    // The keys are table section numbers. 1 and 3 are left out because the callbacks below answer
    // for them, so "middle" rows land in section 2, under the contacts row.
    setDynamicContentProviders({{0, createDynamicContentProviderForPage(kPage, "main")},
                                {2, createDynamicContentProviderForPage(kPage, "middle")},
                                {4, createDynamicContentProviderForPage(kPage, "bottom")}});
}

void SupportViewController::viewDidAppear(bool animated) {
    DynamicContentHolder::viewDidAppear(animated);
    // Reloading on every appearance asks for the row counts again, so a changed contacts setting
    // shows up on return to the page.
    if (auto table = tableView()) table->reloadData();
}

void SupportViewController::scrollViewDidScroll(platform::ScrollView& scrollView) {
    auto table = tableView();
    if (!table || &scrollView != table.get()) return;
    // didSelectRowAtIndexPath leaves the tapped row selected; scrolling this table clears it,
    // without animation.
    if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath(*selected, false);
}

// Accepts the setting as boolean, number or text. A missing value or another type hides the row;
// among numbers only 0 does, so 0.5 and -1 both show it.
bool SupportViewController::showsSupportContacts() {
    auto value = DataStorage::sharedInstance()->configurationForKey(kShowContactsKey);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    if (value->is_string()) return platform::text::boolValue(value->get<std::string>());
    return false;
}

int SupportViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    switch (section) {
        case 1: return showsSupportContacts() ? 1 : 0;
        case 3: return 0;
        default: return DynamicContentHolder::numberOfRowsInSection(table, section);
    }
}

std::shared_ptr<platform::TableViewCell> SupportViewController::cellForRowAtIndexPath(platform::TableView& table,
                                                                                      platform::IndexPath indexPath) {
    if (indexPath.section != 1) return DynamicContentHolder::cellForRowAtIndexPath(table, indexPath);
    auto cell =
        std::dynamic_pointer_cast<ContentCell>(table.dequeueReusableCellWithIdentifier(kContactsReuseIdentifier));
    if (!cell) cell = ContentCell::create(platform::TableViewCellStyle::Subtitle, kContactsReuseIdentifier);
    cell->textLabel()->setText(platform::localizedString("SUPPORT_CONTACTS"));
    // A reused cell may still carry an accessory view, which in UIKit-style tables takes
    // precedence over the accessory type, so it is cleared for the arrow to show.
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

double SupportViewController::heightForHeaderInSection(platform::TableView& table, int section) {
    // These sections keep their spacer even without rows: with contacts switched off, both
    // 10-point gaps remain between the "main" and "middle" rows and the "bottom" rows.
    if (section == 1 || section == 3) return kSpacerHeight;
    return DynamicContentHolder::heightForHeaderInSection(table, section);
}

double SupportViewController::heightForFooterInSection(platform::TableView&, int section) {
    return section == 4 ? kSpacerHeight : 0;
}

std::shared_ptr<platform::View> SupportViewController::viewForFooterInSection(platform::TableView& table, int section) {
    if (section != 4) return DynamicContentHolder::viewForFooterInSection(table, section);
    auto footer = platform::Label::create(Rect::make(0, 0, table.frame().size.width - 20, kSpacerHeight));
    footer->setText("");
    footer->setBackgroundColor(platform::Color::clear());
    return footer;
}

void SupportViewController::didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) {
    // A tap outside section 1 ends here without a push. The same contacts object is pushed each
    // time, so what its members hold outlives a visit.
    if (indexPath.section != 1 || !supportContactsViewController_) return;
    if (auto navigation = navigationController()) navigation->pushViewController(supportContactsViewController_, true);
}
