#include "framework/ui/QXInterfaceFiles.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/ui/QXListView.h"
#include "framework/ui/QXListViewCell.h"
#include "framework/ui/QXNotificationView.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceFile.h"

using platform::InterfaceBuilder;
using platform::Rect;

namespace {

// A list row: icon on the left, title over subtitle.
std::shared_ptr<QXListViewCell> makeRow(InterfaceBuilder& file, int tag, double height, double iconSide) {
    auto cell = file.make<QXListViewCell>(platform::TableViewCellStyle::Default, "");
    cell->setTag(tag);
    cell->setFrame(Rect::make(0, 0, 320, height));
    const double iconY = (height - iconSide) / 2;
    auto icon = file.make<platform::ImageView>(Rect::make(10, iconY, iconSide, iconSide));
    icon->setContentMode(platform::ContentMode::ScaleAspectFit);
    const double textX = 20 + iconSide;
    auto title = file.make<platform::Label>(Rect::make(textX, height / 2 - 20, 310 - textX, 21));
    title->setFont(platform::Font::named("HelveticaNeue-Medium", 16));
    auto subtitle = file.make<platform::Label>(Rect::make(textX, height / 2 + 2, 310 - textX, 18));
    subtitle->setFont(platform::Font::named("HelveticaNeue", 13));
    subtitle->setTextColor(platform::Color::gray());
    cell->contentView()->addSubview(icon);
    cell->contentView()->addSubview(title);
    cell->contentView()->addSubview(subtitle);
    file.connect(cell, "iconImage", icon);
    file.connect(cell, "titleText", title);
    file.connect(cell, "subtitleText", subtitle);
    return cell;
}

void buildListView(InterfaceBuilder& file) {
    auto list = file.make<QXListView>();
    list->setFrame(Rect::make(0, 0, 320, 460));
    list->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 460));
    table->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    list->addSubview(table);
    file.connect(list, "tableView", table);
    file.addTopLevel(list);
    file.addTopLevel(makeRow(file, QXInterfaceFiles::kSupportRowTag, 64, 40));
    file.addTopLevel(makeRow(file, QXInterfaceFiles::kPhoneSupportRowTag, 54, 30));
}

void buildNotificationView(InterfaceBuilder& file) {
    auto toast = file.make<QXNotificationView>();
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

void registerIfMissing(const char* name, platform::InterfaceFile::Builder builder) {
    if (!platform::InterfaceFile::exists(name, QuarvoBundle::kBundleName))
        platform::InterfaceFile::registerFile(QuarvoBundle::kBundleName, name, std::move(builder));
}

}  // namespace

void QXInterfaceFiles::ensureRegistered() {
    registerIfMissing("QXListView", buildListView);
    registerIfMissing(QXNotificationView::kNibName, buildNotificationView);
}
