/*
 * Builds the screen of services that can be added. loadView makes one table fill the whole view,
 * viewDidLoad adopts it and starts from a service count of zero, and each appearance installs the
 * sections, requests the products, redraws the table and records a statistics event.
 */
#include "app/account/AddServiceViewController.h"

#include "app/screenbase/Replacement.h"
#include "app/screenbase/ScreenHost.h"
#include "platform/foundation/Bundle.h"

void AddServiceViewController::loadView() {
    // The file holds this screen as an object; its view is one table.
    auto root = platform::View::create(platform::Rect::make(0, 0, 320, 504));
    auto table = Replacement::checkAndReplaceTableViewWithCorrectStyle(platform::TableView::create(root->bounds()));
    root->addSubview(table);
    setTableView(table);
    setView(root);
}

void AddServiceViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    adoptTable();
    setNumServices(0);
    setTitle(platform::localizedString("ADD_SERVICE", ""));
}

void AddServiceViewController::viewWillAppear(bool animated) {
    DynamicContentHolder::viewWillAppear(animated);
    // The sections go in before the products are requested and before the table reloads below.
    installContentSections();
    loadInactiveProducts();
    if (auto table = tableView()) table->reloadData();
    ScreenHost::current()->addStatisticEvent(kEvent, platform::Value::object());
}
