#pragma once
#include <memory>
#include <vector>

#include "app/account/BaseDynamicCell.h"

class Invoice;

// The invoice block of the invoice details: nine title and value pairs (user, number, package, invoice date,
// due date, payment state, total without taxes, taxes, total) stacked from the top, pairs that do not apply
// to the invoice left out. Loaded from the interface file "BillCell"; one block serves every invoice opened
// from one invoice list, so each filling sets every pair again. Its height is that of its content view.
class BillCell : public BaseDynamicCell {
public:
    static constexpr const char* kNibName = "BillCell";
    static constexpr double kTopMargin = 10;
    static constexpr double kPairSpacing = 8;
    static constexpr double kPairHeight = 20;
    static constexpr double kValueSize = 14;

    static std::shared_ptr<BillCell> cell();
    BillCell();

    // Fills the block from the invoice and stacks it. An invoice that the store no longer holds is not read:
    // its own values (dates, payment state and amounts) are cleared.
    void setInvoice(const std::shared_ptr<Invoice>& invoice);
    // Stacks the visible pairs from y 10, each 8 below the previous title, and sets the content view's height.
    void updateViewHeight();
    double cellHeight() const;
    // Sets the nine title texts (and nothing else).
    void layoutSubviews() override;

    const std::vector<std::shared_ptr<platform::Label>>& titleLabels() const { return titleLabels_; }
    const std::vector<std::shared_ptr<platform::Label>>& valueLabels() const { return valueLabels_; }

    std::shared_ptr<platform::Label> nameTitleLabel() const { return nameTitleLabel_.lock(); }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_.lock(); }
    std::shared_ptr<platform::Label> numberTitleLabel() const { return numberTitleLabel_.lock(); }
    std::shared_ptr<platform::Label> numberLabel() const { return numberLabel_; }
    std::shared_ptr<platform::Label> subscriptionLabel() const { return subscriptionLabel_.lock(); }
    std::shared_ptr<platform::Label> varkoLabel() const { return varkoLabel_; }
    std::shared_ptr<platform::Label> invCreationLabel() const { return invCreationLabel_; }
    std::shared_ptr<platform::Label> invCreationValueLabel() const { return invCreationValueLabel_; }
    std::shared_ptr<platform::Label> invExpirationLabel() const { return invExpirationLabel_; }
    std::shared_ptr<platform::Label> invExpirationValueLabel() const { return invExpirationValueLabel_; }
    std::shared_ptr<platform::Label> invStatusLabel() const { return invStatusLabel_; }
    std::shared_ptr<platform::Label> invStatusValueLabel() const { return invStatusValueLabel_; }
    std::shared_ptr<platform::Label> totalWithoutTaxesLabel() const { return totalWithoutTaxesLabel_; }
    std::shared_ptr<platform::Label> totalWithoutTaxesValueLabel() const { return totalWithoutTaxesValueLabel_; }
    std::shared_ptr<platform::Label> taxesLabel() const { return taxesLabel_; }
    std::shared_ptr<platform::Label> taxesValueLabel() const { return taxesValueLabel_; }
    std::shared_ptr<platform::Label> totalLabel() const { return totalLabel_.lock(); }
    std::shared_ptr<platform::Label> totalValueLabel() const { return totalValueLabel_.lock(); }

private:
    static void showPair(const std::shared_ptr<platform::Label>& title, const std::shared_ptr<platform::Label>& value,
                         bool shown);
    void fillSubscriptionValues(const Invoice& invoice);
    void fillDates(const Invoice& invoice);
    void fillAmounts(const Invoice& invoice);
    void clearInvoiceValues();

    std::vector<std::shared_ptr<platform::Label>> titleLabels_;
    std::vector<std::shared_ptr<platform::Label>> valueLabels_;

    std::weak_ptr<platform::Label> nameTitleLabel_;
    std::weak_ptr<platform::Label> nameLabel_;
    std::weak_ptr<platform::Label> numberTitleLabel_;
    std::shared_ptr<platform::Label> numberLabel_;
    std::weak_ptr<platform::Label> subscriptionLabel_;
    std::shared_ptr<platform::Label> varkoLabel_;
    std::shared_ptr<platform::Label> invCreationLabel_;
    std::shared_ptr<platform::Label> invCreationValueLabel_;
    std::shared_ptr<platform::Label> invExpirationLabel_;
    std::shared_ptr<platform::Label> invExpirationValueLabel_;
    std::shared_ptr<platform::Label> invStatusLabel_;
    std::shared_ptr<platform::Label> invStatusValueLabel_;
    std::shared_ptr<platform::Label> totalWithoutTaxesLabel_;
    std::shared_ptr<platform::Label> totalWithoutTaxesValueLabel_;
    std::shared_ptr<platform::Label> taxesLabel_;
    std::shared_ptr<platform::Label> taxesValueLabel_;
    std::weak_ptr<platform::Label> totalLabel_;
    std::weak_ptr<platform::Label> totalValueLabel_;
};
