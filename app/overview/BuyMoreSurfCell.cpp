/*
 * Builds the purple "buy more" row in code and registers the builder under the row's nib name,
 * which the factory method then loads. The builder creates the views and connects them by name to
 * the outlets the constructor declares; text and picture are filled in at layout.
 */
#include "app/overview/BuyMoreSurfCell.h"

#include "app/look/SelfServiceColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

void buildBuyMoreSurfCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<BuyMoreSurfCell>();
    cell->setFrame(Rect::make(0, 0, 320, 60));
    auto image = file.make<platform::ImageView>(Rect::make(15, 18, 24, 24));
    auto label = file.make<platform::Label>(Rect::make(50, 0, 250, 60));
    label->setFont(platform::Font::named("HelveticaNeue-Medium", 16));
    label->setTextColor(SelfServiceColors::selfServicePurpleColor());
    cell->contentView()->addSubview(image);
    cell->contentView()->addSubview(label);
    // These names must match the ones passed to outlet() in the constructor, since they link the
    // views to the row's fields.
    file.connect(cell, "buyMoreSurf", label);
    file.connect(cell, "buyMoreSurfImage", image);
    file.addTopLevel(cell);
}

}  // namespace

const platform::InterfaceFileRegistration buyMoreSurfCellInterfaceFile("", BuyMoreSurfCell::kNibName,
                                                                       buildBuyMoreSurfCell);

std::shared_ptr<BuyMoreSurfCell> BuyMoreSurfCell::cell() {
    return platform::InterfaceFile::loadFirst<BuyMoreSurfCell>(kNibName);
}

BuyMoreSurfCell::BuyMoreSurfCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    outlet("buyMoreSurf", buyMoreSurf);
    outlet("buyMoreSurfImage", buyMoreSurfImage);
}

void BuyMoreSurfCell::layoutSubviews() {
    platform::TableViewCell::layoutSubviews();
    // The fields are null in a row constructed directly instead of through cell(), so each is
    // checked before use.
    if (buyMoreSurf) buyMoreSurf->setText(platform::localizedString("BUY_MORE_SURF", ""));
    if (buyMoreSurfImage) buyMoreSurfImage->setImage(platform::Image::named("cart"));
}
