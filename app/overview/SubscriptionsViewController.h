#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/look/SSAlertView.h"
#include "app/overview/LoginPopoverController.h"
#include "app/screenbase/DynamicContentHolder.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/widgets/PopoverController.h"

class Subscription;
class User;

// The side menu's list of every subscription of every logged-in account, in the overview's page order.
// Selecting a row jumps the overview to that page; in editing mode rows are reordered (the order is stored in
// Subscription.orderNumber, row i = page i) and removed after a confirmation (removing a subscription of an
// owner account logs the whole account out). Content rows of page "subscriptionlist" stand above (section 0,
// "top") and below (section 2, "bottom") the list (section 1). Made by class name with the plain initialiser;
// interface file "SubscriptionsViewController".
//
// Touching the list's section header opens the accounts pop-over (LoginPopoverController), anchored on the
// header's right quarter with the arrow up; logging an account out there removes its rows here and its pages
// from the overview, and renumbers the order of the rows that stay.
class SubscriptionsViewController : public DynamicContentHolder,
                                    public SSAlertViewDelegate,
                                    public LoginPopoverControllerDelegate,
                                    public platform::PopoverControllerDelegate {
public:
    static constexpr const char* kClassName = "SubscriptionsViewController";
    static constexpr const char* kNibName = "SubscriptionsViewController";
    static constexpr const char* kPage = "subscriptionlist";
    static constexpr const char* kOwnerRole = "OWNER";
    static constexpr double kContentRowHeight = 60;
    static constexpr double kSubscriptionRowHeight = 100;
    static constexpr double kListHeaderHeight = 32;
    static constexpr double kClearFieldsDelay = 0.3;

    static std::shared_ptr<SubscriptionsViewController> create();
    SubscriptionsViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void updateSubscriptionsList();
    void updateOrdering();
    void setupEditButton();
    void editCell();
    void setupPopover();
    void showPopover();
    std::shared_ptr<platform::NavigationController> currentNavigationController() const;
    void addSubscriptionButtonAction();
    void showLogoutAlertForName(const std::string& name);
    void alertViewDidSelectActionButton(SSAlertView&) override;
    void deleteUserForSubscriptionSubscription(const std::shared_ptr<Subscription>& subscription);
    void updateOverviewScreen();
    void loginPopoverControllerDidLogoutUser(LoginPopoverController& controller) override;

    // Table.
    int numberOfSectionsInTableView(platform::TableView&) override { return 3; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int section) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;
    bool canEditRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    bool canMoveRowAtIndexPath(platform::TableView&, platform::IndexPath path) override {
        return path.section == 1 && hasSubscriptionRows();
    }
    platform::IndexPath targetIndexPathForMoveFromRowAtIndexPath(platform::TableView&, platform::IndexPath from,
                                                                 platform::IndexPath proposed) override;
    void moveRowAtIndexPath(platform::TableView&, platform::IndexPath from, platform::IndexPath to) override;
    void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle, platform::IndexPath) override;
    bool implementsCommitEditingStyle() const override { return true; }
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

    const std::vector<std::shared_ptr<Subscription>>& subscriptions() const { return subscriptions_; }
    std::shared_ptr<Subscription> subscriptionToRemove() const { return subscriptionToRemove_; }
    std::shared_ptr<platform::BarButtonItem> editButton() const { return editButton_; }
    bool isEditing() const { return isEditing_; }
    std::shared_ptr<platform::Button> addSubscriptionButton() const { return addSubscriptionButton_.lock(); }
    std::shared_ptr<LoginPopoverController> loginPopoverController() const { return loginPopoverController_; }
    std::shared_ptr<platform::PopoverController> popoverViewController() const { return popoverViewController_; }

private:
    bool hasSubscriptionRows() const { return !subscriptions_.empty(); }
    // Removing the subscription logs its whole account out (its primary user is an owner).
    static bool removesWholeAccount(const std::shared_ptr<Subscription>& subscription);

    std::vector<std::shared_ptr<Subscription>> subscriptions_;
    std::shared_ptr<Subscription> subscriptionToRemove_;
    std::shared_ptr<platform::BarButtonItem> editButton_;
    bool isEditing_ = false;
    bool listOutOfDate_ = false;  // numbers stored while the list was being edited
    std::weak_ptr<platform::Button> addSubscriptionButton_;
    std::shared_ptr<LoginPopoverController> loginPopoverController_;
    std::shared_ptr<platform::PopoverController> popoverViewController_;
};
