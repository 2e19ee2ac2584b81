/*
 * Builds a package row in code and fills it from the product with a given identifier. setServiceID
 * looks the product up, sets the three texts and then calls layOut, which places the labels by the
 * measured size of those texts. cellHeightFor uses the same priceWidth and titleHeight helpers, so
 * a table can ask for a row's height without a cell and get one that fits the layout. The
 * subscription has to be set before the identifier, because the lookup uses its number.
 */
#include "app/account/UpgradePackageCell.h"

#include <algorithm>
#include <cmath>

#include "app/look/SelfServiceColors.h"
#include "data/EntitiesAggregator.h"
#include "data/Product.h"
#include "data/Subscription.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

// These frames are the starting layout for a name of one line; layOut replaces them once a product
// is shown. The price ends at 222 + 86 = 308, the same right edge as kRight.
void buildUpgradePackageCell(platform::InterfaceBuilder& file) {
    auto cell = file.make<UpgradePackageCell>();
    cell->setFrame(Rect::make(0, 0, 320, UpgradePackageCell::kCellHeight));
    auto title = file.make<platform::Label>(Rect::make(12, 10, 210, 22));
    title->setFont(platform::Font::named("HelveticaNeue-Medium", 16));
    title->setTextColor(SelfServiceColors::selfServicePurpleColor());
    auto description = file.make<platform::Label>(Rect::make(12, 36, 210, UpgradePackageCell::kDescriptionHeight));
    description->setFont(platform::Font::named("HelveticaNeue", 12));
    description->setNumberOfLines(2);
    description->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
    auto price = file.make<platform::Label>(Rect::make(222, 10, 86, 22));
    price->setFont(platform::Font::named("HelveticaNeue-Medium", 16));
    price->setTextAlignment(platform::TextAlignment::Right);
    // The cell's own references to the labels are weak, so it is the content view that keeps them
    // alive.
    for (auto& label : {title, description, price}) cell->contentView()->addSubview(label);
    // The outlet names must match those given in the constructor.
    file.connect(cell, "titleLabel", title);
    file.connect(cell, "descriptionLabel", description);
    file.connect(cell, "priceLabel", price);
    file.addTopLevel(cell);
}

}  // namespace

const platform::InterfaceFileRegistration upgradePackageCellInterfaceFile("", UpgradePackageCell::kNibName,
                                                                          buildUpgradePackageCell);

std::shared_ptr<UpgradePackageCell> UpgradePackageCell::cell() {
    return platform::InterfaceFile::loadFirst<UpgradePackageCell>(kNibName);
}

UpgradePackageCell::UpgradePackageCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier) {
    outlet("titleLabel", titleLabel_);
    outlet("descriptionLabel", descriptionLabel_);
    outlet("priceLabel", priceLabel_);
}

void UpgradePackageCell::setServiceID(const std::string& serviceID) {
    // Setting the identifier already held does nothing, so a reused cell showing the same package
    // skips the lookup and the layout.
    if (serviceID == serviceID_) return;
    serviceID_ = serviceID;
    const std::string msisdn = subscription_ ? subscription_->msisdn().value_or("") : "";
    auto product = EntitiesAggregator::shared()->productWithID(serviceID, msisdn);
    if (!product) return;
    // A field that the product lacks becomes empty text, so nothing of the package shown before
    // remains in a reused cell.
    if (auto label = titleLabel()) label->setText(product->name().value_or(""));
    if (auto label = priceLabel()) label->setText(product->price().value_or(""));
    if (auto label = descriptionLabel()) label->setText(product->shortDescr().value_or(""));
    layOut();
}

// Rounded up so that the text is not cut by a fraction of a point: a price 100.3 wide gets 101,
// one 40 wide gets the minimum of 86.
double UpgradePackageCell::priceWidth(const std::string& price) {
    return std::max(kPriceWidth,
                    std::ceil(
                        platform::singleLineWidth(price, platform::Font::named("HelveticaNeue-Medium", kTitleSize))));
}

double UpgradePackageCell::titleHeight(const std::string& name, const std::string& price) {
    const auto font = platform::Font::named("HelveticaNeue-Medium", kTitleSize);
    // What the price leaves for the name: with the minimum price width 308 - 86 - 8 - 12 = 202,
    // with a price of 101 only 187.
    const double column = kRight - priceWidth(price) - kGap - kLeft;
    if (name.empty() || platform::singleLineWidth(name, font) <= column) return kTitleLine;
    return std::max(kTitleLine,
                    std::ceil(platform::measureText(name, font, column, 0, platform::LineBreakMode::WordWrap).height));
}

double UpgradePackageCell::cellHeightFor(const std::string& name, const std::string& price) {
    // kCellHeight already holds one title line, so just the extra is added: a title 39 high gives
    // 72 + 39 - 22 = 89, a title of one line gives 72.
    return kCellHeight + titleHeight(name, price) - kTitleLine;
}

void UpgradePackageCell::layOut() {
    auto title = titleLabel(), price = priceLabel(), description = descriptionLabel();
    if (!title || !price) return;
    const double width = priceWidth(price->text()), height = titleHeight(title->text(), price->text());
    const double column = kRight - width - kGap - kLeft;
    price->setFrame(Rect::make(kRight - width, kTitleTop, width, kTitleLine));
    // Zero lifts the line limit, so that a long name can wrap within the height measured for it.
    title->setNumberOfLines(0);
    title->setFrame(Rect::make(kLeft, kTitleTop, column, height));
    if (description) {
        // As high as its lines: a label centres its text, so one line in the room of two would stand lower under
        // the name than two lines do in the row beside it.
        auto frame = description->frame();
        // Follows the title's bottom: 10 + 22 + 4 = 36 for one line, 53 for a title 39 high. With
        // the full 28 for the description, 8 points stay free under it in both cases.
        frame.origin.y = kTitleTop + height + 4;
        frame.size.width = column;
        // The large height lets the text report what it needs, and the minimum then caps it at two
        // lines. An empty description keeps the full height.
        frame.size.height =
            description->text().empty()
                ? kDescriptionHeight
                : std::min(kDescriptionHeight, std::ceil(description->sizeThatFits({column, 1e6}).height));
        description->setFrame(frame);
    }
}
