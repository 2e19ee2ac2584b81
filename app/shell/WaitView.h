#pragma once
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/widgets/IndefiniteProgressRing.h"

// The application's full-window wait overlay (interface file "WaitView" of the main bundle): a background
// picture, a greeting, the text of the current wait and a brand-purple progress ring. It covers whatever
// view it is added to.
class WaitView : public platform::View {
public:
    static constexpr const char* kNibName = "WaitView";
    static constexpr double kRingRadius = 80;
    static constexpr double kRingThickness = 15;
    static constexpr double kTallScreenActivityShift = 35;

    // A new overlay from the interface file.
    static std::shared_ptr<WaitView> loadFromNib();

    WaitView();

    std::shared_ptr<platform::Label> waitText() const { return waitText_; }
    std::shared_ptr<platform::View> activityView() const { return activityView_; }
    std::shared_ptr<platform::ImageView> backgroundImgaeView() const { return backgroundImgaeView_.lock(); }
    std::shared_ptr<platform::Label> greatingLabel() const { return greatingLabel_.lock(); }
    std::shared_ptr<platform::ImageView> imageView() const { return imageView_.lock(); }
    // The ring inside the activity view.
    std::shared_ptr<platform::IndefiniteProgressRing> progressRing() const { return progressRing_; }

    void awakeFromNib() override;
    void willMoveToSuperview(platform::View* newSuperview) override;

private:
    std::shared_ptr<platform::Label> waitText_;
    std::shared_ptr<platform::View> activityView_;
    std::weak_ptr<platform::ImageView> backgroundImgaeView_;
    std::weak_ptr<platform::Label> greatingLabel_;
    std::weak_ptr<platform::ImageView> imageView_;
    std::shared_ptr<platform::IndefiniteProgressRing> progressRing_;
};
