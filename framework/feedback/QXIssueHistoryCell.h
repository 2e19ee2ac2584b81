#pragma once
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One row of the report history: type, date, address and context, with the type's picture on a time line.
// Loaded from the framework interface file "QXIssueHistoryCell".
class QXIssueHistoryCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "QXIssueHistoryCell";

    QXIssueHistoryCell();

    std::shared_ptr<platform::Label> issueTypeLabel() const { return issueTypeLabel_; }
    std::shared_ptr<platform::Label> dateLabel() const { return dateLabel_; }
    std::shared_ptr<platform::Label> locationLabel() const { return locationLabel_; }
    std::shared_ptr<platform::ImageView> issueTypeImageView() const { return issueTypeImageView_; }
    std::shared_ptr<platform::ImageView> issueTypeBackgroundImageView() const { return issueTypeBackgroundImageView_; }
    std::shared_ptr<platform::ImageView> locationIconImageView() const { return locationIconImageView_; }

    void awakeFromNib() override;

private:
    std::shared_ptr<platform::Label> issueTypeLabel_;
    std::shared_ptr<platform::Label> dateLabel_;
    std::shared_ptr<platform::Label> locationLabel_;
    std::shared_ptr<platform::ImageView> issueTypeImageView_;
    std::shared_ptr<platform::ImageView> issueTypeBackgroundImageView_;
    std::shared_ptr<platform::ImageView> locationIconImageView_;
};
