/*
 * Lays out one intro page and fills in its look and texts. buildPage makes the subviews and
 * connects them to the outlets that the constructor registered; awakeFromNib then styles the page
 * control, so the connections must be in place by that time. setTexts looks up localized texts by
 * key and puts them into the connected labels. The outlets are weak, and each use copes with one
 * that is not set.
 */
#include "app/shell/BaseIntroView.h"

#include "app/look/SelfServiceColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Screen.h"

using platform::Rect;

BaseIntroView::BaseIntroView(Rect frame) : platform::View(frame) {
    // These names must match the ones buildPage passes to connect.
    outlet("pageControl", pageControl_);
    outlet("titleLabel", titleLabel_);
    outlet("subtitleLabel", subtitleLabel_);
}

void BaseIntroView::awakeFromNib() {
    platform::View::awakeFromNib();
    setupPageControl();
}

void BaseIntroView::setupPageControl() {
    auto dots = pageControl();
    // Without a connected page control there is nothing to style, and the page still works.
    if (!dots) return;
    dots->setNumberOfPages(kPageDots);
    dots->setCurrentPageIndicatorTintColor(SelfServiceColors::selfServicePurpleColor());
    dots->setPageIndicatorTintColor(SelfServiceColors::selfServiceGreyProgressColor());
    dots->setDotDiameter(kDotDiameter);
}

// An exact comparison: only a height of 480 counts as short, not a smaller one.
bool BaseIntroView::isShortScreen() { return platform::Screen::mainScreen()->bounds().height() == kShortScreenHeight; }

void BaseIntroView::buildPage(platform::InterfaceBuilder& file, const std::shared_ptr<BaseIntroView>& page,
                              const char* pictureName) {
    // The frames below are centred in the 320 points of width, for example 60 + 200 + 60 for the
    // picture, and stacked downwards: the title ends at 350, the subtitle starts at 355 and the
    // dots end at 520.
    page->setFrame(Rect::make(0, 0, 320, 548));
    page->setBackgroundColor(platform::Color::whiteColor());
    auto picture = file.make<platform::ImageView>(Rect::make(60, 60, 200, 200));
    picture->setImage(platform::Image::named(pictureName));
    picture->setContentMode(platform::ContentMode::ScaleAspectFit);
    auto title = file.make<platform::Label>(Rect::make(12, 290, 296, 60));
    title->setFont(platform::Font::named("HelveticaNeue-Light", 28));
    title->setTextAlignment(platform::TextAlignment::Center);
    title->setTextColor(SelfServiceColors::selfServicePurpleColor());
    title->setNumberOfLines(2);
    auto subtitle = file.make<platform::Label>(Rect::make(20, 355, 280, 90));
    subtitle->setFont(platform::Font::named("HelveticaNeue", 15));
    subtitle->setTextAlignment(platform::TextAlignment::Center);
    subtitle->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
    subtitle->setNumberOfLines(4);
    auto dots = file.make<platform::PageControl>(Rect::make(0, 500, 320, 20));
    // Being subviews keeps these views alive; the page's own outlets do not hold them.
    for (auto& view : std::vector<std::shared_ptr<platform::View>>{picture, title, subtitle, dots})
        page->addSubview(view);
    file.connect(page, "pageControl", dots);
    file.connect(page, "titleLabel", title);
    file.connect(page, "subtitleLabel", subtitle);
    file.addTopLevel(page);
}

void BaseIntroView::setTexts(const char* titleKey, const char* subtitleKey) {
    if (auto label = titleLabel()) label->setText(platform::localizedString(titleKey, ""));
    if (auto label = subtitleLabel()) label->setText(platform::localizedString(subtitleKey, ""));
}
