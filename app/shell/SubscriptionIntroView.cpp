/*
 * Builds the subscription intro page in code and registers that builder under the nib name view()
 * loads by, so the two names must stay equal. The builder sets the feature label's frame and
 * styling; view() then adjusts the layout for short screens and fills in the texts.
 */
#include "app/shell/SubscriptionIntroView.h"

#include "app/look/SelfServiceColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

void buildSubscriptionIntroView(platform::InterfaceBuilder& file) {
    auto page = file.make<SubscriptionIntroView>();
    BaseIntroView::buildPage(file, page, "Intro_subscriptions");
    // Centred on a width of 320: 110 + 100 leaves 110 on the right. Its text is set later, in
    // view().
    auto feature = file.addView<platform::Label>(page, Rect::make(110, 30, 100, 22), page, "featureLabel");
    feature->setFont(platform::Font::named("HelveticaNeue-Medium", 12));
    feature->setTextAlignment(platform::TextAlignment::Center);
    feature->setTextColor(platform::Color::whiteColor());
    feature->setBackgroundColor(SelfServiceColors::selfServiceOrangeColor());
}

}  // namespace

const platform::InterfaceFileRegistration subscriptionIntroViewInterfaceFile("", SubscriptionIntroView::kNibName,
                                                                             buildSubscriptionIntroView);

std::shared_ptr<SubscriptionIntroView> SubscriptionIntroView::view() {
    auto page = platform::InterfaceFile::loadFirst<SubscriptionIntroView>(kNibName);
    if (!page) return nullptr;
    if (isShortScreen()) {  // title 296 x 25, 37 below the picture; subtitle 5 below the title
        auto title = page->titleLabel();
        title->setFrame(Rect::make(12, 260 + 37, 296, 25));
        title->setFont(platform::Font::named("HelveticaNeue-Light", 24));
        // Reads the title's new frame, so the title must be placed first: it ends at 297 + 25 =
        // 322, which puts the subtitle at 327.
        if (auto subtitle = page->subtitleLabel())
            subtitle->setFrame(Rect::make(20, title->frame().maxY() + 5, 280, 90));
    }
    page->setTexts("INTRO_TITLE_2", "INTRO_BODY_2");
    if (auto feature = page->featureLabel()) feature->setText(platform::localizedString("NEW_FEATURE", ""));
    return page;
}
