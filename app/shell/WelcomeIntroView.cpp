/*
 * Registers the welcome page's interface file, whose layout comes from the shared
 * BaseIntroView::buildPage with the "Intro_welcome" picture name, and makes pages from it. view()
 * loads a page, adapts its title to short screens and then sets its texts.
 */
#include "app/shell/WelcomeIntroView.h"

#include "app/look/SelfServiceColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

void buildWelcomeIntroView(platform::InterfaceBuilder& file) {
    BaseIntroView::buildPage(file, file.make<WelcomeIntroView>(), "Intro_welcome");
}

}  // namespace

const platform::InterfaceFileRegistration welcomeIntroViewInterfaceFile("", WelcomeIntroView::kNibName,
                                                                        buildWelcomeIntroView);

// Returns null when the interface file yields no page, so callers check the result.
std::shared_ptr<WelcomeIntroView> WelcomeIntroView::view() {
    auto page = platform::InterfaceFile::loadFirst<WelcomeIntroView>(kNibName);
    if (!page) return nullptr;
    if (isShortScreen()) {  // title 296 x 40 in a smaller font
        auto title = page->titleLabel();
        // Keeps the title's vertical position; 12 + 296 leaves an equal margin of 12 on a 320 wide
        // page.
        title->setFrame(Rect::make(12, title->frame().origin.y, 296, 40));
        title->setFont(platform::Font::named("HelveticaNeue-Light", 24));
    }
    page->setTexts("INTRO_TITLE_1", "INTRO_BODY_1");
    return page;
}
