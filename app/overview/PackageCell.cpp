/*
 * Builds table rows from three layouts that share one class, then restyles and sizes them for the
 * part they play: plain link row, header, cost detail, usage or usage total. The factory functions
 * load a layout by its registered name, the constructor names the views a layout can connect, and
 * a configure method then sets fonts, colours and frames. The title and amount texts are not set
 * here, so the strings passed in serve for measuring only. Row heights come from static functions
 * that measure in the same fonts the configure methods apply, and the two must change together.
 */
#include "app/overview/PackageCell.h"

#include <algorithm>
#include <cmath>

#include "app/look/SelfServiceColors.h"
#include "app/overview/OverviewInterfaceFiles.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/InterfaceFile.h"

using platform::Font;
using platform::Rect;

// The three row layouts of the class.
const platform::InterfaceFileRegistration simpleCellFile("", "SimpleCell", OverviewInterfaceFiles::buildSimpleCell);
const platform::InterfaceFileRegistration packageCellFile("", "PackageCell", OverviewInterfaceFiles::buildPackageCell);
const platform::InterfaceFileRegistration packageWithDetailsFile("", "PackageWithDetails",
                                                                 OverviewInterfaceFiles::buildPackageWithDetails);

namespace {

// The name has to match one of the registrations above, since the layout is looked up by that
// string.
std::shared_ptr<PackageCell> load(const char* name) { return platform::InterfaceFile::loadFirst<PackageCell>(name); }

}  // namespace

std::shared_ptr<PackageCell> PackageCell::simpleCell() { return load("SimpleCell"); }
std::shared_ptr<PackageCell> PackageCell::cell() { return load("PackageCell"); }
std::shared_ptr<PackageCell> PackageCell::cellWithDetails() { return load("PackageWithDetails"); }

// One class serves all three layouts, so the methods below test a view's pointer before using it.
PackageCell::PackageCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    outlet("titleLabel", titleLabel_);
    outlet("amountLabel", amountLabel_);
    outlet("topDivider", topDivider_);
    outlet("bottomDivider", bottomDivider_);
    outlet("nextInvoiceLabel", nextInvoiceLabel_);
    outlet("nextInvoiceValueLabel", nextInvoiceValueLabel_);
    outlet("daysLeftLabel", daysLeftLabel_);
    outlet("daysLeftValueLabel", daysLeftValueLabel_);
    outlet("rightArrowView", rightArrowView_);
}

// The two captions are the same for every row, so they are set once on loading; the value labels
// beside them are left alone.
void PackageCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    if (daysLeftLabel_) daysLeftLabel_->setText(platform::localizedString("DAYS_PERIOD_LEFT", ""));
    if (nextInvoiceLabel_) nextInvoiceLabel_->setText(platform::localizedString("END_BILLING_PERIOD", ""));
}

// Other configure methods set the title's font as well, so the last call wins.
void PackageCell::setBoldTitle() {
    if (titleLabel_) titleLabel_->setFont(Font::named("HelveticaNeue-Medium", 17));
}

void PackageCell::configureSimpleCell() {
    if (!rightArrowView_) return;
    rightArrowView_->setImage(platform::Image::named("purple_arrow_right"));
    rightArrowView_->setHidden(false);
    // The row's one text (its amount column stays empty) reaches up to the arrow: a title with a large amount,
    // "Current bill | 123457 EUR", needs more than the title column.
    if (titleLabel_) {
        titleLabel_->setNumberOfLines(1);
        auto frame = titleLabel_->frame();
        // The title only ever widens: if the arrow began at 280, the gap were 8 and the title
        // began at 15, it would get 257 points, or keep its own width if that were larger.
        frame.size.width = std::max(frame.width(), rightArrowView_->frame().minX() - kArrowGap - frame.minX());
        titleLabel_->setFrame(frame);
    }
}

// The text is used only to work out the height, which both the title and the row take; the title
// keeps its place and width from the layout.
void PackageCell::configPackageCellForHeaderWithString(const std::optional<std::string>& text) {
    if (bottomDivider_) bottomDivider_->setHidden(true);
    const double height = heightWithContentString(text);
    if (titleLabel_) {
        titleLabel_->setFont(Font::named("HelveticaNeue", 14));
        titleLabel_->setNumberOfLines(0);
        auto frame = titleLabel_->frame();
        frame.size.height = height;
        titleLabel_->setFrame(frame);
    }
    auto frame = this->frame();
    frame.size.height = height;
    setFrame(frame);
}

// The amount is set against the right edge and the title takes what is left, so a wide amount
// narrows the title. The height should come from detailCellHeightFor with the same title and
// amount, or a wrapped title may not fit.
void PackageCell::configDetailCell(double height, const std::string& amount) {
    const double amountWidth = detailAmountWidth(amount);
    const double amountX = kDetailRight - amountWidth;
    if (titleLabel_) {
        titleLabel_->setFont(Font::named("HelveticaNeue-Medium", 13));
        titleLabel_->setTextColor(platform::Color::black());
        titleLabel_->setNumberOfLines(0);
        titleLabel_->setFrame(Rect::make(kDetailTitleX, 0, amountX - kDetailGap - kDetailTitleX, height));
    }
    if (amountLabel_) {
        amountLabel_->setFont(Font::named("HelveticaNeue", 13));
        amountLabel_->setTextColor(platform::Color::black());
        amountLabel_->setFrame(Rect::make(amountX, 0, amountWidth, height));
    }
    if (topDivider_) topDivider_->setHidden(true);
    if (bottomDivider_) bottomDivider_->setHidden(true);
    // A row of the total's layout handed out again for a cost row: its invoice lines are not this row's.
    for (auto& label : {nextInvoiceLabel_, nextInvoiceValueLabel_, daysLeftLabel_, daysLeftValueLabel_})
        if (label) label->setHidden(true);
    placeTextsInRowOfHeight(height);
}

double PackageCell::detailAmountWidth(const std::string& amount) {
    // Rounded up so that a fraction of a point cannot cut the figure off: 70.2 becomes 71, used if
    // it exceeds the standard column width.
    const double needs = std::ceil(platform::singleLineWidth(amount, Font::named("HelveticaNeue", 13)));
    return std::max(kDetailAmountWidth, needs);
}

double PackageCell::detailCellHeightFor(const std::string& title, const std::string& amount) {
    if (title.empty()) return kDetailCellHeight;
    // This must stay equal to the title width set in configDetailCell, otherwise the text is
    // measured with different line breaks from those shown.
    const double width = kDetailRight - detailAmountWidth(amount) - kDetailGap - kDetailTitleX;
    const double text = platform::measureText(title, Font::named("HelveticaNeue-Medium", 13), width, 0,
                                              platform::LineBreakMode::WordWrap)
                            .height;
    // A short title keeps the standard height; a longer one gets its text plus padding in whole
    // points, so 50.3 becomes 51.
    return std::max(kDetailCellHeight, std::ceil(text + kDetailPadding));
}

// Both labels span the full row height from the top, while their horizontal position and width
// stay as they were.
void PackageCell::placeTextsInRowOfHeight(double height) {
    for (auto& label : {titleLabel_, amountLabel_}) {
        if (!label) continue;
        auto frame = label->frame();
        frame.origin.y = 0;
        frame.size.height = height;
        label->setFrame(frame);
    }
}

void PackageCell::configureForUsages() {
    if (titleLabel_) {
        titleLabel_->setFont(Font::named("HelveticaNeue", 13));
        titleLabel_->setTextColor(platform::Color::black());
    }
    if (amountLabel_) {
        amountLabel_->setFont(Font::named("HelveticaNeue-Light", 18));
        amountLabel_->setTextColor(SelfServiceColors::selfServicePurpleColor());
    }
}

void PackageCell::configureForUsagesSum() {
    setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    // The content view lies over the cell's own background, so both are coloured.
    contentView()->setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    if (titleLabel_) {
        titleLabel_->setFont(Font::named("HelveticaNeue-Thin", 20));
        titleLabel_->setTextColor(platform::Color::whiteColor());
    }
    if (amountLabel_) {
        amountLabel_->setFont(Font::named("HelveticaNeue-Light", 20));
        amountLabel_->setTextColor(platform::Color::whiteColor());
    }
}

double PackageCell::heightWithContentString(const std::optional<std::string>& text) {
    // A missing or empty text still gives a row as tall as the padding, without measuring.
    if (!text || text->empty()) return kContentPadding;
    // Exact layout height, not rounded up to whole points.
    return platform::measureText(*text, Font::named("HelveticaNeue", 14), kContentWidth, 0,
                                 platform::LineBreakMode::WordWrap)
               .height +
           kContentPadding;
}
