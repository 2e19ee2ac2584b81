#pragma once
#include <memory>
#include <string>

#include "framework/ui/QXBaseViewController.h"

class User;

// STAND-IN for the overview screen (the first screen, root of the host navigation controller) until the real
// one is built; it keeps the overview's start-up duty and its operations that others call:
// - about to appear: the bar background "Navbar_background", the bundle's display name as title, and, when
//   the store holds no subscription, a new log-in screen pushed without animation;
// - showLoginControllerWithUser: a new log-in screen for a stored user's session expiry;
// - updateCollectionView: counted (the real overview rebuilds its pages).
class OverviewViewController : public QXBaseViewController {
public:
    static constexpr const char* kBarBackgroundImage = "Navbar_background";

    static std::shared_ptr<OverviewViewController> create() { return std::make_shared<OverviewViewController>(); }

    void viewWillAppear(bool animated) override;

    void showLoginControllerWithUser(const std::shared_ptr<User>& user);
    void updateCollectionView() { ++updateCount_; }
    int updateCount() const { return updateCount_; }

private:
    int updateCount_ = 0;
};
