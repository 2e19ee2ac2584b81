/*
 * Builds and lays out one row of the speed history: two figures with their units, a date and a
 * place beside a type picture. The builder at the end creates the cell with fixed frames and
 * connects its parts; awakeFromNib then sets colours and pictures and notes the full figure
 * widths. From then on each layout pass fits a figure to its text and moves the unit up behind it,
 * using those noted widths as the limit.
 */
#include "framework/speedtest/QXSpeedHistoryCell.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/InterfaceFile.h"

namespace {
std::shared_ptr<platform::Image> image(const char* fileName) {
    return platform::Image::named(QXNetworkFeedbackViewController::imagePath(fileName));
}
}  // namespace

QXSpeedHistoryCell::QXSpeedHistoryCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier) {
    // These names must match the ones the builder passes to connect; the members are null until
    // then.
    outlet("downloadSpeedLabel", downloadSpeedLabel_);
    outlet("downloadUnitsLabel", downloadUnitsLabel_);
    outlet("uploadSpeedLabel", uploadSpeedLabel_);
    outlet("uploadUnitsLabel", uploadUnitsLabel_);
    outlet("dateLabel", dateLabel_);
    outlet("locationLabel", locationLabel_);
    outlet("downloadImageView", downloadImageView_);
    outlet("uploadImageView", uploadImageView_);
    outlet("issueTypeImageView", issueTypeImageView_);
    outlet("issueTypeBackgroundImageView", issueTypeBackgroundImageView_);
}

void QXSpeedHistoryCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    for (auto& label : {downloadSpeedLabel_, uploadSpeedLabel_})
        if (label) label->setTextColor(QuarvoColors::varkoBlueColor());
    for (auto& label : {locationLabel_, dateLabel_})
        if (label) label->setTextColor(platform::Color::lightGray());
    if (issueTypeBackgroundImageView_) issueTypeBackgroundImageView_->setImage(image("circle_mid.png"));
    if (issueTypeImageView_) issueTypeImageView_->setImage(image("g_speed.png"));
    if (downloadImageView_) downloadImageView_->setImage(image("down.png"));
    if (uploadImageView_) uploadImageView_->setImage(image("up.png"));
    // Noted before a layout pass narrows the frames. Taking the limit from the current frame
    // instead would leave a reused cell too narrow for a longer figure after a short one.
    if (downloadSpeedLabel_) downloadFigureWidth_ = downloadSpeedLabel_->frame().width();
    if (uploadSpeedLabel_) uploadFigureWidth_ = uploadSpeedLabel_->frame().width();
}

void QXSpeedHistoryCell::layoutSubviews() {
    // The base class lays out first, so that the frames set below are the last word.
    platform::TableViewCell::layoutSubviews();
    if (downloadSpeedLabel_ && downloadUnitsLabel_)
        placeUnitBehindFigure(*downloadSpeedLabel_, *downloadUnitsLabel_, downloadFigureWidth_);
    if (uploadSpeedLabel_ && uploadUnitsLabel_)
        placeUnitBehindFigure(*uploadSpeedLabel_, *uploadUnitsLabel_, uploadFigureWidth_);
}

void QXSpeedHistoryCell::placeUnitBehindFigure(platform::Label& figure, platform::Label& unit, double figureWidth) {
    // Rounded up, as a frame even a fraction narrower than its text would make the label shrink
    // it.
    const double textWidth = std::ceil(platform::singleLineWidth(figure.text(), figure.font()));
    const auto f = figure.frame();
    const double width = std::min(figureWidth, textWidth);
    figure.setFrame(platform::Rect::make(f.minX(), f.minY(), width, f.height()));
    const auto u = unit.frame();
    // Only x changes. With the download figure at x 86 and a limit of 66, a text 40.3 wide gets 41
    // and its unit starts at 86 + 41 + 3 = 130. A text 80 wide is held to 66 and its unit starts
    // at 155, the place the builder gave it, so a unit does not run into the next column.
    unit.setFrame(platform::Rect::make(f.minX() + width + 3, u.minY(), u.width(), u.height()));
}

namespace {

void buildQXSpeedHistoryCell(platform::InterfaceBuilder& file) {
    using platform::Rect;
    auto cell = file.make<QXSpeedHistoryCell>();
    cell->setFrame(Rect::make(0, 0, 320, 84));
    // Spans the full row height of 84. Its centre at x 14 + 22 = 36, y 42 is also that of the
    // 32-point type picture, so moving one means moving the other.
    auto background = file.make<platform::ImageView>(Rect::make(14, 0, 44, 84));
    auto typeImage = file.make<platform::ImageView>(Rect::make(20, 26, 32, 32));
    // Two columns of 122 points from x 70: arrow, figure ("154.32" fits whole), unit ("Mbit/s").
    auto downImage = file.make<platform::ImageView>(Rect::make(70, 12, 14, 14));
    auto downSpeed = file.make<platform::Label>(Rect::make(86, 6, 66, 26));
    auto downUnits = file.make<platform::Label>(Rect::make(155, 10, 38, 20));
    auto upImage = file.make<platform::ImageView>(Rect::make(194, 12, 14, 14));
    auto upSpeed = file.make<platform::Label>(Rect::make(210, 6, 66, 26));
    auto upUnits = file.make<platform::Label>(Rect::make(279, 10, 38, 20));
    auto date = file.make<platform::Label>(Rect::make(70, 34, 240, 18));
    auto location = file.make<platform::Label>(Rect::make(70, 52, 240, 28));
    for (auto& label : {downSpeed, upSpeed}) {
        label->setFont(platform::Font::named("HelveticaNeue-Medium", 16));
        // A figure of more digits than usual shrinks a little rather than losing its last digits.
        label->setAdjustsFontSizeToFitWidth(true);
        // Limits the shrinking to 12 of the 16 points.
        label->setMinimumScaleFactor(0.75);
    }
    for (auto& label : {downUnits, upUnits, date, location}) label->setFont(platform::Font::named("HelveticaNeue", 12));
    location->setNumberOfLines(2);
    // The order is the drawing order: the background goes in first so that the type picture lies
    // on top of it.
    for (auto& view :
         std::vector<std::shared_ptr<platform::View>>{background, typeImage, downImage, downSpeed, downUnits, upImage,
                                                      upSpeed, upUnits, date, location})
        cell->contentView()->addSubview(view);
    // The cell is passed as the first argument because the outlets belong to it and not to the
    // file's owner.
    file.connect(cell, "downloadSpeedLabel", downSpeed);
    file.connect(cell, "downloadUnitsLabel", downUnits);
    file.connect(cell, "uploadSpeedLabel", upSpeed);
    file.connect(cell, "uploadUnitsLabel", upUnits);
    file.connect(cell, "dateLabel", date);
    file.connect(cell, "locationLabel", location);
    file.connect(cell, "downloadImageView", downImage);
    file.connect(cell, "uploadImageView", upImage);
    file.connect(cell, "issueTypeImageView", typeImage);
    file.connect(cell, "issueTypeBackgroundImageView", background);
    file.addTopLevel(cell);
}

}  // namespace

// Makes the builder available under kNibName at program start; a lookup has to use that name
// together with this bundle.
const platform::InterfaceFileRegistration qxSpeedHistoryCellInterfaceFile(QuarvoBundle::kBundleName,
                                                                          QXSpeedHistoryCell::kNibName,
                                                                          buildQXSpeedHistoryCell);
