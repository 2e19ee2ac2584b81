/*
 * Shows the owner accounts as table rows and carries out a log-out asked for by a row. users_ is a
 * snapshot taken from EntitiesAggregator by updatePopoverHeight and taken again after a removal;
 * the row count and the cells both come from it, so the table is reloaded whenever it changes. A
 * log-out runs from the cell through loginCellDidLogoutUser into deleteUser, then back to the
 * table, and last to the delegate.
 */
#include "app/overview/LoginPopoverController.h"

#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/User.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

// The root starts one row high, and the table's flexible width and height let it follow the root
// to a larger size. The connected name "tableView" must match the outlet declared in the
// constructor, or tableView() stays null and no rows appear.
void buildLoginPopoverController(platform::InterfaceBuilder& file) {
    auto root =
        file.make<platform::View>(Rect::make(0, 0, LoginPopoverController::kWidth, LoginPopoverController::kRowHeight));
    root->setBackgroundColor(platform::Color::whiteColor());
    auto table = file.make<platform::TableView>(
        Rect::make(0, 0, LoginPopoverController::kWidth, LoginPopoverController::kRowHeight));
    table->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    table->setAccessibilityIdentifier("loginPopoverTable");
    root->addSubview(table);
    file.connect("view", root);
    file.connect("tableView", table);
    file.addTopLevel(root);
}

}  // namespace

const platform::InterfaceFileRegistration loginPopoverControllerInterfaceFile("", LoginPopoverController::kNibName,
                                                                              buildLoginPopoverController);

std::shared_ptr<LoginPopoverController> LoginPopoverController::create() {
    return std::make_shared<LoginPopoverController>();
}

LoginPopoverController::LoginPopoverController() : platform::ViewController(kNibName, "") {
    outlet("tableView", tableView_);
}

void LoginPopoverController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    if (auto table = tableView()) {
        table->setDataSource(self<LoginPopoverController>());
        table->setDelegate(self<LoginPopoverController>());
        table->registerNib(LoginPopoverCell::kNibName, "", LoginPopoverCell::kReuseIdentifier);
    }
}

void LoginPopoverController::updatePopoverHeight() {
    users_ = EntitiesAggregator::shared()->ownerUsers();
    // Three users give a height of 3 * 60 = 180, and no users give 0. Without a loaded table the
    // list and the size are still set.
    preferredContentSize_ = {kWidth, kRowHeight * static_cast<double>(users_.size())};
    if (auto table = tableView()) table->reloadData();
}

void LoginPopoverController::deleteUser(const std::shared_ptr<User>& user) {
    // A null user leaves before saving is switched off, so nothing changes.
    if (!user) return;
    DataStorage::sharedInstance()->setShouldSaveData(false);
    const platform::Value properties = logoutEventProperties(*user);  // the record is gone afterwards
    EntitiesAggregator::shared()->deleteUserWithSubscriptions(user);
    DataLayerHost::current()->addStatisticEvent(kLogoutEvent, properties);
}

void LoginPopoverController::loginCellDidLogoutUser(LoginPopoverCell&, const std::shared_ptr<User>& user) {
    // The strong reference keeps the controller alive to the end of the call, even if the delegate
    // lets go of it.
    auto self = this->self<LoginPopoverController>();
    deleteUser(user);
    // The removed account must leave users_ before the reload, and the delegate is told last so
    // that it finds the new list in users().
    users_ = EntitiesAggregator::shared()->ownerUsers();
    if (auto table = tableView()) table->reloadData();
    if (auto delegate = delegate_.lock()) delegate->loginPopoverControllerDidLogoutUser(*this);
}

platform::Value LoginPopoverController::logoutEventProperties(const User& user) {
    platform::Value properties;
    const auto accountID = user.accountID();
    if (!accountID) return properties;
    properties = platform::Value{{"Account", *accountID}};
    if (auto role = user.role()) properties["User role"] = *role;
    return properties;
}

int LoginPopoverController::numberOfRowsInSection(platform::TableView&, int) { return static_cast<int>(users_.size()); }

std::shared_ptr<platform::TableViewCell> LoginPopoverController::cellForRowAtIndexPath(platform::TableView& table,
                                                                                       platform::IndexPath path) {
    auto cell = std::dynamic_pointer_cast<LoginPopoverCell>(
        table.dequeueReusableCellWithIdentifier(LoginPopoverCell::kReuseIdentifier));
    if (!cell) cell = LoginPopoverCell::cell();
    if (!cell) return platform::TableViewCell::create();
    // A row outside users_ leaves the cell without a new account instead of reading past the end
    // of the vector.
    if (path.row >= 0 && path.row < static_cast<int>(users_.size())) cell->setUserAccount(users_[path.row]);
    cell->setDelegate(self<LoginPopoverController>());
    return cell;
}
