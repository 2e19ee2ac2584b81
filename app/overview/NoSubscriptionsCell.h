#pragma once
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// The row the subscription list shows when no subscription is stored. Interface file "NoSubscriptionsCell"
// (reuse identifier "noSubscriptionsCell").
class NoSubscriptionsCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "NoSubscriptionsCell";
    static constexpr const char* kReuseIdentifier = "noSubscriptionsCell";

    static std::shared_ptr<NoSubscriptionsCell> cell();
    NoSubscriptionsCell();
    void awakeFromNib() override;

    std::shared_ptr<platform::Label> noSubscriptiosLabel() const { return noSubscriptiosLabel_.lock(); }
    std::shared_ptr<platform::Label> addSubscriptionLabel() const { return addSubscriptionLabel_.lock(); }

private:
    std::weak_ptr<platform::Label> noSubscriptiosLabel_;
    std::weak_ptr<platform::Label> addSubscriptionLabel_;
};
