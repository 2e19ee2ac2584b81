#pragma once
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A "buy more data" row with a cart picture; made only by its interface file "BuyMoreSurfCell". Its texts and
// picture are set at every layout.
class BuyMoreSurfCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "BuyMoreSurfCell";

    static std::shared_ptr<BuyMoreSurfCell> cell();
    explicit BuyMoreSurfCell(std::string reuseIdentifier = kNibName);

    void layoutSubviews() override;

    std::shared_ptr<platform::Label> buyMoreSurf;
    std::shared_ptr<platform::ImageView> buyMoreSurfImage;
};
