#pragma once
#include <memory>

#include "app/shell/BaseIntroView.h"

// The intro guide's page on the subscription list, with its "new feature" mark (interface file
// "SubscriptionIntroView").
class SubscriptionIntroView : public BaseIntroView {
public:
    static constexpr const char* kNibName = "SubscriptionIntroView";
    static std::shared_ptr<SubscriptionIntroView> view();
    SubscriptionIntroView() { outlet("featureLabel", featureLabel_); }

    std::shared_ptr<platform::Label> featureLabel() const { return featureLabel_.lock(); }

private:
    std::weak_ptr<platform::Label> featureLabel_;
};
