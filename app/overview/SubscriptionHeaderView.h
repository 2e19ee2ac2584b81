#pragma once
#include <functional>
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The header of the subscription list's own section: the key image and the logged-in owner account(s). A touch
// that ends on it runs the onTap action its owner set (the list shows its accounts pop-over). Interface file
// "SubscriptionHeaderView".
class SubscriptionHeaderView : public platform::View {
public:
    static constexpr const char* kNibName = "SubscriptionHeaderView";

    static std::shared_ptr<SubscriptionHeaderView> view();
    explicit SubscriptionHeaderView(platform::Rect frame = {});
    void awakeFromNib() override;
    void touchesEnded(const platform::Touches& touches, const platform::Event* event) override;

    std::shared_ptr<platform::ImageView> keyImageView() const { return keyImageView_.lock(); }
    std::shared_ptr<platform::Label> accountLabel() const { return accountLabel_.lock(); }
    // Set by the owning list; the action holds its owner weakly.
    void setOnTap(std::function<void()> action) { onTap_ = std::move(action); }

private:
    std::weak_ptr<platform::ImageView> keyImageView_;
    std::weak_ptr<platform::Label> accountLabel_;
    std::function<void()> onTap_;
};
