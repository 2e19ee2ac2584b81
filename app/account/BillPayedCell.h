#pragma once
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class Invoice;

// One row of the invoice list: the invoice date, its payment state and its amount, with a right arrow and a
// bottom divider. Loaded from the interface file "BillPayedCell"; `setInvoice` fills every label again.
class BillPayedCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "BillPayedCell";
    static constexpr const char* kReuseIdentifier = "BillPayedCell";
    // The platform's date patterns tried in turn on the invoice date.
    static constexpr const char* kDateWithZonePattern = "yyyy-MM-dd+HH:mm";
    static constexpr const char* kDatePattern = "yyyy-MM-dd";

    static std::shared_ptr<BillPayedCell> cell();
    explicit BillPayedCell(std::string reuseIdentifier = kReuseIdentifier);

    void awakeFromNib() override;
    void setInvoice(const std::shared_ptr<Invoice>& invoice);

    // The invoice date as a display date; none when neither pattern reads it.
    static std::optional<std::string> displayDate(const std::string& invoiceDate);

    std::shared_ptr<platform::Label> billDateValueLabel() const { return billDateValueLabel_; }
    std::shared_ptr<platform::Label> payedValueLabel() const { return payedValueLabel_; }
    std::shared_ptr<platform::Label> totalValueLabel() const { return totalValueLabel_; }
    std::shared_ptr<platform::ImageView> rightArrowView() const { return rightArrowView_.lock(); }
    std::shared_ptr<platform::View> dividerView() const { return dividerView_.lock(); }

private:
    std::shared_ptr<platform::Label> billDateValueLabel_;
    std::shared_ptr<platform::Label> payedValueLabel_;
    std::shared_ptr<platform::Label> totalValueLabel_;
    std::weak_ptr<platform::ImageView> rightArrowView_;
    std::weak_ptr<platform::View> dividerView_;
};
