/*
 * Builds in code the screen that lists a subscription's running services and reacts to its add
 * button. The interface builder connects objects by outlet name to what the constructor
 * registered, so the names in both places have to match. When the view loads, the screen adopts
 * the table, loads the products and installs the content sections; the rows themselves come from
 * the base class. The add button pushes a second screen that was made together with this interface
 * and is used again on later taps.
 */
#include "app/account/ServicesViewController.h"

#include <cmath>

#include "app/look/SelfServiceColors.h"
#include "app/screenbase/Replacement.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

using platform::Rect;

namespace {

void buildServicesViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    // The table ends at 444 and the button starts at 452, so the last rows are not covered by the
    // button. The label does overlap the table and is added after it, which puts it in front.
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 444));
    auto label = file.make<platform::Label>(Rect::make(20, 200, 280, 40));
    label->setTextAlignment(platform::TextAlignment::Center);
    auto button = file.make<platform::Button>(Rect::make(20, 452, 280, 44));
    button->setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    button->setTitleColor(platform::Color::whiteColor());
    button->setAccessibilityIdentifier("addButton");
    auto add = file.make<AddServiceViewController>();
    root->addSubview(table);
    root->addSubview(label);
    root->addSubview(button);
    file.connect("view", root);
    file.connect("tableView", table);
    file.connect("servicesNotAvailableLabel", label);
    file.connect("addButton", button);
    file.connect("addServiceViewController", add);
    file.addTopLevel(root);
    // The add screen is not in root's view tree, so it is listed as a top-level object of its own.
    file.addTopLevel(add);
}

// The overview opens the services screen by class name.
const platform::ClassRegistration<ServicesViewController> servicesViewControllerRegistration(
    ServicesViewController::kNibName);

}  // namespace

const platform::InterfaceFileRegistration servicesViewControllerInterfaceFile("", ServicesViewController::kNibName,
                                                                              buildServicesViewController);

std::shared_ptr<ServicesViewController> ServicesViewController::create() {
    return std::make_shared<ServicesViewController>();
}

ServicesViewController::ServicesViewController() {
    outlet("addServiceViewController", addServiceViewController_);
    outlet("servicesNotAvailableLabel", servicesNotAvailableLabel_);
    outlet("addButton", addButton_);
    // The table passes through a function because the screen keeps what the replacement check
    // returns, which need not be the table from the interface file.
    outlet("tableView", [this](const std::shared_ptr<platform::Object>& o) {
        setTableView(
            Replacement::checkAndReplaceTableViewWithCorrectStyle(std::dynamic_pointer_cast<platform::TableView>(o)));
    });
}

void ServicesViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    adoptTable();
    // The button gets a weak target, so the view does not keep alive the screen that owns it.
    std::weak_ptr<ServicesViewController> weak = self<ServicesViewController>();
    setTitle(platform::localizedString("SERVICES_TITLE", ""));
    setNumServices(0);
    loadActiveProducts();
    installContentSections();
    if (servicesNotAvailableLabel_) servicesNotAvailableLabel_->setHidden(true);
    if (auto button = addButton()) {
        button->setTitle(platform::localizedString("ADD_SERVICE", ""));
        button->addTarget(weak, &ServicesViewController::addButtonAction, platform::ControlEventTouchUpInside);
    }
}

void ServicesViewController::viewWillAppear(bool animated) {
    DynamicContentHolder::viewWillAppear(animated);
    // Draws the rows again from the list built in viewDidLoad; the list itself is not rebuilt
    // here.
    if (auto table = tableView()) table->reloadData();
}

void ServicesViewController::addButtonAction() {
    if (!addServiceViewController_) return;
    // The same add screen is pushed on each tap, so it gets the current subscription before it is
    // shown.
    addServiceViewController_->setSubscription(subscription());
    if (auto navigation = navigationController()) navigation->pushViewController(addServiceViewController_, true);
}

double ServicesViewController::heightForFooterInSection(platform::TableView&, int section) {
    return section == 2 ? kFooterHeight : 0;
}

std::shared_ptr<platform::View> ServicesViewController::viewForFooterInSection(platform::TableView& table,
                                                                               int section) {
    // Section 2 gets a clear strip 10 points high, and the other sections get a view of height 0.
    const double height = std::floor(heightForFooterInSection(table, section));
    auto footer = platform::View::create(Rect::make(0, 0, table.frame().width(), height));
    footer->setBackgroundColor(platform::Color::clear());
    return footer;
}
