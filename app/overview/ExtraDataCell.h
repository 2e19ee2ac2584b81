#pragma once
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A data package row with its extra-data line and a comment; made only by its interface file "ExtraDataCell",
// which it fills with its fixed texts when loaded.
class ExtraDataCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "ExtraDataCell";

    static std::shared_ptr<ExtraDataCell> cell();
    explicit ExtraDataCell(std::string reuseIdentifier = kNibName);

    void awakeFromNib() override;

    std::shared_ptr<platform::Label> dataPackageLabel;
    std::shared_ptr<platform::Label> extraDataLabel;
    std::shared_ptr<platform::Label> commentLabel;
};
