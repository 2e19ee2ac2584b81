/*
 * Builds the shared views of the framework in code: the list with its two row templates, the
 * notification bar and the parts of the side menu. The pieces are added to the file as top-level
 * objects, so a loader gets them side by side and not as one tree. Within a piece, subviews are
 * connected by name to the outlets of that piece, not to the file's owner. Frames assume a width
 * of 320 points.
 */
#include "framework/ui/QXInterfaceFiles.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/ui/QXBannerMenuItemCell.h"
#include "framework/ui/QXCustomTableViewCell.h"
#include "framework/ui/QXListView.h"
#include "framework/ui/QXListViewCell.h"
#include "framework/ui/QXMenuHeaderView.h"
#include "framework/ui/QXMenuItemCell.h"
#include "framework/ui/QXMenuSectionHeaderView.h"
#include "framework/ui/QXNotificationView.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/widgets/RevealContainerController.h"

using platform::InterfaceBuilder;
using platform::Rect;

namespace {

// A list row: icon on the left, title over subtitle, or a title alone in the row's middle.
std::shared_ptr<QXListViewCell> makeRow(InterfaceBuilder& file, int tag, double height, double iconSide,
                                        bool withSubtitle) {
    // With height 64, icon side 40 and a subtitle, the icon sits at y 12, the texts start at x 60,
    // the title at y 12 and the subtitle at y 34. With height 54, side 30 and no subtitle, the
    // icon is again at y 12, the texts start at x 50 and the title is centred at y 16.5.
    auto cell = file.make<QXListViewCell>(platform::TableViewCellStyle::Default, "");
    cell->setTag(tag);
    cell->setFrame(Rect::make(0, 0, 320, height));
    const double iconY = (height - iconSide) / 2;
    auto icon = file.make<platform::ImageView>(Rect::make(10, iconY, iconSide, iconSide));
    icon->setContentMode(platform::ContentMode::ScaleAspectFit);
    // Ten points of margin before the icon and ten after it. The text widths of 310 - textX leave
    // the same margin on the right.
    const double textX = 20 + iconSide;
    const double titleY = withSubtitle ? height / 2 - 20 : (height - 21) / 2;
    auto title = file.make<platform::Label>(Rect::make(textX, titleY, 310 - textX, 21));
    title->setFont(platform::Font::named("HelveticaNeue-Medium", 16));
    cell->contentView()->addSubview(icon);
    cell->contentView()->addSubview(title);
    file.connect(cell, "iconImage", icon);
    file.connect(cell, "titleText", title);
    // In a row without a subtitle, "subtitleText" stays unconnected, so code that fills rows of
    // both kinds must allow for a missing label.
    if (withSubtitle) {
        auto subtitle = file.make<platform::Label>(Rect::make(textX, height / 2 + 2, 310 - textX, 18));
        subtitle->setFont(platform::Font::named("HelveticaNeue", 13));
        subtitle->setTextColor(platform::Color::gray());
        cell->contentView()->addSubview(subtitle);
        file.connect(cell, "subtitleText", subtitle);
    }
    return cell;
}

// The table is a subview of the list, while the two rows are top-level objects of their own, to
// serve as templates.
void buildListView(InterfaceBuilder& file) {
    auto list = file.make<QXListView>();
    list->setFrame(Rect::make(0, 0, 320, 460));
    list->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 460));
    table->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    list->addSubview(table);
    file.connect(list, "tableView", table);
    file.addTopLevel(list);
    // The tag is what tells the two row templates apart, as both are of the same class.
    file.addTopLevel(makeRow(file, QXInterfaceFiles::kSupportRowTag, 64, 40, true));
    file.addTopLevel(makeRow(file, QXInterfaceFiles::kPhoneSupportRowTag, 54, 30, false));
}

void buildNotificationView(InterfaceBuilder& file) {
    auto toast = file.make<QXNotificationView>();
    // The label is 40 high with 5 points above and below, which fills the 50. Width alone is
    // flexible, so the bar keeps its height on wider screens.
    toast->setFrame(Rect::make(0, 0, 320, 50));
    toast->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    auto label = file.make<platform::Label>(Rect::make(10, 5, 300, 40));
    label->setFont(platform::Font::named("HelveticaNeue-Medium", 15));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setBackgroundColor(platform::Color::clear());
    label->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    toast->addSubview(label);
    file.connect(toast, "messageLabel", label);
    file.addTopLevel(toast);
}

// The side menu's views: header, section header and the three kinds of row, on the menu's dark background. The
// menu is seen beside the front, which stands aside by the reveal width (260 points): texts end left of it, and a
// banner's picture fits between the margins that leaves it.
constexpr double kMenuTextEnd = 252;
constexpr double kMenuBannerMargin = 10;
// With the reveal width of 260 this gives 260 - 2 * 10 = 240 points.
constexpr double kMenuBannerWidth =
    platform::RevealContainerController::defaultRearViewRevealWidth - 2 * kMenuBannerMargin;

// A row's title: one line beside the row's icon, shrinking a little for a longer operator title.
std::shared_ptr<platform::Label> menuRowTitle(InterfaceBuilder& file);

// The clear background lets the menu's own colour show through behind the text.
std::shared_ptr<platform::Label> menuLabel(InterfaceBuilder& file, Rect frame, const char* font, double size,
                                           platform::Color color) {
    auto label = file.make<platform::Label>(frame);
    label->setFont(platform::Font::named(font, size));
    label->setTextColor(color);
    label->setBackgroundColor(platform::Color::clear());
    return label;
}

// Starts at 46, nine points after the icon that ends at 12 + 25 = 37, and is 252 - 46 = 206 wide.
// The scale factor lets the 15 point font shrink to 12 points at the least.
std::shared_ptr<platform::Label> menuRowTitle(InterfaceBuilder& file) {
    auto title =
        menuLabel(file, Rect::make(46, 12, kMenuTextEnd - 46, 21), "HelveticaNeue", 15, platform::Color::whiteColor());
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.8);
    return title;
}

void buildMenu(InterfaceBuilder& file) {
    const auto white = platform::Color::whiteColor();
    const auto pale = platform::Color::white(0.8);

    // The header starts under the status strip (the menu's table keeps the strip's height above its content); its
    // picture runs on up behind the strip.
    const double strip = QXMenuHeaderView::kStatusStripHeight;
    // The positions in the header are first measured from the top of the 90 point picture and then
    // moved up by the strip height. The picture thus runs from -strip to 90 - strip, exactly the
    // header's bottom edge; a view added here needs the same subtraction.
    auto header = file.make<QXMenuHeaderView>(Rect::make(0, 0, 320, 90 - strip));
    auto background = file.make<platform::ImageView>(Rect::make(0, -strip, 320, 90));
    background->setContentMode(platform::ContentMode::ScaleToFill);
    background->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto icon = file.make<platform::ImageView>(Rect::make(12, 28 - strip, 44, 44));
    icon->setContentMode(platform::ContentMode::ScaleAspectFit);
    auto title = menuLabel(file, Rect::make(66, 30 - strip, kMenuTextEnd - 66, 22), "HelveticaNeue-Medium", 18, white);
    auto subtitle = menuLabel(file, Rect::make(66, 54 - strip, kMenuTextEnd - 66, 16), "HelveticaNeue", 12, pale);
    // The order matters: the background goes in first, so the icon and the texts are drawn over
    // it.
    for (auto& view : std::initializer_list<std::shared_ptr<platform::View>>{background, icon, title, subtitle})
        header->addSubview(view);
    file.connect(header, "headerBackgroundImage", background);
    file.connect(header, "iconImage", icon);
    file.connect(header, "titleText", title);
    file.connect(header, "subtitleText", subtitle);
    file.addTopLevel(header);

    auto section = file.make<QXMenuSectionHeaderView>(Rect::make(0, 0, 320, 28.6));
    // Black at a quarter of full opacity, which darkens the menu behind the section header without
    // hiding it.
    section->setBackgroundColor(platform::Color::rgba(0, 0, 0, 0.25));
    auto sectionTitle = menuLabel(file, Rect::make(12, 6, kMenuTextEnd - 12, 17), "HelveticaNeue-Bold", 12, pale);
    section->addSubview(sectionTitle);
    file.connect(section, "titleText", sectionTitle);
    file.addTopLevel(section);

    auto item = file.make<QXMenuItemCell>();
    item->setFrame(Rect::make(0, 0, 320, 45));
    item->setBackgroundColor(platform::Color::clear());
    // The icon spans 10 to 35 and the title 12 to 33, so both are centred at 22.5 in the row of
    // 45.
    auto itemIcon = file.make<platform::ImageView>(Rect::make(12, 10, 25, 25));
    itemIcon->setContentMode(platform::ContentMode::ScaleAspectFit);
    auto itemTitle = menuRowTitle(file);
    item->contentView()->addSubview(itemIcon);
    item->contentView()->addSubview(itemTitle);
    file.connect(item, "iconImage", itemIcon);
    file.connect(item, "titleText", itemTitle);
    file.addTopLevel(item);

    auto banner = file.make<QXBannerMenuItemCell>();
    banner->setFrame(Rect::make(0, 0, 320, 80));
    banner->setBackgroundColor(platform::Color::clear());
    // Its row takes the height of the picture drawn at this width (the content agent measures it).
    auto bannerImage = file.make<platform::ImageView>(Rect::make(kMenuBannerMargin, 0, kMenuBannerWidth, 80));
    bannerImage->setContentMode(platform::ContentMode::ScaleAspectFit);
    // The picture follows the row's height while its width stays fixed; the aspect-fit mode keeps
    // its proportions when the two do not match.
    bannerImage->setAutoresizingMask(platform::AutoresizingFlexibleHeight);
    banner->contentView()->addSubview(bannerImage);
    file.connect(banner, "appBannerImage", bannerImage);
    file.addTopLevel(banner);

    auto custom = file.make<QXCustomTableViewCell>();
    custom->setFrame(Rect::make(0, 0, 320, 45));
    custom->setBackgroundColor(platform::Color::clear());
    auto customIcon = file.make<platform::ImageView>(Rect::make(12, 10, 25, 25));
    customIcon->setContentMode(platform::ContentMode::ScaleAspectFit);
    auto customTitle = menuRowTitle(file);
    // The cell holds these two views by weak outlets, so being in the content view is what keeps
    // them alive once the local pointers here are gone.
    custom->contentView()->addSubview(customIcon);
    custom->contentView()->addSubview(customTitle);
    file.connect(custom, "iconImage", customIcon);
    // The spelling "titleLable" is the one QXCustomTableViewCell registers; changing it in one
    // place alone would break the connection.
    file.connect(custom, "titleLable", customTitle);
    file.addTopLevel(custom);
}

}  // namespace

// As the members share their names with the functions local to this file, the leading :: is needed
// to reach those; a plain call would come back to the member itself.
void QXInterfaceFiles::buildListView(InterfaceBuilder& file) { ::buildListView(file); }
void QXInterfaceFiles::buildNotificationView(InterfaceBuilder& file) { ::buildNotificationView(file); }
void QXInterfaceFiles::buildMenu(InterfaceBuilder& file) { ::buildMenu(file); }
