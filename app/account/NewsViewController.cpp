/*
 * Supplies the news page on top of DynamicContentHolder, which does the actual work of producing
 * rows and cells. viewDidLoad makes this object the table's data source and delegate and hands the
 * base a content provider for section 1. From then on the row count and header height of that
 * section come from the base and are zero elsewhere, while its footer is made here. The appearance
 * methods refresh the unread count and the rows on each showing.
 */
#include "app/account/NewsViewController.h"

#include "framework/navigation/QXFrontInstrumentation.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

void buildNewsViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 504));
    table->setAccessibilityIdentifier("newsTable");
    root->addSubview(table);
    file.connect("view", root);
    file.connect("tableView", table);
    file.addTopLevel(root);
}

}  // namespace

// A namespace-scope object, so its constructor registers the builder without a call from any
// screen code.
const platform::InterfaceFileRegistration newsViewControllerInterfaceFile("", NewsViewController::kNibName,
                                                                          buildNewsViewController);
const platform::ClassRegistration<NewsViewController> newsViewControllerRegistration(NewsViewController::kClassName);

std::shared_ptr<NewsViewController> NewsViewController::create() { return std::make_shared<NewsViewController>(); }

void NewsViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    setTitle(platform::localizedString("NEWS_TITLE"));
    QXFrontInstrumentation::qxCreateDefaultMenuButton(*this);
    if (auto prime = QuarvoCore::instance()->primeViewController())
        if (auto front = prime->frontViewController()) QXFrontInstrumentation::qxCreateAllDefaultBehaviour(*front);
    if (auto table = tableView()) {
        table->setDataSource(self<NewsViewController>());
        table->setDelegate(self<NewsViewController>());
    }
    // The key 1 is a table section, the same number the section checks below test. Change them
    // together, or the news rows are no longer counted.
    setDynamicContentProviders({{1, createDynamicContentProviderForPage("news", "main")}});
}

void NewsViewController::viewWillAppear(bool animated) {
    DynamicContentHolder::viewWillAppear(animated);
    updateNewsCount();
}

// Asks for the rows again on each appearance, then fades out the highlight if the table still
// reports a selected row.
void NewsViewController::viewDidAppear(bool animated) {
    DynamicContentHolder::viewDidAppear(animated);
    auto table = tableView();
    if (!table) return;
    table->reloadData();
    if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath(*selected, true);
}

// Drops a remaining highlight without animation as soon as the list moves. Later calls during the
// same scroll find no selection and do nothing.
void NewsViewController::scrollViewDidScroll(platform::ScrollView&) {
    auto table = tableView();
    if (!table) return;
    if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath(*selected, false);
}

int NewsViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    return section == 1 ? DynamicContentHolder::numberOfRowsInSection(table, section) : 0;
}

// Needs no section check of its own, since only section 1 reports rows.
std::shared_ptr<platform::TableViewCell> NewsViewController::cellForRowAtIndexPath(platform::TableView& table,
                                                                                   platform::IndexPath indexPath) {
    return DynamicContentHolder::cellForRowAtIndexPath(table, indexPath);
}

double NewsViewController::heightForHeaderInSection(platform::TableView& table, int section) {
    return section == 1 ? DynamicContentHolder::heightForHeaderInSection(table, section) : 0;
}

double NewsViewController::heightForFooterInSection(platform::TableView&, int section) {
    return section == 1 ? kFooterHeight : 0;
}

std::shared_ptr<platform::View> NewsViewController::viewForFooterInSection(platform::TableView& table, int section) {
    if (section != 1) return DynamicContentHolder::viewForFooterInSection(table, section);
    // The empty view is as tall as the height reported by heightForFooterInSection; both use
    // kFooterHeight, so they stay in step.
    auto footer = platform::View::create(Rect::make(0, 0, table.frame().size.width, kFooterHeight));
    footer->setBackgroundColor(platform::Color::clear());
    return footer;
}
