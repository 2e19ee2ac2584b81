#pragma once
#include <memory>

#include "app/look/SSAlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class LoginPopoverCell;
class User;

class LoginPopoverCellDelegate {
public:
    virtual ~LoginPopoverCellDelegate() = default;
    // The user confirmed the log-out of the row's account.
    virtual void loginCellDidLogoutUser(LoginPopoverCell& cell, const std::shared_ptr<User>& user) = 0;
};

// A row of the accounts pop-over: the owner's name, "logged in" with the kind of log-in, and a log-out button
// that asks for confirmation first. Interface file "LoginPopoverCell" (reuse identifier "LoginPopoverCell").
class LoginPopoverCell : public platform::TableViewCell, public SSAlertViewDelegate {
public:
    static constexpr const char* kNibName = "LoginPopoverCell";
    static constexpr const char* kReuseIdentifier = "LoginPopoverCell";

    static std::shared_ptr<LoginPopoverCell> cell();
    LoginPopoverCell();
    void awakeFromNib() override;

    std::shared_ptr<User> userAccount() const { return userAccount_; }
    void setUserAccount(std::shared_ptr<User> user);
    void setDelegate(std::weak_ptr<LoginPopoverCellDelegate> delegate) { delegate_ = std::move(delegate); }

    // The log-out button's action: the confirmation.
    void logout();
    void alertViewDidSelectActionButton(SSAlertView&) override;
    void alertViewDidSelectCancelButton(SSAlertView&) override;

    std::shared_ptr<platform::Label> accountLabel() const { return accountLabel_.lock(); }
    std::shared_ptr<platform::Label> loggedInLabel() const { return loggedInLabel_.lock(); }
    std::shared_ptr<platform::Button> logoutButton() const { return logoutButton_.lock(); }

private:
    std::shared_ptr<User> userAccount_;
    std::shared_ptr<User> userToLogOut_;                // the account the open confirmation is about
    std::weak_ptr<LoginPopoverCellDelegate> delegate_;  // not owned
    std::weak_ptr<platform::Label> accountLabel_;
    std::weak_ptr<platform::Label> loggedInLabel_;
    std::weak_ptr<platform::Button> logoutButton_;
};
