/*
 * Builds an account row in code, fills it from a user and runs the log-out as a two-step exchange
 * with the shared alert. Loading wakes the cell, which wires the button to logout();
 * setUserAccount() can then be called again for another account. logout() notes the account in
 * userToLogOut_ and shows the alert, whose answer either passes that account to the delegate or
 * drops it. The row itself ends no session; that is left to the delegate.
 */
#include "app/overview/LoginPopoverCell.h"

#include "app/look/SelfServiceColors.h"
#include "data/User.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

void buildLoginPopoverCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<LoginPopoverCell>();
    cell->setFrame(Rect::make(0, 0, 300, 60));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // The texts take the row's width up to the button; the login-type line may wrap to a second line.
    // A long name takes two lines in a smaller size (down to the floor) above the login-type line.
    auto name = file.make<platform::Label>(Rect::make(12, 3, 200, 28));
    name->setFont(platform::Font::named("HelveticaNeue-Medium", 16));
    name->setNumberOfLines(2);
    name->setAdjustsFontSizeToFitWidth(true);
    // Relative to the 16-point font, so the name shrinks to 9.6 points at the least.
    name->setMinimumScaleFactor(0.6);
    name->setTextColor(SelfServiceColors::selfServicePurpleColor());
    // The name label spans 3 to 31 and the line below it starts at 28, so the clear backgrounds
    // keep one label from painting over the other where they overlap.
    name->setBackgroundColor(platform::Color::clear());
    name->setAccessibilityIdentifier("accountLabel");
    auto loggedIn = file.make<platform::Label>(Rect::make(12, 28, 200, 28));
    loggedIn->setNumberOfLines(2);
    loggedIn->setFont(platform::Font::named("HelveticaNeue", 12));
    loggedIn->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
    loggedIn->setBackgroundColor(platform::Color::clear());
    loggedIn->setAccessibilityIdentifier("loggedInLabel");
    // Starts 6 points right of the labels, which end at 212, and is centred in the 60-point row
    // with 15 points above and below.
    auto button = file.make<platform::Button>(Rect::make(218, 15, 72, 30));
    button->setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    button->setTitleColor(platform::Color::whiteColor());
    button->titleLabel()->setFont(platform::Font::named("HelveticaNeue-Medium", 13));
    button->layer().setCornerRadius(4);
    button->setAccessibilityIdentifier("logoutButton");
    // The cell holds its outlets weakly, so it is the content view that keeps the labels and the
    // button alive for it; a control that is connected but not added here could vanish.
    cell->contentView()->addSubview(name);
    cell->contentView()->addSubview(loggedIn);
    cell->contentView()->addSubview(button);
    file.connect(cell, "accountLabel", name);
    file.connect(cell, "loggedInLabel", loggedIn);
    file.connect(cell, "logoutButton", button);
    file.addTopLevel(cell);
}

}  // namespace

const platform::InterfaceFileRegistration loginPopoverCellInterfaceFile("", LoginPopoverCell::kNibName,
                                                                        buildLoginPopoverCell);

std::shared_ptr<LoginPopoverCell> LoginPopoverCell::cell() {
    return platform::InterfaceFile::loadFirst<LoginPopoverCell>(kNibName);
}

LoginPopoverCell::LoginPopoverCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier) {
    outlet("accountLabel", accountLabel_);
    outlet("loggedInLabel", loggedInLabel_);
    outlet("logoutButton", logoutButton_);
}

void LoginPopoverCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    // Locks the weak outlet once and holds the button while it is being set up.
    auto button = logoutButton();
    if (!button) return;
    button->setTitle(platform::localizedString("LOGOUT", ""));
    std::weak_ptr<LoginPopoverCell> weak = self<LoginPopoverCell>();
    button->addTarget(weak, &LoginPopoverCell::logout, platform::ControlEventTouchUpInside);
}

void LoginPopoverCell::setUserAccount(std::shared_ptr<User> user) {
    userAccount_ = std::move(user);
    // With null only the stored account changes, and logout() then does nothing until another user
    // is set.
    if (!userAccount_) return;
    if (auto label = accountLabel()) label->setText(userAccount_->ownerName().value_or(""));
    // The login type doubles as the localization key, so its raw value has to match an entry in
    // the string tables. An empty type skips that look-up and leaves the prefix alone.
    const std::string loginType = userAccount_->loginType().value_or("");
    if (auto label = loggedInLabel())
        label->setText(platform::localizedString("LOGGED_IN", "") + " " +
                       (loginType.empty() ? std::string() : platform::localizedString(loginType, "")));
}

void LoginPopoverCell::logout() {
    if (!userAccount_) return;
    const std::string message = platform::localizedString("ACCOUNT_CURRENTLY_LOG_IN", "") + "\n" +
                                platform::localizedString("ACCOUNT_CURRENTLY_LOG_IN_AS", "") + " " +
                                userAccount_->ownerName().value_or("") + ".\n" +
                                platform::localizedString("ACCOUNT_LOG_OUT_SUBSCRIPTIONS", "");
    // Noted before the alert is shown, because both answer handlers work on this field and not on
    // userAccount_.
    userToLogOut_ = userAccount_;
    auto alert = SSAlertView::shared();
    // The alert is one shared object, so each request names this row as the delegate again to have
    // the answer come back here.
    alert->setDelegate(self<LoginPopoverCell>());
    alert->showAlertWithTitle(platform::localizedString("ACCOUNT_LOG_OUT", ""), message,
                              platform::localizedString("LOGOUT", ""), platform::localizedString("CANCEL", ""));
}

// The row may have been handed another account while the confirmation was open: the one it asked about goes.
void LoginPopoverCell::alertViewDidSelectActionButton(SSAlertView&) {
    // Keeps the cell alive through the delegate call, which receives *this and may cause the row
    // to be released.
    auto self = this->self<LoginPopoverCell>();
    // Moving empties the field before the delegate runs, so a second answer to the same
    // confirmation finds null and stops at the check below.
    auto user = std::move(userToLogOut_);
    if (!user) return;
    if (auto delegate = delegate_.lock()) delegate->loginCellDidLogoutUser(*this, user);
}

void LoginPopoverCell::alertViewDidSelectCancelButton(SSAlertView&) { userToLogOut_.reset(); }
