#pragma once
#include <memory>
#include <vector>

#include "app/overview/LoginPopoverCell.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class LoginPopoverController;
class User;

class LoginPopoverControllerDelegate {
public:
    virtual ~LoginPopoverControllerDelegate() = default;
    // An account was logged out from the pop-over.
    virtual void loginPopoverControllerDidLogoutUser(LoginPopoverController& controller) = 0;
};

// The content of the accounts pop-over: one row per logged-in owner account (stored users of role "OWNER"),
// each with a log-out button. A plain view controller (not one of the application's content screens) whose
// view comes from the interface file "LoginPopoverController". The subscription list makes it once, calls
// updatePopoverHeight right before each presentation and is its delegate.
//
// Logging an account out removes the user with every subscription no other stored user reaches, from the
// local store only. Like the list's own removal it first stops load chains still running from storing their
// replies again (the data layer turns storing back on before the next log-in or refresh), and it sends the
// "Logout" analytics event with the account and role read before the removal.
class LoginPopoverController : public platform::ViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public LoginPopoverCellDelegate {
public:
    static constexpr const char* kNibName = "LoginPopoverController";
    static constexpr const char* kLogoutEvent = "Logout";
    static constexpr double kWidth = 300;
    static constexpr double kRowHeight = 60;

    static std::shared_ptr<LoginPopoverController> create();
    LoginPopoverController();
    void viewDidLoad() override;

    // Re-reads the owner users, sizes the pop-over (300 wide, 60 per user) and reloads the rows.
    void updatePopoverHeight();
    platform::Size preferredContentSize() const { return preferredContentSize_; }
    void deleteUser(const std::shared_ptr<User>& user);
    void loginCellDidLogoutUser(LoginPopoverCell& cell, const std::shared_ptr<User>& user) override;

    // The "Logout" event's properties: "Account" (the account identifier) and "User role"; none without an
    // account identifier, only "Account" without a role.
    static platform::Value logoutEventProperties(const User& user);

    const std::vector<std::shared_ptr<User>>& users() const { return users_; }
    std::shared_ptr<LoginPopoverControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LoginPopoverControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_.lock(); }

    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return kRowHeight; }

private:
    std::vector<std::shared_ptr<User>> users_;
    std::weak_ptr<LoginPopoverControllerDelegate> delegate_;  // not owned
    std::weak_ptr<platform::TableView> tableView_;
    platform::Size preferredContentSize_{kWidth, 0};
};
