/*
 * Runs the screen that lists, reorders and removes subscriptions, in section 1 of a table whose
 * other sections are left to DynamicContentHolder. The rows come from subscriptions_, a list
 * fetched from EntitiesAggregator, whose positions are written back to the records as order
 * numbers. Removal takes two steps: the swiped row is remembered in subscriptionToRemove_, and the
 * deletion follows only when the alert's action button is chosen. Choosing a row, removing one or
 * logging out a user also brings the overview screen in the host's navigation controller up to
 * date.
 */
#include "app/overview/SubscriptionsViewController.h"

#include <algorithm>

#include "app/look/SelfServiceColors.h"
#include "app/overview/NoSubscriptionsCell.h"
#include "app/overview/OverviewViewController.h"
#include "app/overview/SubscriptionHeaderView.h"
#include "app/overview/SubscriptionTableViewCell.h"
#include "app/screenbase/LoginScreen.h"
#include "app/screenbase/Replacement.h"
#include "app/screenbase/ScreenHost.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "framework/navigation/QXFrontInstrumentation.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

using platform::IndexPath;
using platform::Rect;

namespace {

// The table takes the top 444 points of a 504 point view, leaving the strip below it for the
// button at y 452. The connected names must match the outlets the controller declares.
void buildSubscriptionsViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    root->setBackgroundColor(SelfServiceColors::selfServiceGreyTableViewBackground());
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 444));
    table->setAccessibilityIdentifier("subscriptionsTable");
    auto button = file.make<platform::Button>(Rect::make(20, 452, 280, 44));
    button->setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    button->setTitleColor(platform::Color::whiteColor());
    button->setAccessibilityIdentifier("addSubscriptionButton");
    root->addSubview(table);
    root->addSubview(button);
    file.connect("view", root);
    file.connect("tableView", table);
    file.connect("addSubscriptionButton", button);
    file.addTopLevel(root);
}

}  // namespace

// Ties the builder to kNibName, so that the view can be loaded by that name.
const platform::InterfaceFileRegistration subscriptionsViewControllerInterfaceFile(
    "", SubscriptionsViewController::kNibName, buildSubscriptionsViewController);
const platform::ClassRegistration<SubscriptionsViewController> subscriptionsViewControllerRegistration(
    SubscriptionsViewController::kClassName);

std::shared_ptr<SubscriptionsViewController> SubscriptionsViewController::create() {
    return std::make_shared<SubscriptionsViewController>();
}

// The table outlet goes through a function instead of straight into a member, because the table
// from the interface file may be exchanged for another on the way. Code that needs the table must
// therefore ask tableView() and not hold on to the one that was loaded.
SubscriptionsViewController::SubscriptionsViewController() {
    outlet("addSubscriptionButton", addSubscriptionButton_);
    outlet("tableView", [this](const std::shared_ptr<platform::Object>& o) {
        setTableView(
            Replacement::checkAndReplaceTableViewWithCorrectStyle(std::dynamic_pointer_cast<platform::TableView>(o)));
    });
}

// MARK: - Screen life

void SubscriptionsViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    QXFrontInstrumentation::qxCreateDefaultMenuButton(*this);
    QXFrontInstrumentation::qxCreateDefaultNavBarPanRecognizer(*this);
    std::weak_ptr<SubscriptionsViewController> weak = self<SubscriptionsViewController>();
    setTitle(platform::localizedString("SUBSCRIPTIONS_TITLE", ""));
    if (auto button = addSubscriptionButton()) {
        button->setTitle(platform::localizedString("ADD_SUBSCRIPTION", ""));
        button->addTarget(weak, &SubscriptionsViewController::addSubscriptionButtonAction,
                          platform::ControlEventTouchUpInside);
    }
    // This runs after the outlet has put the final table in place, so the data source and delegate
    // land on the table that is shown.
    if (auto table = tableView()) {
        table->setDataSource(self<SubscriptionsViewController>());
        table->setDelegate(self<SubscriptionsViewController>());
    }
    setPages({kPage});
    // Keys 0 and 2 place this content above and below section 1, which this class answers for
    // itself.
    setDynamicContentProviders({{0, createDynamicContentProviderForPage(kPage, "top")},
                                {2, createDynamicContentProviderForPage(kPage, "bottom")}});
    // Has to exist before setupPopover(), which wraps it in the pop-over.
    loginPopoverController_ = LoginPopoverController::create();
    loginPopoverController_->setDelegate(self<SubscriptionsViewController>());
    setupPopover();
    // The screen owns the button, so the button's handler refers back to it weakly; a strong
    // reference would form a cycle and neither would be freed.
    editButton_ =
        platform::BarButtonItem::create(platform::localizedString("EDIT", ""), platform::BarButtonItemStyle::Plain,
                                        weak, [weak](platform::BarButtonItem&) {
                                            if (auto screen = weak.lock()) screen->editCell();
                                        });
    if (auto table = tableView())
        table->registerNib(SubscriptionTableViewCell::kNibName, "", SubscriptionTableViewCell::kReuseIdentifier);
    // An account's further numbers are stored after its log-in screen has gone (the list is on screen again by
    // then): the list takes them in when they are, or once an edit under way is done. A background chain says so
    // at its end; a foreground log-in's later chains only as each number is stored, its screen having left when
    // the first chain ended.
    auto joinStoredNumbers = [weak](const platform::Notification&) {
        auto screen = weak.lock();
        if (!screen) return;
        // Refreshing during an edit would replace the list under the user's hands. The flag only
        // records that something changed, so several notifications during one edit lead to a
        // single refresh in editCell().
        if (screen->isEditing_) screen->listOutOfDate_ = true;
        else
            screen->updateSubscriptionsList();
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(weak, DataStorage::kSubscriptionUpdatedNotification, joinStoredNumbers);
    center.addObserver(weak, DataStorage::kSubscriptionLoadedNotification, joinStoredNumbers);
}

// Fetches the list again at each appearance, which picks up changes made while another screen was
// in front.
void SubscriptionsViewController::viewWillAppear(bool animated) {
    DynamicContentHolder::viewWillAppear(animated);
    updateSubscriptionsList();
}

// MARK: - List and order

void SubscriptionsViewController::updateSubscriptionsList() {
    // The order of steps matters: the fresh list is numbered first, the edit button then follows
    // from whether there are rows, and the table reloads last, from finished data.
    subscriptions_ = EntitiesAggregator::shared()->subscriptions();
    updateOrdering();
    setupEditButton();
    if (auto table = tableView()) table->reloadData();
}

// Makes each record's order number equal to its index. If A, B, C becomes B, C, A, the numbers
// written are B 0, C 1 and A 2. The context is saved after each record, and an empty list saves
// nothing.
void SubscriptionsViewController::updateOrdering() {
    for (size_t i = 0; i < subscriptions_.size(); ++i) {
        subscriptions_[i]->setOrderNumber(static_cast<std::int64_t>(i));
        DataStorage::sharedInstance()->saveContext();
    }
}

// The edit button is shown only while there are rows to edit; a null item takes it off the bar.
void SubscriptionsViewController::setupEditButton() {
    navigationItem()->setRightBarButtonItem(hasSubscriptionRows() ? editButton_ : nullptr);
}

void SubscriptionsViewController::editCell() {
    auto table = tableView();
    if (!table) return;
    // Toggles from the table's own state, so the flag cannot drift from what the table shows. It
    // is set before setEditing(), because canEditRowAtIndexPath() reads it when the table asks
    // about its rows.
    isEditing_ = !table->isEditing();
    table->setEditing(isEditing_, true);
    if (editButton_) editButton_->setTitle(platform::localizedString(isEditing_ ? "DONE" : "EDIT", ""));
    // std::exchange reads and clears the flag in one step, so a postponed refresh happens once.
    // The && keeps the flag untouched when an edit is just beginning.
    if (!isEditing_ && std::exchange(listOutOfDate_, false)) updateSubscriptionsList();
}

// MARK: - Accounts pop-over

void SubscriptionsViewController::setupPopover() {
    // An earlier pop-over loses its delegate before it is dismissed, so that its closing is not
    // reported to this screen.
    if (popoverViewController_) {
        popoverViewController_->setDelegate({});
        popoverViewController_->dismissPopoverAnimated(false);
    }
    popoverViewController_ = platform::PopoverController::create(loginPopoverController_);
    popoverViewController_->setDelegate(self<SubscriptionsViewController>());
    popoverViewController_->theme().outerCornerRadius = 0;
    popoverViewController_->theme().fillTopColor = platform::Color::whiteColor();
}

void SubscriptionsViewController::showPopover() {
    auto table = tableView();
    if (!table || !popoverViewController_ || !loginPopoverController_) return;
    // The height is brought up to date first, because the content size read on the next line
    // depends on it.
    loginPopoverController_->updatePopoverHeight();
    popoverViewController_->setPopoverContentSize(loginPopoverController_->preferredContentSize());
    auto superview = table->superview();
    // The header's rectangle is in the table's coordinates, which move with scrolling; the
    // conversion gives its place on screen. If the header has scrolled off the top, y is negative
    // and is raised to 0 so that the pop-over still has a visible anchor.
    Rect anchor = table->convertRectToView(table->rectForHeaderInSection(1), superview.get());
    if (anchor.origin.y < 0) anchor.origin.y = 0;
    // Points the pop-over at the right quarter of the header. The x must be set before the width
    // shrinks: for a width of 320 it gives x 240 and width 80, while the reverse order would give
    // x 60.
    anchor.origin.x = 0.75 * anchor.width();
    anchor.size.width = 0.25 * anchor.width();
    popoverViewController_->presentPopoverFromRect(anchor, view(), platform::PopoverArrowDirectionUp, true);
}

// The local strong reference keeps this screen alive to the end of the method, even if popping the
// host's stack releases the others.
void SubscriptionsViewController::loginPopoverControllerDidLogoutUser(LoginPopoverController&) {
    auto self = this->self<SubscriptionsViewController>();
    if (popoverViewController_) popoverViewController_->dismissPopoverAnimated(true);
    subscriptions_ = EntitiesAggregator::shared()->subscriptions();
    updateOrdering();  // the rows that stay are numbered 0 ... n-1 again, as the overview pages them
    // Only removes the button when no rows are left; otherwise the item already on the bar stays
    // as it is.
    if (!hasSubscriptionRows()) navigationItem()->setRightBarButtonItem(nullptr);
    updateOverviewScreen();
    if (auto table = tableView()) table->reloadData();
}

// Returns null when the host's controller is not a navigation controller, so callers must test the
// result.
std::shared_ptr<platform::NavigationController> SubscriptionsViewController::currentNavigationController() const {
    return std::dynamic_pointer_cast<platform::NavigationController>(QuarvoCore::instance()->hostAppViewController());
}

void SubscriptionsViewController::addSubscriptionButtonAction() {
    auto login = ScreenHost::current()->makeLoginScreen();
    if (!login) return;
    login->setLoginTitle(platform::localizedString("ADD_SUBSCRIPTION", ""));
    if (auto navigation = navigationController()) navigation->pushViewController(login, true);
    std::weak_ptr<LoginScreen> weak = login;
    // The fields are cleared kClearFieldsDelay after the push. The weak reference means a log-in
    // screen closed before then is neither kept alive nor touched.
    platform::dispatchAfter(kClearFieldsDelay, [weak] {
        if (auto screen = weak.lock()) screen->clearFields();
    });
}

// MARK: - Removal

void SubscriptionsViewController::showLogoutAlertForName(const std::string& name) {
    // Only an owner's number takes the whole account with it; another user's number goes alone.
    const char* consequence =
        removesWholeAccount(subscriptionToRemove_) ? "ACCOUNT_LOG_OUT_SUBSCRIPTIONS" : "SUBSCRIPTION_REMOVE_ONE";
    // Joins the pieces into three lines: the first text, then the second text with the name and a
    // full stop, then the consequence. For the name Anna the middle line ends in " Anna.".
    const std::string message = platform::localizedString("ACCOUNT_CURRENTLY_LOG_IN", "") + "\n" +
                                platform::localizedString("ACCOUNT_CURRENTLY_LOG_IN_AS", "") + " " + name + ".\n" +
                                platform::localizedString(consequence, "");
    // The alert object is shared, so this screen makes itself the delegate before each showing.
    // The alert carries no subscription; the answer is matched to its row through
    // subscriptionToRemove_.
    auto alert = SSAlertView::shared();
    alert->setDelegate(self<SubscriptionsViewController>());
    alert->showAlertWithTitle(platform::localizedString("SUBSCRIPTION_REMOVE_TITLE", ""), message,
                              platform::localizedString("SUBSCRIPTION_REMOVE", ""),
                              platform::localizedString("CANCEL", ""));
}

// False for a null subscription, for a number without a primary user, and for a user without a
// role, since an empty optional never equals one holding kOwnerRole. The alert then announces the
// removal of a single number.
bool SubscriptionsViewController::removesWholeAccount(const std::shared_ptr<Subscription>& subscription) {
    if (!subscription) return false;
    auto user = EntitiesAggregator::shared()->primaryUserForSubscriptionWithMSISDN(subscription->msisdn().value_or(""));
    return user && user->role() == std::optional<std::string>(kOwnerRole);
}

// The deletion works on a local copy of the pointer, so the record stays referenced until the
// method ends. Resetting the member afterwards means a second call finds nothing to delete.
void SubscriptionsViewController::alertViewDidSelectActionButton(SSAlertView&) {
    if (auto subscription = subscriptionToRemove_) deleteUserForSubscriptionSubscription(subscription);
    subscriptionToRemove_.reset();
}

// Removes the owner's whole account or just the one number, then refreshes the list, the overview
// and the statistics in that order. The local strong reference keeps the screen alive while the
// overview update pops the host's stack.
void SubscriptionsViewController::deleteUserForSubscriptionSubscription(
    const std::shared_ptr<Subscription>& subscription) {
    auto self = this->self<SubscriptionsViewController>();
    if (!subscription) return;
    DataStorage::sharedInstance()->setShouldSaveData(false);
    auto aggregator = EntitiesAggregator::shared();
    auto user = aggregator->primaryUserForSubscriptionWithMSISDN(subscription->msisdn().value_or(""));
    // Read before the removal: the record is gone afterwards.
    const platform::Value properties = user ? LoginPopoverController::logoutEventProperties(*user) : platform::Value();
    // The same owner test as in removesWholeAccount(), and the two must stay alike, or the alert
    // would announce something other than what is deleted. The other branch also runs when no user
    // was found, with a null user.
    if (user && user->role() == std::optional<std::string>(kOwnerRole)) aggregator->deleteUserWithSubscriptions(user);
    else
        aggregator->deleteSubscription(subscription, user);
    // Renumbers the remaining records before the overview is redrawn from them.
    updateSubscriptionsList();
    updateOverviewScreen();
    DataLayerHost::current()->addStatisticEvent(LoginPopoverController::kLogoutEvent, properties);
}

// Returns the host to its root screen and refreshes it if that is the overview. The pop is not
// animated and comes first, so that the top controller read next is the root.
void SubscriptionsViewController::updateOverviewScreen() {
    auto host = currentNavigationController();
    if (!host) return;
    host->popToRootViewControllerAnimated(false);
    if (auto overview = std::dynamic_pointer_cast<OverviewViewController>(host->topViewController()))
        overview->updateCollectionView();
}

// MARK: - Table

int SubscriptionsViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    // An empty list still reports one row, which cellForRowAtIndexPath() fills with the
    // NoSubscriptionsCell. Methods that index subscriptions_ must therefore not take a row number
    // as proof that an entry exists.
    if (section == 1) return hasSubscriptionRows() ? static_cast<int>(subscriptions_.size()) : 1;
    return DynamicContentHolder::numberOfRowsInSection(table, section);
}

std::shared_ptr<platform::TableViewCell> SubscriptionsViewController::cellForRowAtIndexPath(platform::TableView& table,
                                                                                            IndexPath path) {
    if (path.section != 1) return DynamicContentHolder::cellForRowAtIndexPath(table, path);
    if (!hasSubscriptionRows()) {
        auto empty = std::dynamic_pointer_cast<NoSubscriptionsCell>(
            table.dequeueReusableCellWithIdentifier(NoSubscriptionsCell::kReuseIdentifier));
        return empty ? empty : NoSubscriptionsCell::cell();
    }
    // Reuses a waiting row if there is one of the right type and loads a new one otherwise.
    // setSubscription() makes the name answers for a reused row's former subscription stale.
    auto cell = std::dynamic_pointer_cast<SubscriptionTableViewCell>(
        table.dequeueReusableCellWithIdentifier(SubscriptionTableViewCell::kReuseIdentifier));
    if (!cell) cell = SubscriptionTableViewCell::cell();
    // A row number outside the list leaves the cell as it is instead of reading past the end.
    if (path.row >= 0 && path.row < static_cast<int>(subscriptions_.size()))
        cell->setSubscription(subscriptions_[path.row]);
    return cell;
}

double SubscriptionsViewController::heightForRowAtIndexPath(platform::TableView&, IndexPath path) {
    return path.section == 1 ? kSubscriptionRowHeight : kContentRowHeight;
}

std::shared_ptr<platform::View> SubscriptionsViewController::viewForHeaderInSection(platform::TableView& table,
                                                                                    int section) {
    if (section == 1) {
        auto header = SubscriptionHeaderView::view();
        if (header) {
            std::weak_ptr<SubscriptionsViewController> weak = self<SubscriptionsViewController>();
            // The header's tap handler holds the screen weakly, because the header belongs to the
            // table and the table to this screen.
            header->setOnTap([weak] {
                if (auto list = weak.lock()) list->showPopover();
            });
        }
        return header;
    }
    // A content section without rows shows no header; heightForHeaderInSection() makes the same
    // test, so the missing view also takes up no height.
    if (numberOfRowsInSection(table, section) == 0) return nullptr;
    return DynamicContentHolder::viewForHeaderInSection(table, section);
}

double SubscriptionsViewController::heightForHeaderInSection(platform::TableView& table, int section) {
    // Without owner users the section 1 header, and with it the way to open the accounts pop-over,
    // collapses to height 0.
    if (section == 1) return EntitiesAggregator::shared()->ownerUsers().empty() ? 0 : kListHeaderHeight;
    if (numberOfRowsInSection(table, section) == 0) return 0;
    return DynamicContentHolder::heightForHeaderInSection(table, section);
}

// Only real subscription rows can be edited, not the placeholder row or the content sections.
// Answering also brings the arrow of a row already on screen in line with the editing state,
// without waiting for its next layout.
bool SubscriptionsViewController::canEditRowAtIndexPath(platform::TableView& table, IndexPath path) {
    if (path.section != 1 || !hasSubscriptionRows()) return false;
    if (auto row = std::dynamic_pointer_cast<SubscriptionTableViewCell>(table.cellForRowAtIndexPath(path)))
        if (auto arrow = row->rightArrowView()) arrow->setHidden(isEditing_);
    return true;
}

// A drag may end only within its own section; a proposal in another section sends the row back to
// where it started.
IndexPath SubscriptionsViewController::targetIndexPathForMoveFromRowAtIndexPath(platform::TableView&, IndexPath from,
                                                                                IndexPath proposed) {
    return proposed.section == from.section ? proposed : from;
}

void SubscriptionsViewController::moveRowAtIndexPath(platform::TableView&, IndexPath from, IndexPath to) {
    const int count = static_cast<int>(subscriptions_.size());
    // Both positions are checked against the list before it changes. Since to.row is at most count
    // - 1, it is still a valid insertion point once one element has been erased.
    if (from.section != 1 || to.section != 1 || from.row < 0 || from.row >= count || to.row < 0 || to.row >= count)
        return;
    // The target row counts positions after the removal. Moving row 1 to row 3 in A, B, C, D first
    // leaves A, C, D and then gives A, C, D, B, with no correction of the index.
    auto moved = subscriptions_[from.row];
    subscriptions_.erase(subscriptions_.begin() + from.row);
    subscriptions_.insert(subscriptions_.begin() + to.row, moved);
    updateOrdering();
}

// Deletes nothing yet: it remembers the subscription and asks the user. The bounds check also
// turns away the placeholder row, as the list is empty then.
void SubscriptionsViewController::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style,
                                                     IndexPath path) {
    if (style != platform::TableViewCellEditingStyle::Delete || path.section != 1) return;
    if (path.row < 0 || path.row >= static_cast<int>(subscriptions_.size())) return;
    subscriptionToRemove_ = subscriptions_[path.row];
    auto user = EntitiesAggregator::shared()->primaryUserForSubscriptionWithMSISDN(
        subscriptionToRemove_->msisdn().value_or(""));
    // A missing user and a missing name both become an empty string and lead to the look-up below.
    const std::string owner = user ? user->ownerName().value_or("") : "";
    if (!owner.empty()) {
        showLogoutAlertForName(owner);
        return;
    }
    std::weak_ptr<SubscriptionsViewController> weak = self<SubscriptionsViewController>();
    // The name may arrive later, so the alert is shown from the callback, and only if the screen
    // still exists.
    SelfServiceFormatting::userNameFromSubscription(subscriptionToRemove_, [weak](const std::string& name) {
        if (auto screen = weak.lock()) screen->showLogoutAlertForName(name);
    });
}

// Opens the chosen subscription in the overview. The row number serves directly as the overview's
// index, which relies on updateOrdering() having numbered the records in the order of this list.
void SubscriptionsViewController::didSelectRowAtIndexPath(platform::TableView&, IndexPath path) {
    if (path.section != 1 || !hasSubscriptionRows()) return;
    if (path.row < 0 || path.row >= static_cast<int>(subscriptions_.size())) return;
    auto self = this->self<SubscriptionsViewController>();
    auto subscription = subscriptions_[path.row];
    if (auto host = currentNavigationController()) {
        host->popToRootViewControllerAnimated(false);
        if (auto overview = std::dynamic_pointer_cast<OverviewViewController>(host->topViewController())) {
            // The overview is refreshed before it moves, so that the index is looked up in its
            // current content.
            overview->updateCollectionView();
            overview->moveCollectionViewToIndex(path.row);
            // An expired subscription also brings up the log-in for its primary user, after the
            // overview has moved to it.
            if (subscription->isSubscriptionExpired())
                overview->showLoginControllerWithUser(
                    EntitiesAggregator::shared()->primaryUserForSubscriptionWithMSISDN(
                        subscription->msisdn().value_or("")));
        }
    }
    // Runs for a valid row even when the host or the overview was not found, so the tap still
    // leads to the host's controller.
    QuarvoCore::instance()->moveToHostAppController();
}
