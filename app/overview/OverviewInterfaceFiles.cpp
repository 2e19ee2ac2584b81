/*
 * Builds in code the views of the overview's interface files: each builder makes its objects
 * through the InterfaceBuilder it is handed, sets frames, fonts and colours, nests the views,
 * connects them to named outlets and adds the root as a top-level object. The local functions do
 * the building, and the static methods at the end pass on to them. Frames are laid out for a width
 * of 320 points. The package rows share one builder and the quota rows share another, so a change
 * in either reaches several files.
 */
#include "app/overview/OverviewInterfaceFiles.h"

#include "app/look/SelfServiceColors.h"
#include "app/overview/ExpiredSubscriptionView.h"
#include "app/overview/FullStatusCell.h"
#include "app/overview/LastUpdatedHeaderView.h"
#include "app/overview/OverviewCell.h"
#include "app/overview/OverviewViewController.h"
#include "app/overview/PackageCell.h"
#include "app/overview/QuotaCell.h"
#include "app/overview/QuotaPayAsGoCell.h"
#include "app/overview/QuotaWithoutLimitCell.h"
#include "app/overview/StaticQuotaCell.h"
#include "platform/ui/InterfaceFile.h"

using platform::Font;
using platform::InterfaceBuilder;
using platform::Rect;

namespace {

// The label comes back unplaced: the caller still has to add it to a parent and connect it. Its
// clear background lets whatever lies beneath show around the text, which the labels over the
// rings and the purple disc rely on.
std::shared_ptr<platform::Label> label(InterfaceBuilder& file, Rect frame, const char* font, double size,
                                       platform::Color color = SelfServiceColors::selfServiceGreyCellLabels()) {
    auto l = file.make<platform::Label>(frame);
    l->setFont(Font::named(font, size));
    l->setTextColor(color);
    l->setBackgroundColor(platform::Color::clear());
    return l;
}

// A plain grey view serves as a rule, as thick as the short side of its frame: 1 point in the
// rows, 2 under the page header. The caller adds it to a parent.
std::shared_ptr<platform::View> line(InterfaceBuilder& file, Rect frame) {
    auto v = file.make<platform::View>(frame);
    v->setBackgroundColor(platform::Color::rgba255(200, 200, 200));
    return v;
}

// A row of 320 x height: title at the left, amount at the right, dividers and arrow. The title of the plain row
// ("PackageCell") spans the 296 points that a header row's text is measured at; its amount stands over the title's
// right end, where the short titles of title-and-amount rows never reach.
void buildPackageRow(InterfaceBuilder& file, const std::string& identifier, double height, bool details,
                     double titleWidth = 200) {
    auto cell = file.make<PackageCell>(identifier);
    cell->setFrame(Rect::make(0, 0, 320, height));
    auto content = cell->contentView();
    auto title = label(file, Rect::make(12, 0, titleWidth, height), "HelveticaNeue", 16,
                       SelfServiceColors::selfServicePurpleColor());
    auto amount = label(file, Rect::make(180, 0, 110, height), "HelveticaNeue", 16);
    amount->setTextAlignment(platform::TextAlignment::Right);
    auto top = line(file, Rect::make(0, 0, 320, 1));
    // Both dividers lie inside the row, this one on its last point: y 48 in a row of 49, y 79 in a
    // row of 80. Where two rows meet with both dividers visible, the line between them is 2 points
    // thick.
    auto bottom = line(file, Rect::make(0, height - 1, 320, 1));
    // Half the arrow's height is taken off the row's middle to centre it: a row of 49 puts it at y
    // 17.5 to 31.5, a row of 80 at 33 to 47.
    auto arrow = file.make<platform::ImageView>(Rect::make(296, height / 2 - 7, 8, 14));
    // The arrow starts hidden, so a row shows one only after other code turns it on.
    arrow->setHidden(true);
    // The element type is spelled out because the views are of different classes, and a bare
    // braced list of them would not compile. The order is also the stacking order: the amount
    // comes after the title, so it is drawn over the title where their frames overlap.
    for (auto& v : std::vector<std::shared_ptr<platform::View>>{title, amount, top, bottom, arrow})
        content->addSubview(v);
    // Outlet names are plain strings, which the compiler cannot check against the class. When an
    // outlet is renamed, the class that receives it and every builder that connects it have to
    // change together.
    file.connect(cell, "titleLabel", title);
    file.connect(cell, "amountLabel", amount);
    file.connect(cell, "topDivider", top);
    file.connect(cell, "bottomDivider", bottom);
    file.connect(cell, "rightArrowView", arrow);
    // The detailed layout replaces the title and amount frames set above, so titleWidth has no
    // effect here. The amount's right edge moves from 290 to 308, in line with the two value
    // labels below it (190 + 118). Only this branch connects the invoice and days outlets; rows
    // built without details have none of those four labels.
    if (details) {
        title->setFrame(Rect::make(12, 6, 200, 24));
        amount->setFrame(Rect::make(180, 6, 128, 24));
        auto next = label(file, Rect::make(12, 36, 180, 18), "HelveticaNeue", 13);
        auto nextValue = label(file, Rect::make(190, 36, 118, 18), "HelveticaNeue-Medium", 13);
        auto days = label(file, Rect::make(12, 56, 180, 18), "HelveticaNeue", 13);
        auto daysValue = label(file, Rect::make(190, 56, 118, 18), "HelveticaNeue-Medium", 13);
        nextValue->setTextAlignment(platform::TextAlignment::Right);
        daysValue->setTextAlignment(platform::TextAlignment::Right);
        for (auto& v : std::vector<std::shared_ptr<platform::View>>{next, nextValue, days, daysValue})
            content->addSubview(v);
        file.connect(cell, "nextInvoiceLabel", next);
        file.connect(cell, "nextInvoiceValueLabel", nextValue);
        file.connect(cell, "daysLeftLabel", days);
        file.connect(cell, "daysLeftValueLabel", daysValue);
    }
    file.addTopLevel(cell);
}

// These outlets are connected by name alone, with no source object, as in the screen's file
// further down; the row and header builders name their cell or view as the source.
void buildLastUpdated(InterfaceBuilder& file) {
    auto container = file.make<platform::View>(Rect::make(0, 0, 320, LastUpdatedHeaderView::kViewHeight));
    container->setBackgroundColor(platform::Color::clear());
    auto image = file.make<platform::ImageView>(Rect::make(12, 4, 12, 12));
    image->setImage(platform::Image::named("time_stamp"));
    auto text =
        label(file, Rect::make(30, 0, 280, 20), "HelveticaNeue", 11, SelfServiceColors::selfServiceGreyCellLabels());
    container->addSubview(image);
    container->addSubview(text);
    file.connect("container", container);
    file.connect("lastUpdatedLabel", text);
    file.connect("imageView", image);
    file.addTopLevel(container);
}

// The parts every quota row has: title block with chevron, ring, figure, caption and cost, 320 x 139.
template <class Cell>
std::shared_ptr<Cell> quotaRow(InterfaceBuilder& file, Rect figureFrame = Rect::make(16, 84, 160, 36),
                               double figureSize = 30,
                               platform::TextAlignment figureAlignment = platform::TextAlignment::Left) {
    // Callers get the cell with the shared outlets connected and the cell already a top-level
    // object, so they add only their own parts and must not add the cell again. The ring covers x
    // 196 to 308 and y 12 to 124, so its centre is (252, 68); the callers' ring texts are 80 wide
    // from x 212, which centres them on it.
    auto cell = file.make<Cell>();
    cell->setFrame(Rect::make(0, 0, 320, 139));
    auto content = cell->contentView();
    auto block = file.make<platform::View>(Rect::make(16, 14, 160, 60));
    auto title = label(file, Rect::make(0, 0, 146, 22), "HelveticaNeue-Medium", 18);
    // Zero lets the title wrap to as many lines as it needs, though its frame is only 22 high and
    // the caption starts at 24: a title of several lines needs the parts below it moved.
    title->setNumberOfLines(0);
    auto arrow = file.make<platform::ImageView>(Rect::make(100, 4, 8, 14));
    auto caption = label(file, Rect::make(0, 24, 160, 18), "HelveticaNeue", 13);
    auto cost = label(file, Rect::make(0, 44, 160, 16), "HelveticaNeue", 12);
    block->addSubview(title);
    block->addSubview(arrow);
    block->addSubview(caption);
    block->addSubview(cost);
    auto figure = label(file, figureFrame, "HelveticaNeue-Light", figureSize);
    figure->setTextAlignment(figureAlignment);
    auto ring = file.make<CircleProgressLabel>(Rect::make(196, 12, 112, 112));
    // The ring is added after the figure and so lies over it. In the pay-as-you-go row the figure
    // stands inside the ring's frame, and an opaque background here would hide it.
    ring->setBackgroundColor(platform::Color::clear());
    content->addSubview(block);
    content->addSubview(figure);
    content->addSubview(ring);
    file.connect(cell, "dataView", block);
    file.connect(cell, "titleLabel", title);
    file.connect(cell, "arrowImage", arrow);
    file.connect(cell, "descriptionLabel", caption);
    file.connect(cell, "costLabel", cost);
    file.connect(cell, "curLabel", figure);
    file.connect(cell, "progressLabel", ring);
    file.addTopLevel(cell);
    return cell;
}

// Two displays share the ring's place: the figures with their dividing line, and a purple disc
// with white text. Both are built and connected here, and which one shows is left to other code.
void buildQuotaCell(InterfaceBuilder& file) {
    // The donut row also carries the buy-data button below the figure: the figure sits between the title
    // block and the button, in a size that holds a remaining text such as "330 min left" on one line.
    auto cell = quotaRow<QuotaCell>(file, Rect::make(16, 74, 176, 26), 22);
    auto content = cell->contentView();

    // The texts stack around the ring's centre at y 68: the upper figure ends at 66, the line lies
    // at 68 and the lower figure starts at 72. The remaining caption, from 24 to 38, fits above
    // them.
    auto minLabel = label(file, Rect::make(212, 40, 80, 26), "HelveticaNeue-Light", 22);
    auto maxLabel = label(file, Rect::make(212, 72, 80, 18), "HelveticaNeue", 12);
    minLabel->setTextAlignment(platform::TextAlignment::Center);
    maxLabel->setTextAlignment(platform::TextAlignment::Center);
    auto middle = line(file, Rect::make(222, 68, 60, 1));
    auto remaining = label(file, Rect::make(212, 24, 80, 14), "HelveticaNeue", 10);
    remaining->setTextAlignment(platform::TextAlignment::Center);
    remaining->setHidden(true);
    auto overImage = file.make<platform::ImageView>(Rect::make(196, 12, 112, 112));
    overImage->setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    // A radius of 56, half of the 112-point side, turns the square into a disc exactly as large as
    // the ring. If the size changes, the radius has to follow.
    overImage->layer().setCornerRadius(56);
    auto overLabel =
        label(file, Rect::make(212, 44, 80, 20), "HelveticaNeue-Medium", 14, platform::Color::whiteColor());
    overLabel->setTextAlignment(platform::TextAlignment::Center);
    auto circle = file.make<platform::ImageView>(Rect::make(196, 12, 112, 112));
    auto info = label(file, Rect::make(212, 58, 80, 20), "HelveticaNeue-Medium", 13, platform::Color::whiteColor());
    info->setTextAlignment(platform::TextAlignment::Center);
    auto button = file.make<platform::Button>(Rect::make(16, 104, 120, 28));
    button->setTitleColor(platform::Color::whiteColor());
    button->titleLabel()->setFont(Font::named("HelveticaNeue-Medium", 13));
    button->setAccessibilityIdentifier("buyData");
    // Later views are drawn over earlier ones. The disc must come before its white label, or it
    // would cover the text, and the info label must come after the circle image for the same
    // reason.
    for (auto& v : std::vector<std::shared_ptr<platform::View>>{overImage, overLabel, minLabel, maxLabel, middle,
                                                                remaining, circle, info, button})
        content->addSubview(v);
    file.connect(cell, "minLabel", minLabel);
    file.connect(cell, "maxLabel", maxLabel);
    file.connect(cell, "middleLine", middle);
    file.connect(cell, "remainingLabel", remaining);
    file.connect(cell, "overQuotaImage", overImage);
    file.connect(cell, "overQuotaLabel", overLabel);
    file.connect(cell, "circleImageView", circle);
    file.connect(cell, "getInfoLabel", info);
    file.connect(cell, "buyDataButton", button);
}

// Unlike in the donut row, the circle image goes in first here, beneath the unlimited text, the
// divider and the info label, so an image set on it stays behind them all.
void buildWithoutLimit(InterfaceBuilder& file) {
    auto cell = quotaRow<QuotaWithoutLimitCell>(file);
    auto content = cell->contentView();
    auto unlimited = label(file, Rect::make(212, 56, 80, 20), "HelveticaNeue-Medium", 14);
    unlimited->setTextAlignment(platform::TextAlignment::Center);
    auto divider = line(file, Rect::make(222, 80, 60, 1));
    auto circle = file.make<platform::ImageView>(Rect::make(196, 12, 112, 112));
    auto info = label(file, Rect::make(212, 84, 80, 18), "HelveticaNeue", 12, platform::Color::whiteColor());
    info->setTextAlignment(platform::TextAlignment::Center);
    for (auto& v : std::vector<std::shared_ptr<platform::View>>{circle, unlimited, divider, info})
        content->addSubview(v);
    file.connect(cell, "unlimitedLabel", unlimited);
    file.connect(cell, "dividerView", divider);
    file.connect(cell, "circleImageView", circle);
    file.connect(cell, "getInfoLabel", info);
}

// The amount used and its unit stand in the middle of the ring, which has no limit to fill; the small circle
// marks the ring's start on its track, so that it reads as the ring's and lies over no text.
void buildPayAsGo(InterfaceBuilder& file) {
    // The figure frame passed here moves the shared figure from the left of the row into the ring:
    // it takes y 44 to 74 and the unit follows at 76.
    auto cell = quotaRow<QuotaPayAsGoCell>(file, Rect::make(212, 44, 80, 30), 24, platform::TextAlignment::Center);
    auto unit = label(file, Rect::make(212, 76, 80, 20), "HelveticaNeue", 13);
    unit->setTextAlignment(platform::TextAlignment::Center);
    auto circle = file.make<platform::ImageView>(Rect::make(244, 9, 16, 16));
    cell->contentView()->addSubview(unit);
    cell->contentView()->addSubview(circle);
    file.connect(cell, "unitLabel", unit);
    file.connect(cell, "circleImageView", circle);
}

void buildStatic(InterfaceBuilder& file) {
    auto cell = quotaRow<StaticQuotaCell>(file);
    // At y 58 with a height of 20, the text is centred on the ring's middle at y 68.
    auto unlimited = label(file, Rect::make(212, 58, 80, 20), "HelveticaNeue-Medium", 14);
    unlimited->setTextAlignment(platform::TextAlignment::Center);
    cell->contentView()->addSubview(unlimited);
    file.connect(cell, "unlimitedLabel", unlimited);
}

// The header at its fullest (134 high): name, number and package, days to the invoice, time stamp, divider.
void buildFullStatusCell(InterfaceBuilder& file) {
    auto header = file.make<FullStatusCell>(Rect::make(0, 0, 320, 134));
    header->setBackgroundColor(platform::Color::whiteColor());
    header->setAccessibilityIdentifier("pageHeader");
    auto title =
        label(file, Rect::make(36, 8, 248, 40), "HelveticaNeue-Thin", 32, SelfServiceColors::selfServicePurpleColor());
    title->setTextAlignment(platform::TextAlignment::Center);
    // A long name takes two lines in a smaller size rather than losing its end.
    title->setNumberOfLines(2);
    // With two lines allowed, the font may also shrink to fit. The title's frame, x 36 to 284,
    // fills exactly the space between the two page buttons, so widening it would put it under
    // them.
    title->setAdjustsFontSizeToFitWidth(true);
    auto subtitle = label(file, Rect::make(36, 50, 248, 20), "HelveticaNeue", 14);
    subtitle->setTextAlignment(platform::TextAlignment::Center);
    auto days = label(file, Rect::make(36, 72, 248, 20), "HelveticaNeue-Medium", 13,
                      SelfServiceColors::selfServiceGreyCellLabels());
    days->setTextAlignment(platform::TextAlignment::Center);
    auto left = file.make<platform::Button>(Rect::make(0, 14, 36, 36));
    left->setImage(platform::Image::named("left_page_arrow"));
    left->setAccessibilityIdentifier("previousPage");
    auto right = file.make<platform::Button>(Rect::make(284, 14, 36, 36));
    right->setImage(platform::Image::named("right_page_arrow"));
    right->setAccessibilityIdentifier("nextPage");
    auto divider = line(file, Rect::make(0, 132, 320, 2));
    auto stamp = file.make<LastUpdatedHeaderView>(Rect::make(0, 112, 320, LastUpdatedHeaderView::kViewHeight));
    // The divider is added last, so it stays visible at y 132 to 134 even where the time stamp's
    // frame reaches down to it.
    for (auto& v : std::vector<std::shared_ptr<platform::View>>{title, subtitle, days, left, right, stamp, divider})
        header->addSubview(v);
    file.connect(header, "titleLabel", title);
    file.connect(header, "subtitleLable", subtitle);
    file.connect(header, "datePeriodLabel", days);
    file.connect(header, "leftButton", left);
    file.connect(header, "rightButton", right);
    file.connect(header, "divider", divider);
    file.connect(header, "lastUpdatedView", stamp);
    file.addTopLevel(header);
}

void buildExpired(InterfaceBuilder& file) {
    // The button ends at y 220 (176 + 44), so kViewHeight has to be at least that for the whole
    // button to lie inside the footer.
    auto footer = file.make<ExpiredSubscriptionView>(Rect::make(0, 0, 320, ExpiredSubscriptionView::kViewHeight));
    auto title = label(file, Rect::make(20, 30, 280, 28), "HelveticaNeue-Medium", 22,
                       SelfServiceColors::selfServicePurpleColor());
    title->setTextAlignment(platform::TextAlignment::Center);
    auto text = label(file, Rect::make(20, 66, 280, 90), "HelveticaNeue", 14);
    text->setNumberOfLines(0);
    text->setTextAlignment(platform::TextAlignment::Center);
    auto button = file.make<platform::Button>(Rect::make(20, 176, 280, 44));
    button->setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    button->setTitleColor(platform::Color::whiteColor());
    button->layer().setCornerRadius(4);
    button->setAccessibilityIdentifier("loginAgain");
    footer->addSubview(title);
    footer->addSubview(text);
    footer->addSubview(button);
    file.connect(footer, "loginExpiredLabel", title);
    file.connect(footer, "expiredTextLabel", text);
    file.connect(footer, "loginButton", button);
    file.addTopLevel(footer);
}

void buildOverviewCell(InterfaceBuilder& file) {
    auto cell = file.make<OverviewCell>(Rect::make(0, 0, 320, 524));
    cell->setReuseIdentifier("OverviewCell");
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 524));
    table->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    table->setBackgroundColor(SelfServiceColors::selfServiceGreyTableViewBackground());
    // The table draws no separators of its own; the package rows bring their own top and bottom
    // dividers, and separators would double them.
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    cell->contentView()->addSubview(table);
    file.connect(cell, "tableView", table);
    file.addTopLevel(cell);
}

// The pages fill the screen below the bar down to the page control, a strip of its own below them (the pages take
// the strip too while it is hidden: OverviewViewController::setupPageControl).
void buildOverviewViewController(InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    root->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    root->setBackgroundColor(SelfServiceColors::selfServiceGreyTableViewBackground());
    auto collection = file.make<platform::CollectionView>(Rect::make(0, 0, 320, 484));
    collection->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    collection->setBackgroundColor(SelfServiceColors::selfServiceGreyTableViewBackground());
    auto dots = file.make<platform::PageControl>(Rect::make(0, 484, 320, 20));
    // The flexible top margin keeps the strip 20 points high at the bottom while the collection
    // takes up the change in height: in a root 604 high, the collection is 584 high and the dots
    // start at y 584.
    dots->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin);
    dots->setBackgroundColor(SelfServiceColors::selfServiceGreyTableViewBackground());
    root->addSubview(collection);
    root->addSubview(dots);
    file.connect("view", root);
    file.connect("collectionView", collection);
    file.connect("pageControl", dots);
    // The collection is wired up only when the file's owner is an OverviewViewController. With
    // another owner the views are still built and connected, but the collection gets no data
    // source or delegate here.
    if (auto screen = file.ownerAs<OverviewViewController>()) {
        collection->setDataSource(screen);
        collection->setDelegate(screen);
    }
    file.addTopLevel(root);
}

}  // namespace

void OverviewInterfaceFiles::buildSimpleCell(InterfaceBuilder& file) { buildPackageRow(file, "UsageCell", 49, false); }
// The wider title runs beneath the amount, which holds x 180 to 290, so a long title and an amount
// shown together would overlap.
void OverviewInterfaceFiles::buildPackageCell(InterfaceBuilder& file) {
    buildPackageRow(file, "packageCell", 49, false, PackageCell::kContentWidth);
}
void OverviewInterfaceFiles::buildPackageWithDetails(InterfaceBuilder& file) {
    buildPackageRow(file, "UsageCell", 80, true);
}
void OverviewInterfaceFiles::buildLastUpdatedHeaderView(InterfaceBuilder& file) { buildLastUpdated(file); }
// The leading :: is needed: without it the name would find this method itself, which takes the
// same parameter, and the call would recurse without end. The same holds for the other three
// methods that share a name with their local builder.
void OverviewInterfaceFiles::buildQuotaCell(InterfaceBuilder& file) { ::buildQuotaCell(file); }
void OverviewInterfaceFiles::buildQuotaWithoutLimitCell(InterfaceBuilder& file) { buildWithoutLimit(file); }
void OverviewInterfaceFiles::buildQuotaPayAsGoCell(InterfaceBuilder& file) { buildPayAsGo(file); }
void OverviewInterfaceFiles::buildStaticQuotaCell(InterfaceBuilder& file) { buildStatic(file); }
void OverviewInterfaceFiles::buildFullStatusCell(InterfaceBuilder& file) { ::buildFullStatusCell(file); }
void OverviewInterfaceFiles::buildExpiredSubscriptionView(InterfaceBuilder& file) { buildExpired(file); }
void OverviewInterfaceFiles::buildOverviewCell(InterfaceBuilder& file) { ::buildOverviewCell(file); }
void OverviewInterfaceFiles::buildOverviewViewController(InterfaceBuilder& file) {
    ::buildOverviewViewController(file);
}
