/*
 * Builds the last intro page and wires its start button. The registration ties kNibName to
 * buildMenuIntroView, and view() loads the page by that same name, adjusts it for short screens,
 * then sets texts and tap target. A tap runs startButtonAction, which passes it to the delegate if
 * that still exists.
 */
#include "app/shell/MenuIntroView.h"

#include "app/look/SelfServiceColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

void buildMenuIntroView(platform::InterfaceBuilder& file) {
    auto page = file.make<MenuIntroView>();
    BaseIntroView::buildPage(file, page, "Intro_menu");
    auto start = file.addView<platform::Button>(page, Rect::make(60, 450, 200, 40), page, "startButton");
    start->setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    start->setTitleColor(platform::Color::whiteColor());
    start->layer().setCornerRadius(4);
    start->setAccessibilityIdentifier("startApp");
}

}  // namespace

const platform::InterfaceFileRegistration menuIntroViewInterfaceFile("", MenuIntroView::kNibName, buildMenuIntroView);

std::shared_ptr<MenuIntroView> MenuIntroView::view() {
    auto page = platform::InterfaceFile::loadFirst<MenuIntroView>(kNibName);
    if (!page) return nullptr;
    // The title is placed first because the other two frames hang on its bottom edge: a title 40
    // high ends at 330, so the subtitle starts at 330 and the button at 400.
    if (isShortScreen()) {  // title 30 below the picture, subtitle right below it, the button 70 further
        auto title = page->titleLabel();
        title->setFrame(Rect::make(12, 260 + 30, 296, title->frame().height()));
        if (auto subtitle = page->subtitleLabel()) subtitle->setFrame(Rect::make(20, title->frame().maxY(), 280, 90));
        if (auto start = page->startButton()) start->setFrame(Rect::make(60, title->frame().maxY() + 70, 200, 40));
    }
    page->setTexts("INTRO_TITLE_3", "INTRO_BODY_3");
    if (auto start = page->startButton()) {
        start->setTitle(platform::localizedString("START_APP", ""));
        // Weak, so the button inside the page does not keep the page alive in a cycle.
        std::weak_ptr<MenuIntroView> weak = page;
        start->addTarget(weak, &MenuIntroView::startButtonAction, platform::ControlEventTouchUpInside);
    }
    return page;
}

void MenuIntroView::startButtonAction() {
    if (auto delegate = delegate_.lock()) delegate->menuIntroButtonDidTap();
}
