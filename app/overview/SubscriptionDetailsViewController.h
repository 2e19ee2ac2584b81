#pragma once
#include <memory>
#include <string>

#include "app/overview/ScreenInputs.h"
#include "app/overview/SubscriptionInfoView.h"
#include "app/screenbase/DynamicContentHolder.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

class SubscriptionDetailsViewController;

// Told when the user gave the subscription a new display name.
class SubscriptionDetailsViewControllerDelegate {
public:
    virtual ~SubscriptionDetailsViewControllerDelegate() = default;
    virtual void subscriptionDetailsControllerDidChangeSubscriptionName(SubscriptionDetailsViewController& controller,
                                                                        const std::string& name) = 0;
};

// The facts of one subscription, a field to give it a nickname (stored at once, and reported to the
// delegate, the overview page's header) and the content rows of page "subscriptiondetails", position
// "bottom", below the facts. Made by class name with the plain initialiser (interface file named like the
// class) and given its subscription before it loads.
class SubscriptionDetailsViewController : public DynamicContentHolder,
                                          public ScreenInputs,
                                          public platform::TextFieldDelegate {
public:
    static constexpr const char* kClassName = "SubscriptionDetailsViewController";
    static constexpr const char* kNibName = "SubscriptionDetailsViewController";
    static constexpr const char* kPage = "subscriptiondetails";
    static constexpr const char* kPosition = "bottom";
    static constexpr double kRowHeight = 60;

    static std::shared_ptr<SubscriptionDetailsViewController> create();
    SubscriptionDetailsViewController();

    void setSubscription(std::shared_ptr<Subscription> subscription) override {
        DynamicContentHolder::setSubscription(std::move(subscription));
    }
    std::shared_ptr<SubscriptionDetailsViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SubscriptionDetailsViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void viewDidLoad() override;
    void setupInfoView();
    void updateTableViewFrame();
    bool textFieldShouldReturn(platform::TextField& field) override;

    int numberOfSectionsInTableView(platform::TableView&) override;
    int numberOfRowsInSection(platform::TableView&, int section) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return kRowHeight; }

    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_.lock(); }
    std::shared_ptr<platform::Label> subsNameLabel() const { return subsNameLabel_.lock(); }
    std::shared_ptr<platform::TextField> subsNameTextField() const { return subsNameTextField_.lock(); }
    std::shared_ptr<platform::Label> subscriptionHeaderLabel() const { return subscriptionHeaderLabel_.lock(); }
    std::shared_ptr<platform::View> infoPlacementView() const { return infoPlacementView_; }
    std::shared_ptr<SubscriptionInfoView> infoView() const { return infoView_; }

private:
    std::weak_ptr<platform::ScrollView> scrollView_;
    std::weak_ptr<platform::Label> subsNameLabel_;
    std::weak_ptr<platform::TextField> subsNameTextField_;
    std::weak_ptr<platform::Label> subscriptionHeaderLabel_;
    std::shared_ptr<platform::View> infoPlacementView_;
    std::shared_ptr<SubscriptionInfoView> infoView_;
    std::weak_ptr<SubscriptionDetailsViewControllerDelegate> delegate_;  // not owned
};
