/*
 * Builds the placeholder row with a centred title and a hint below it, and fills in both texts.
 * The registered builder lays out the cell without text; cell() loads it through the interface
 * file, and awakeFromNib then puts the localized strings into the labels the outlets point to.
 */
#include "app/overview/NoSubscriptionsCell.h"

#include "app/look/SelfServiceColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

void buildNoSubscriptionsCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<NoSubscriptionsCell>();
    cell->setFrame(Rect::make(0, 0, 320, 100));
    auto title = file.make<platform::Label>(Rect::make(12, 20, 296, 24));
    title->setFont(platform::Font::named("HelveticaNeue-Medium", 17));
    title->setTextColor(SelfServiceColors::selfServicePurpleColor());
    title->setTextAlignment(platform::TextAlignment::Center);
    auto hint = file.make<platform::Label>(Rect::make(12, 48, 296, 36));
    hint->setFont(platform::Font::named("HelveticaNeue", 14));
    hint->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
    hint->setTextAlignment(platform::TextAlignment::Center);
    hint->setNumberOfLines(0);
    cell->contentView()->addSubview(title);
    cell->contentView()->addSubview(hint);
    // The connection names must equal the outlet names in the constructor letter for letter,
    // "noSubscriptiosLabel" included, or the label getters return null and the texts are skipped.
    file.connect(cell, "noSubscriptiosLabel", title);
    file.connect(cell, "addSubscriptionLabel", hint);
    file.addTopLevel(cell);
}

}  // namespace

const platform::InterfaceFileRegistration noSubscriptionsCellInterfaceFile("", NoSubscriptionsCell::kNibName,
                                                                           buildNoSubscriptionsCell);

std::shared_ptr<NoSubscriptionsCell> NoSubscriptionsCell::cell() {
    return platform::InterfaceFile::loadFirst<NoSubscriptionsCell>(kNibName);
}

NoSubscriptionsCell::NoSubscriptionsCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier) {
    outlet("noSubscriptiosLabel", noSubscriptiosLabel_);
    outlet("addSubscriptionLabel", addSubscriptionLabel_);
}

void NoSubscriptionsCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // The getters lock weak pointers, since the labels belong to the content view; a label that is
    // not there is passed over.
    if (auto label = noSubscriptiosLabel()) label->setText(platform::localizedString("NO_SUBSCRIPTIONS_TITLE", ""));
    if (auto label = addSubscriptionLabel())
        label->setText(platform::localizedString("NO_SUBSCRIPTIONS_DESCRIPTION", ""));
}
