#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/screenbase/LoginScreen.h"
#include "data/DataStorage.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

class CheckBox;
class User;

// The log-in screen: a phone number (user name) and a password, the save-password box, the log-in button and
// the password-help button, below the operator's content rows of the log-in page. It checks the fields,
// logs in through the data layer and, on its own completed log-in, leaves the navigation stack and has the
// overview rebuilt. On the first start (or after an update) it can present the intro guide.
//
// The typed password never reaches the user defaults: the data layer keeps it in the secret store when the
// box is ticked (the "password" default stays ""). Interface file: "LoginViewController" (main bundle).
class LoginViewController : public LoginScreen, public platform::TextFieldDelegate {
public:
    static constexpr const char* kNibName = "LoginViewController";
    static constexpr const char* kUserNamePattern = "[-0-9 \\(\\)+]*";
    static constexpr const char* kContentReceivedNotification = "CONTENT_RECEIVED";
    static constexpr const char* kBuildNumberKey = "buildNumber";
    static constexpr const char* kBrandNameKey = "BRAND_NAME";
    static constexpr double kToastSeconds = 6;
    static constexpr int kHelpAlertTag = 2;
    static constexpr double kFormHeight = 400;
    static constexpr double kKeyboardHeight = 216;

    static std::shared_ptr<LoginViewController> create();
    // The picture behind the form, as the screen shows it.
    static std::shared_ptr<platform::Image> backgroundImage();
    // The navigation bar's picture while the screen is up (the logo), drawn at its own size over the bar and the
    // status strip.
    static std::shared_ptr<platform::Image> barImage();
    LoginViewController();
    ~LoginViewController() override;

    void setCurrentAccount(std::string account) override { currentAccount_ = std::move(account); }
    const std::string& currentAccount() const { return currentAccount_; }
    void setLoginTitle(std::string title) override { loginTitle_ = std::move(title); }
    const std::string& loginTitle() const { return loginTitle_; }

    void clearFields() override;
    // Logs in again at once with the stored user's name and kept password.
    void setupUser(const std::shared_ptr<User>& user) override;
    void loginPressed();
    void problemsToLoginPressed();
    void gestureRecogniserDidTapView();
    // The data layer's answer: a failure text for the alert queue, or the end of a load chain. Only a failure
    // of the log-in itself ends the wait; after one number's failure the next number's chain end still
    // dismisses the screen.
    void basicLoginEvent(const platform::Value& result, DataStorage::ReceiverCall why);
    void contentReceived(const platform::Notification& notification);
    void keyboardWasShown(const platform::Notification& notification);
    void keyboardWasHidden(const platform::Notification& notification);
    void scrollToActiveField();
    bool checkUsername();
    bool checkPassword();
    void notificationWithError(const std::string& text);
    void checkBoxToggle();
    void updateData();
    // The scroll view below a translucent navigation bar, over the whole view otherwise.
    void placeScrollViewBelowBar();
    void ShowIntroIfNeeded();
    void dismiss();
    std::shared_ptr<platform::NavigationController> currentNavigationController() const;

    // Screen base.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldShowCellBadges() override { return true; }
    bool shouldShowTabBarBadges() override { return true; }
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) override { return false; }

    // Content tables: a table's key is its place in `dynamicTables`.
    int numberOfSectionsInTableView(platform::TableView& table) override;
    int numberOfRowsInSection(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& table,
                                                                   platform::IndexPath) override;
    double heightForHeaderInSection(platform::TableView&, int) override { return 0; }
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int) override { return nullptr; }
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return kContentRowHeight; }

    // Text fields.
    void textFieldDidBeginEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;

    static constexpr double kContentRowHeight = 60;

    // Outlets.
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
    std::shared_ptr<platform::View> contentView() const { return contentView_; }
    std::shared_ptr<platform::ImageView> backgroundImageView() const { return backgroundImageView_; }
    std::shared_ptr<platform::Label> phoneLabel() const { return phoneLabel_; }
    std::shared_ptr<platform::Label> passLabel() const { return passLabel_; }
    std::shared_ptr<platform::TextField> usernameTextField() const { return usernameTextField_; }
    std::shared_ptr<platform::TextField> passwordTextField() const { return passwordTextField_; }
    std::shared_ptr<platform::Button> loginButton() const { return loginButton_; }
    std::shared_ptr<CheckBox> savePasswordCheckBox() const { return savePasswordCheckBox_; }
    std::shared_ptr<platform::Button> problemsToLoginButton() const { return problemsToLoginButton_; }
    std::shared_ptr<platform::TableView> topTableView() const { return topTableView_.lock(); }
    std::shared_ptr<platform::TableView> bottonTableView() const { return bottonTableView_.lock(); }
    const std::vector<std::shared_ptr<platform::TableView>>& dynamicTables() const { return dynamicTables_; }
    std::shared_ptr<platform::TextField> activeTextField() const { return activeTextField_; }

private:
    int keyOfTable(const platform::TableView& table) const;
    void registerAsReceiver();

    std::shared_ptr<platform::ScrollView> scrollView_;
    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::ImageView> backgroundImageView_;
    std::shared_ptr<platform::Label> phoneLabel_, passLabel_;
    std::shared_ptr<platform::TextField> usernameTextField_, passwordTextField_;
    std::shared_ptr<platform::Button> loginButton_;
    std::shared_ptr<CheckBox> savePasswordCheckBox_;
    std::shared_ptr<platform::Button> problemsToLoginButton_;
    std::weak_ptr<platform::TableView> topTableView_, bottonTableView_;
    std::vector<std::shared_ptr<platform::TableView>> dynamicTables_;
    std::shared_ptr<platform::TextField> activeTextField_;
    std::string currentAccount_;
    std::string loginTitle_;
    bool loginUnderWay_ = false;  // a log-in of this screen waits for its answer
};
