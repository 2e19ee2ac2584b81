#pragma once
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A table row whose text label takes the height of its text and whose bottom view follows right under it; the
// content view ends at the bottom view's bottom and the row keeps its margin below the content view. Rows of
// this class itself come from interface files that name it; subclasses may lay themselves out otherwise.
class BaseDynamicCell : public platform::TableViewCell {
public:
    explicit BaseDynamicCell(std::string reuseIdentifier = "");

    std::shared_ptr<platform::Label> dynamicLabel() const { return dynamicLabel_; }
    std::shared_ptr<platform::View> bottomView() const { return bottomView_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> dynamicLabel_;
    std::shared_ptr<platform::View> bottomView_;
};
