#pragma once
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/overview/OverviewCell.h"
#include "app/screenbase/DynamicContentHolder.h"
#include "platform/ui/CollectionView.h"
#include "platform/widgets/PageControl.h"

class QXNotificationView;
class Subscription;
class User;

// The first screen: the stored subscriptions of all logged-in accounts as horizontally paged pages (one
// OverviewCell each) over a page control. It pushes the log-in screen whenever nothing is stored, shows a
// toast once after a new account was saved, re-authenticates stored users silently when the application
// becomes active, and is where others ask for fresh pages, a page jump or a log-in for a stored user.
//
// The page control shows the page in view (the one that covers most of the collection view), not the page
// configured last: a swipe that snaps back leaves the dot where it was. Becoming active renews each stored
// user at most once, however many of its numbers are shown.
// Interface file: "OverviewViewController" (main bundle). Registered by class name.
class OverviewViewController : public DynamicContentHolder,
                               public platform::CollectionViewDataSource,
                               public platform::CollectionViewDelegate,
                               public OverviewCellCellDelegate {
public:
    static constexpr const char* kNibName = "OverviewViewController";
    static constexpr const char* kPage = "subscriptionoverview";
    static constexpr const char* kCellIdentifier = "OverviewCell";
    static constexpr double kToastSeconds = 4;
    static constexpr double kToastInset = 24;
    static constexpr int kToastLines = 5;
    static constexpr double kDotDiameter = 6;
    static constexpr double kPrepareDelay = 0.25;  // after the log-in screen is pushed, for prepareFirstPages
    // Laid out in each quota row label's own font by prepareFirstPages: the figures and the letters of the units.
    static constexpr const char* kFontSample = "0123456789 ,.% GBMmin left of used this month text messages Buy data";

    static std::shared_ptr<OverviewViewController> create();
    OverviewViewController();
    ~OverviewViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // Every page again (the list of subscriptions read anew).
    void updateCollectionView();
    // A number's load has ended: its page, when on screen, shows what is stored now; a page off screen is made
    // with it when it comes into view. A number the pages do not hold yet brings every page up to date, at once
    // when the screen shows, else when it appears. The other pages are left as they are.
    void updatePageOfNumber(const std::string& msisdn);
    void moveCollectionViewToIndex(int index);
    void showLoginControllerWithUser(const std::shared_ptr<User>& user);
    void resetCurrentCell();
    void showUserSavedNotification();
    static void fitToastToMessage(QXNotificationView& toast);
    // The saved-account message in `toast`, the toast as wide as a screen of `screenWidth` less its insets and as
    // tall as the message needs (fitToastToMessage).
    static void setUpSavedAccountToast(QXNotificationView& toast, double screenWidth);
    void applicationDidBecomeActive();
    void updateUser(const std::shared_ptr<User>& user);
    void setupCollectionView();
    void setupPageControl();
    // What the first pages load when they are first laid out (their pictures, the date formatters of their
    // texts), loaded beforehand: called once while the log-in screen waits for the user, so that the end of the
    // first log-in does not wait for the disk and for ICU.
    static void prepareFirstPages();

    int numberOfItemsInSection(platform::CollectionView&, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(platform::CollectionView&,
                                                                         platform::IndexPath) override;
    std::optional<platform::Size> sizeForItemAtIndexPath(platform::CollectionView&, platform::CollectionViewFlowLayout&,
                                                         platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewWillBeginDragging(platform::ScrollView&) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView&) override;

    void cellWillMoveToIndex(OverviewCell& cell, int index) override;
    void cellDidSelectLoginWithUser(OverviewCell& cell, const std::shared_ptr<User>& user) override;

    std::shared_ptr<platform::CollectionView> collectionView() const { return collectionView_.lock(); }
    std::shared_ptr<platform::PageControl> pageControl() const { return pageControl_.lock(); }
    const std::vector<std::shared_ptr<Subscription>>& allSubscriptions() const { return allSubscriptions_; }
    std::shared_ptr<OverviewCell> previousCell() const { return previousCell_; }

private:
    std::shared_ptr<OverviewCell> firstVisibleCell() const;
    void configurePage(OverviewCell& cell, platform::CollectionView& collection, int index);
    bool pageIsUpToDate(const OverviewCell& cell, const platform::CollectionView& collection, int index) const;
    // The page control's dot follows the page that fills most of the view.
    void updateCurrentPage();
    void applyBarBackground();
    // A background log-in of the user, unless it has no kept password or was renewed in this activation.
    void renew(User& user);

    std::weak_ptr<platform::CollectionView> collectionView_;
    std::weak_ptr<platform::PageControl> pageControl_;
    std::vector<std::shared_ptr<Subscription>> allSubscriptions_;
    std::shared_ptr<OverviewCell> previousCell_;
    std::set<std::string> renewedThisTime_;              // user names renewed by the activation under way
    std::unordered_map<std::string, int> pageOfNumber_;  // the page of each number in allSubscriptions_
    bool pagesOutOfDate_ = false;                        // a number came while the screen was covered
};
