#pragma once
#include <memory>

#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/widgets/PageControl.h"

// One page of the intro guide: a picture, a title, a subtitle and the three-dot page control.
class BaseIntroView : public platform::View {
public:
    static constexpr int kPageDots = 3;
    static constexpr double kDotDiameter = 6;
    static constexpr double kShortScreenHeight = 480;

    explicit BaseIntroView(platform::Rect frame = {});

    // The dot look: three dots, the current one in the brand purple, dot diameter 6.
    void setupPageControl();
    void awakeFromNib() override;

    std::shared_ptr<platform::PageControl> pageControl() const { return pageControl_.lock(); }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<platform::Label> subtitleLabel() const { return subtitleLabel_.lock(); }

    // The pages' interface-file builders share the layout: picture, title, subtitle, page control.
    static void buildPage(platform::InterfaceBuilder& file, const std::shared_ptr<BaseIntroView>& page,
                          const char* pictureName);

protected:
    static bool isShortScreen();
    void setTexts(const char* titleKey, const char* subtitleKey);

private:
    std::weak_ptr<platform::PageControl> pageControl_;
    std::weak_ptr<platform::Label> titleLabel_;
    std::weak_ptr<platform::Label> subtitleLabel_;
};
