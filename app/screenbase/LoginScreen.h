#pragma once
#include <memory>
#include <string>

#include "app/screenbase/DynamicContentHolder.h"

class User;

// The log-in screen as the screens below the shell see it: the shell builds it (ScreenHost::makeLoginScreen),
// the overview and the subscriptions list push it.
class LoginScreen : public DynamicContentHolder {
public:
    // The user name the form starts with.
    virtual void setCurrentAccount(std::string account) = 0;
    // The title over the form ("Add subscription" when a number is added).
    virtual void setLoginTitle(std::string title) = 0;
    virtual void clearFields() = 0;
    // Logs in again at once with the stored user's name and kept password.
    virtual void setupUser(const std::shared_ptr<User>& user) = 0;
};
