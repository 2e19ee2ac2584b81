#pragma once
#include <string>

#include "platform/ui/TableViewCell.h"

// Base of the side menu's rows; its views live in the framework interface file "QXMenu".
class QXBaseMenuItemCell : public platform::TableViewCell {
public:
    static std::string defaultNibName() { return "QXMenu"; }

    explicit QXBaseMenuItemCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                std::string reuseIdentifier = "")
        : platform::TableViewCell(style, std::move(reuseIdentifier)) {}
};
