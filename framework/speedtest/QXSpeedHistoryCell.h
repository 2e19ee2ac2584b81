#pragma once
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One row of the data-speed history: the two speeds with their units, the date and the place of the report,
// with the speed picture on a time line. Loaded from the framework interface file "QXSpeedHistoryCell". Each
// figure is as wide as its text within its column, its unit right behind it.
class QXSpeedHistoryCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "QXSpeedHistoryCell";
    static constexpr const char* kReuseIdentifier = "SpeedHistoryCell";

    QXSpeedHistoryCell();

    std::shared_ptr<platform::Label> downloadSpeedLabel() const { return downloadSpeedLabel_; }
    std::shared_ptr<platform::Label> downloadUnitsLabel() const { return downloadUnitsLabel_; }
    std::shared_ptr<platform::Label> uploadSpeedLabel() const { return uploadSpeedLabel_; }
    std::shared_ptr<platform::Label> uploadUnitsLabel() const { return uploadUnitsLabel_; }
    std::shared_ptr<platform::Label> dateLabel() const { return dateLabel_; }
    std::shared_ptr<platform::Label> locationLabel() const { return locationLabel_; }
    std::shared_ptr<platform::ImageView> downloadImageView() const { return downloadImageView_; }
    std::shared_ptr<platform::ImageView> uploadImageView() const { return uploadImageView_; }
    std::shared_ptr<platform::ImageView> issueTypeImageView() const { return issueTypeImageView_; }
    std::shared_ptr<platform::ImageView> issueTypeBackgroundImageView() const { return issueTypeBackgroundImageView_; }

    void awakeFromNib() override;
    void layoutSubviews() override;

private:
    void placeUnitBehindFigure(platform::Label& figure, platform::Label& unit, double figureWidth);

    // The figures' widths as the interface file gives them: the most a figure may take.
    double downloadFigureWidth_ = 0, uploadFigureWidth_ = 0;
    std::shared_ptr<platform::Label> downloadSpeedLabel_;
    std::shared_ptr<platform::Label> downloadUnitsLabel_;
    std::shared_ptr<platform::Label> uploadSpeedLabel_;
    std::shared_ptr<platform::Label> uploadUnitsLabel_;
    std::shared_ptr<platform::Label> dateLabel_;
    std::shared_ptr<platform::Label> locationLabel_;
    std::shared_ptr<platform::ImageView> downloadImageView_;
    std::shared_ptr<platform::ImageView> uploadImageView_;
    std::shared_ptr<platform::ImageView> issueTypeImageView_;
    std::shared_ptr<platform::ImageView> issueTypeBackgroundImageView_;
};
