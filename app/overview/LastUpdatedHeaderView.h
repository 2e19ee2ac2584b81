#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The thin time-stamp strip: a clock picture and "LAST_UPDATED <time>". Its content comes from the interface
// file "LastUpdatedHeaderView", loaded with the view itself as owner whether the view is made in code or
// comes from another interface file (as inside the overview header, where it shows the "time_stamp" picture).
class LastUpdatedHeaderView : public platform::View {
public:
    static constexpr double kViewHeight = 20;
    static constexpr const char* kNibName = "LastUpdatedHeaderView";

    static std::shared_ptr<LastUpdatedHeaderView> create(platform::Rect frame = {});
    explicit LastUpdatedHeaderView(platform::Rect frame = {});

    static double viewHeight() { return kViewHeight; }
    // Loads the strip's content into this view; called once after the view exists.
    void initalizeSubviews();
    void awakeFromNib() override;

    const std::string& lastUpdatedString() const { return lastUpdatedString_; }
    void setLastUpdatedString(const std::optional<std::string>& text);

    std::shared_ptr<platform::View> container() const { return container_; }
    std::shared_ptr<platform::Label> lastUpdatedLabel() const { return lastUpdatedLabel_; }
    std::shared_ptr<platform::ImageView> imageView() const { return imageView_; }

private:
    std::shared_ptr<platform::View> container_;
    std::shared_ptr<platform::Label> lastUpdatedLabel_;
    std::shared_ptr<platform::ImageView> imageView_;
    std::string lastUpdatedString_;
    bool subviewsLoaded_ = false;
};
