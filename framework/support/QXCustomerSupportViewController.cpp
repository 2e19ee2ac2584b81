/*
 * Fills the support hub's list with one row per stored link of the support page and decides where
 * a tap leads. Each appearance runs reloadScreen, which clears the list, queries the links in
 * orderID order and adds a cell for each, with the link itself as the tap argument. The tap comes
 * back through a weak reference to linkCellTap, which hands the link to its content agent's
 * handler or pushes the phone support screen. A text size notification, observed in the newer
 * look, asks the view for a new layout.
 */
#include "framework/support/QXCustomerSupportViewController.h"

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/navigation/QXContentAgent.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/store/QXLink.h"
#include "framework/support/QXPhoneSupportViewController.h"
#include "framework/support/QXSupportInterfaceFiles.h"
#include "framework/ui/QXInterfaceFiles.h"
#include "framework/ui/QXListViewCell.h"
#include "framework/ui/QXSetImage.h"
#include "framework/ui/UIView_QXLoading.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Predicate.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

// Opened by class name from the support row of the side menu.
const platform::ClassRegistration<QXCustomerSupportViewController> qxCustomerSupportViewControllerRegistration(
    QXCustomerSupportViewController::kClassName);
const platform::InterfaceFileRegistration qxCustomerSupportViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, QXCustomerSupportViewController::kClassName,
    QXSupportInterfaceFiles::buildCustomerSupport);

std::shared_ptr<QXCustomerSupportViewController> QXCustomerSupportViewController::create() {
    auto screen = std::make_shared<QXCustomerSupportViewController>();
    screen->initWithDefaultNib();
    return screen;
}

// Ties each outlet name to its field. The fields start null, so reloadScreen checks them before
// use.
QXCustomerSupportViewController::QXCustomerSupportViewController() {
    outlet("listView", listView_);
    outlet("headerLabel", headerLabel_);
}

QXCustomerSupportViewController::~QXCustomerSupportViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QXCustomerSupportViewController::viewDidLoad() {
    QXBaseFrontViewController::viewDidLoad();
    if (QXLook::usesNewerLook()) {
        // The closure holds the screen weakly, so the notification centre does not keep a popped
        // screen alive and the destructor can still run and unregister it.
        std::weak_ptr<QXCustomerSupportViewController> weak = self<QXCustomerSupportViewController>();
        platform::NotificationCenter::defaultCenter().addObserver(
            weak, platform::Application::contentSizeCategoryDidChangeNotification,
            [weak](const platform::Notification&) {
                if (auto screen = weak.lock()) screen->preferredContentSizeChanged();
            });
    }
}

void QXCustomerSupportViewController::viewWillAppear(bool animated) {
    // Reloading here rather than in viewDidLoad picks up links that changed in the store while
    // another screen was on top.
    QXBaseFrontViewController::viewWillAppear(animated);
    reloadScreen();
}

void QXCustomerSupportViewController::viewDidUnload() {
    QXBaseFrontViewController::viewDidUnload();
    listView_ = nullptr;
    headerLabel_ = nullptr;
}

void QXCustomerSupportViewController::reloadScreen() {
    setTitle(QuarvoBundle::localizedString("quarvo_customer_support"));
    if (headerLabel_) headerLabel_->setText(QuarvoBundle::localizedString("quarvo_customer_support_description"));
    if (!listView_) return;
    // Without this, every return to the screen would append the same rows again.
    listView_->clearList();
    auto owner = self<QXCustomerSupportViewController>();
    std::weak_ptr<QXCustomerSupportViewController> weak = owner;
    // The predicate goes through the link's to-one location, so a link without a location is not
    // matched.
    auto links = QXLink::objectsForPredicate(platform::Predicate::format("location.page == %@", kSupportPage),
                                             {platform::SortDescriptor("orderID", true)});
    for (auto& link : links) {
        auto cell =
            UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(owner, QXInterfaceFiles::kSupportRowTag);
        // A cell that cannot be loaded costs its own row only; the remaining links are still
        // shown.
        if (!cell) continue;
        if (cell->iconImage()) QXSetImage::setImageWithUniformPath(cell->iconImage(), link->iconUrl().value_or(""));
        // The stored title goes through the localisation lookup, so it can be a key rather than
        // finished text; the short description is handled the same way.
        if (cell->titleText()) cell->titleText()->setText(QuarvoBundle::localizedString(link->title().value_or("")));
        if (cell->subtitleText())
            cell->subtitleText()->setText(QuarvoBundle::localizedString(link->shortDescription_().value_or("")));
        // The link travels as the row's argument, so one form of closure serves all rows and
        // linkCellTap gets the object the row was built from.
        listView_->addItemCell(
            cell, owner,
            [weak](const std::shared_ptr<platform::Object>& argument) {
                auto screen = weak.lock();
                auto tapped = std::dynamic_pointer_cast<QXLink>(argument);
                if (screen && tapped) screen->linkCellTap(tapped);
            },
            link);
    }
    listView_->refreshList();
}

// Both the agent and its handler must exist. An agent without a handler falls through to phone
// support, just like a link with no agent.
void QXCustomerSupportViewController::linkCellTap(const std::shared_ptr<QXLink>& link) {
    if (auto agent = QXContentAgent::agentForLink(link); agent && agent->linkActionHandler()) {
        agent->linkActionHandler()(link);
        return;
    }
    if (auto navigation = navigationController())
        navigation->pushViewController(QXPhoneSupportViewController::create(), true);
}

void QXCustomerSupportViewController::preferredContentSizeChanged() {
    // The observer set up in viewDidLoad can outlive the view, so the notification may arrive when
    // no view is loaded.
    if (isViewLoaded()) view()->setNeedsLayout();
}
