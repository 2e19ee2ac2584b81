/*
 * Lays out one row of the report history and sets the parts that look the same for each report.
 * The builder makes the cell the top-level object and connects its subviews to the outlets named
 * in the constructor; awakeFromNib then applies the text colour and the two fixed images. The
 * texts and the picture of the issue type are not set here, as they differ from report to report.
 */
#include "framework/feedback/QXIssueHistoryCell.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/InterfaceFile.h"

namespace {}

// "HistoryCell" is the reuse identifier, so a table must dequeue with this same string to get
// these cells back.
QXIssueHistoryCell::QXIssueHistoryCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, "HistoryCell") {
    outlet("issueTypeLabel", issueTypeLabel_);
    outlet("dateLabel", dateLabel_);
    outlet("locationLabel", locationLabel_);
    outlet("issueTypeImageView", issueTypeImageView_);
    outlet("issueTypeBackgroundImageView", issueTypeBackgroundImageView_);
    outlet("locationIconImageView", locationIconImageView_);
}

// The styling waits for this call because in the constructor the outlets are only declared and
// still null.
void QXIssueHistoryCell::awakeFromNib() {
    platform::TableViewCell::awakeFromNib();
    if (issueTypeLabel_) issueTypeLabel_->setTextColor(QuarvoColors::varkoBarTintColor());
    if (dateLabel_) dateLabel_->setTextColor(QuarvoColors::varkoBarTintColor());
    if (issueTypeBackgroundImageView_)
        issueTypeBackgroundImageView_->setImage(
            platform::Image::named(QXNetworkFeedbackViewController::imagePath("circle_mid.png")));
    if (locationIconImageView_)
        locationIconImageView_->setImage(
            platform::Image::named(QXNetworkFeedbackViewController::imagePath("map_small.png")));
}

namespace {

void buildQXIssueHistoryCell(platform::InterfaceBuilder& file) {
    using platform::Rect;
    auto cell = file.make<QXIssueHistoryCell>();
    cell->setFrame(Rect::make(0, 0, 320, 83));
    auto background = file.make<platform::ImageView>(Rect::make(14, 0, 44, 83));
    // Centred on the background image: 14 + 44 / 2 and 20 + 32 / 2 both give 36, so moving one
    // means moving the other.
    auto typeImage = file.make<platform::ImageView>(Rect::make(20, 20, 32, 32));
    // The date takes the width a whole "16.12.2026" needs; the place, often a long street address and the
    // setting, three lines in a smaller font inside the row.
    auto typeLabel = file.make<platform::Label>(Rect::make(70, 8, 132, 22));
    // The right edge is 204 + 106 = 310, the same as that of the place label, 88 + 222.
    auto date = file.make<platform::Label>(Rect::make(204, 8, 106, 22));
    auto icon = file.make<platform::ImageView>(Rect::make(70, 38, 12, 16));
    // Starts just under the type label, which ends at 30, and ends at 31 + 51 = 82, inside the row
    // height of 83.
    auto location = file.make<platform::Label>(Rect::make(88, 31, 222, 51));
    location->setFont(platform::Font::systemFont(14));
    location->setNumberOfLines(3);
    // The order sets the stacking: the background comes first so that the type picture lies on top
    // of it.
    for (auto& view :
         std::vector<std::shared_ptr<platform::View>>{background, typeImage, typeLabel, date, icon, location})
        cell->contentView()->addSubview(view);
    // The cell is named as the source because these outlets belong to it and not to the file's
    // owner.
    file.connect(cell, "issueTypeLabel", typeLabel);
    file.connect(cell, "dateLabel", date);
    file.connect(cell, "locationLabel", location);
    file.connect(cell, "issueTypeImageView", typeImage);
    file.connect(cell, "issueTypeBackgroundImageView", background);
    file.connect(cell, "locationIconImageView", icon);
    file.addTopLevel(cell);
}

}  // namespace

const platform::InterfaceFileRegistration qxIssueHistoryCellInterfaceFile(QuarvoBundle::kBundleName,
                                                                          QXIssueHistoryCell::kNibName,
                                                                          buildQXIssueHistoryCell);
