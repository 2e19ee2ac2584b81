#pragma once
#include <memory>

#include "platform/foundation/Object.h"

namespace platform {
class Timer;
}
class User;

// One logged-in user's session timer. It fires once, "token_timeout" seconds after its last set-up, and then
// renews the session silently with the user's kept password, or asks the user to log in again
// (LOGIN_EXPIRED, with LOGIN_AGAIN and CANCEL). A lifetime of 0 or less (or none) means the back end gave no
// lifetime: no timer runs, and an expired session is noticed by the back end's 401 instead.
//
// Owned by its User in memory; the user is held weakly. A user that has been logged out (deleted from the
// store) is never renewed nor asked: the timer stops instead.
class ExpirationTimer : public platform::Object {
public:
    static std::shared_ptr<ExpirationTimer> create();
    ~ExpirationTimer() override;

    std::shared_ptr<User> user() const { return user_.lock(); }
    void setUser(std::weak_ptr<User> user) { user_ = std::move(user); }

    // Stops the run-loop timer and schedules a new one of "token_timeout" seconds.
    void setupTimer();
    // The timer's firing: silent log-in with a kept password, else the LOGIN_EXPIRED alert. Stops the timer.
    void updateSession();
    void stopTimer();
    bool isRunning() const;

    // The alert's buttons.
    void alertViewDidSelectActionButton();
    void alertViewDidSelectCancelButton();

    // The session lifetime in seconds: the user default "token_timeout" read as an integer (absent: 0).
    static long long tokenTimeout();

private:
    ExpirationTimer() = default;

    std::shared_ptr<platform::Timer> timer_;
    std::weak_ptr<User> user_;
};
