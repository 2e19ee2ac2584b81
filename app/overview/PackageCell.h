#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// The general list row: a title and an amount with optional dividers and right arrow; one variant adds the
// end-of-billing-period and days-left lines. Made from one of three interface files ("SimpleCell",
// "PackageCell", "PackageWithDetails") and styled by the caller through the configure operations. A caller
// that dequeues a row configures it fully again.
class PackageCell : public platform::TableViewCell {
public:
    static constexpr double kDetailCellHeight = 30;
    static constexpr double kContentWidth = 296;
    static constexpr double kContentPadding = 20;
    // A cost row's title and amount columns.
    static constexpr double kDetailTitleX = 12;
    static constexpr double kDetailRight = 308;
    static constexpr double kDetailAmountWidth = 92;  // at least
    static constexpr double kDetailGap = 8;
    static constexpr double kDetailPadding = 12;
    static constexpr double kArrowGap = 8;

    static std::shared_ptr<PackageCell> simpleCell();
    static std::shared_ptr<PackageCell> cell();
    static std::shared_ptr<PackageCell> cellWithDetails();
    explicit PackageCell(std::string reuseIdentifier = "");

    void awakeFromNib() override;

    void setBoldTitle();
    // Shows the purple right arrow; a caller that hides it for one row does so after this call.
    void configureSimpleCell();
    // Sizes the title and the row for a longer text; the caller sets the title's text itself.
    void configPackageCellForHeaderWithString(const std::optional<std::string>& text);
    // The small black texts of a cost row, laid out in a row of `height` (detailCellHeightFor its title and
    // amount): the amount takes the width its text needs, and a long title wraps over the lines the row gives it
    // in the rest.
    void configDetailCell(double height = kDetailCellHeight, const std::string& amount = "");
    // Title and amount take the row's whole height, so that their texts stand in its middle (a row handed out
    // again for another kind of row keeps the layout of its last use otherwise).
    void placeTextsInRowOfHeight(double height);
    void configureForUsages();
    void configureForUsagesSum();

    static double detailCellHeight() { return kDetailCellHeight; }
    // A cost row's height for its title beside its amount: one line in detailCellHeight, more lines in a row as
    // much higher.
    static double detailCellHeightFor(const std::string& title, const std::string& amount);
    // The width of a cost row's amount column for that amount.
    static double detailAmountWidth(const std::string& amount);
    // The text laid out in HelveticaNeue 14 within 296 points, plus 20; 20 for no text.
    static double heightWithContentString(const std::optional<std::string>& text);

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> amountLabel() const { return amountLabel_; }
    std::shared_ptr<platform::View> topDivider() const { return topDivider_; }
    std::shared_ptr<platform::View> bottomDivider() const { return bottomDivider_; }
    std::shared_ptr<platform::Label> nextInvoiceLabel() const { return nextInvoiceLabel_; }
    std::shared_ptr<platform::Label> nextInvoiceValueLabel() const { return nextInvoiceValueLabel_; }
    std::shared_ptr<platform::Label> daysLeftLabel() const { return daysLeftLabel_; }
    std::shared_ptr<platform::Label> daysLeftValueLabel() const { return daysLeftValueLabel_; }
    std::shared_ptr<platform::ImageView> rightArrowView() const { return rightArrowView_; }

private:
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> amountLabel_;
    std::shared_ptr<platform::View> topDivider_;
    std::shared_ptr<platform::View> bottomDivider_;
    std::shared_ptr<platform::Label> nextInvoiceLabel_;
    std::shared_ptr<platform::Label> nextInvoiceValueLabel_;
    std::shared_ptr<platform::Label> daysLeftLabel_;
    std::shared_ptr<platform::Label> daysLeftValueLabel_;
    std::shared_ptr<platform::ImageView> rightArrowView_;
};
