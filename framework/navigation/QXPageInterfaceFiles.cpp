/*
 * Builds the view trees of four navigation screens in code and hands them to an InterfaceBuilder.
 * Each builder nests its views under one root, names the ones its screen needs with connect, and
 * registers the root as the top-level object. Three pages start from screenView, which does this
 * for the root; the menu does it itself. Frames describe a 320-wide layout that the autoresizing
 * masks stretch to the real size, so a frame and its mask have to be changed together.
 */
#include "framework/navigation/QXPageInterfaceFiles.h"

#include "framework/core/QuarvoBundle.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"

using platform::InterfaceBuilder;
using platform::Rect;

namespace {

constexpr unsigned kFlexibleSize = platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight;

// The root leaves here already connected as "view" and registered, so a page builder has just its
// own subviews and outlets to add.
std::shared_ptr<platform::View> screenView(InterfaceBuilder& file) {
    auto view = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    view->setAutoresizingMask(kFlexibleSize);
    view->setBackgroundColor(platform::Color::whiteColor());
    file.connect("view", view);
    file.addTopLevel(view);
    return view;
}

// A page's action button: a white title on the framework's purple button picture (the newer look puts its own
// picture of the same colour in place when the page loads).
std::shared_ptr<platform::Button> actionButton(InterfaceBuilder& file, Rect frame) {
    auto button = file.make<platform::Button>(frame);
    button->setTitleColor(platform::Color::whiteColor());
    button->setBackgroundImage(platform::Image::named("QuarvoBundle.bundle/general.png"), platform::ControlStateNormal);
    button->setBackgroundImage(platform::Image::named("QuarvoBundle.bundle/general-active.png"),
                               platform::ControlStateHighlighted);
    // With a flexible top margin and a fixed height, the button keeps its distance from the bottom
    // edge as the page grows or shrinks.
    button->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin);
    return button;
}

void buildMenuScreen(InterfaceBuilder& file) {
    auto view = file.make<platform::View>(Rect::make(0, 0, 320, 568));
    view->setAutoresizingMask(kFlexibleSize);
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 568));
    table->setAutoresizingMask(kFlexibleSize);
    // The table is clear and this root, unlike the one from screenView, gets no white background.
    table->setBackgroundColor(platform::Color::clear());
    table->setSeparatorColor(platform::Color::rgba(1, 1, 1, 0.12));
    view->addSubview(table);
    file.connect("view", view);
    file.connect("tableView", table);
    file.addTopLevel(view);
}

void buildInAppHtml(InterfaceBuilder& file) {
    auto view = screenView(file);
    // Starts at the root's full bounds, so the flexible mask keeps the page covered at other
    // sizes.
    auto web = file.make<platform::WebView>(view->bounds());
    web->setAutoresizingMask(kFlexibleSize);
    web->setScalesPageToFit(true);
    view->addSubview(web);
    file.connect("webView", web);
}

void buildNews(InterfaceBuilder& file) {
    auto view = screenView(file);
    auto picture = file.make<platform::ImageView>(Rect::make(10, 10, 300, 200));
    picture->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    auto text = file.make<platform::TextView>(Rect::make(10, 220, 300, 220));
    // The text takes up the whole change in height. On a page 416 high instead of 504 it shrinks
    // by 88 to 132 and ends at 352, while the button moves up by the same 88 from 450 to 362, so
    // the gap of 10 between them stays.
    text->setAutoresizingMask(kFlexibleSize);
    auto button = actionButton(file, Rect::make(10, 450, 300, 44));
    // The element type is spelled out because the three pointers have different types, which a
    // plain braced list cannot deduce.
    for (auto& subview : std::initializer_list<std::shared_ptr<platform::View>>{picture, text, button})
        view->addSubview(subview);
    file.connect("newsImageView", picture);
    file.connect("newsTextView", text);
    file.connect("newsReadMoreButton", button);
}

void buildAppPromo(InterfaceBuilder& file) {
    auto view = screenView(file);
    // The icon and the picture are downloaded: whatever their shape, they are shown in it.
    auto icon = file.make<platform::ImageView>(Rect::make(10, 10, 57, 57));
    icon->setContentMode(platform::ContentMode::ScaleAspectFit);
    // The title column starts at 10 + 57 + 10 = 77, clear of the icon, and its width of 233 ends
    // at 310, level with the picture below.
    auto title = file.make<platform::Label>(Rect::make(77, 14, 233, 22));
    title->setFont(platform::Font::named("HelveticaNeue-Medium", 17));
    auto subtitle = file.make<platform::Label>(Rect::make(77, 40, 233, 18));
    subtitle->setFont(platform::Font::named("HelveticaNeue", 13));
    subtitle->setTextColor(platform::Color::gray());
    auto picture = file.make<platform::ImageView>(Rect::make(10, 77, 300, 160));
    picture->setContentMode(platform::ContentMode::ScaleAspectFit);
    picture->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    auto text = file.make<platform::TextView>(Rect::make(10, 245, 300, 195));
    text->setAutoresizingMask(kFlexibleSize);
    auto button = actionButton(file, Rect::make(10, 450, 300, 44));
    for (auto& subview :
         std::initializer_list<std::shared_ptr<platform::View>>{icon, title, subtitle, picture, text, button})
        view->addSubview(subview);
    file.connect("appIconImageView", icon);
    file.connect("appTitle", title);
    file.connect("appSubtitle", subtitle);
    file.connect("appImageView", picture);
    file.connect("appTextView", text);
    file.connect("appActionButton", button);
}

}  // namespace

// The leading :: picks the file-local function; without it the name would find this member itself
// and recurse without end.
void QXPageInterfaceFiles::buildMenuScreen(InterfaceBuilder& file) { ::buildMenuScreen(file); }
void QXPageInterfaceFiles::buildInAppHtml(InterfaceBuilder& file) { ::buildInAppHtml(file); }
void QXPageInterfaceFiles::buildNews(InterfaceBuilder& file) { ::buildNews(file); }
void QXPageInterfaceFiles::buildAppPromo(InterfaceBuilder& file) { ::buildAppPromo(file); }
