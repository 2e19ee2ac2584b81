/*
 * Makes one controller answer for a whole form: it is data source and delegate of the table and
 * delegate of the two text fields. The table asks for seven rows, then for cells, a header and a
 * footer, whose heights are constants here. Taps on rows and edits in the fields come back through
 * the overrides below, and proceedButtonTapped is the button's action.
 */
#pragma once
#include <memory>
#include <string>

#include "framework/feedback/QXIssueStepViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

// The customer-group step of a report: private customer with an optional phone number, or one of four
// company groups with a company name. The choice and the typed texts go straight into the report.
class QXConfirmCustomerGroupViewController : public QXIssueStepViewController,
                                             public platform::TableViewDataSource,
                                             public platform::TableViewDelegate,
                                             public platform::TextFieldDelegate {
public:
    // The location step passes this same text to pushStep as its kNextClassName, so a rename has
    // to change both.
    static constexpr const char* kClassName = "QXConfirmCustomerGroupViewController";
    static constexpr const char* kNextClassName = "QXAdditionalCommentsViewController";
    // Has to stay different from kCompanyFieldTag, since both fields share this object as their
    // delegate.
    static constexpr int kNumberFieldTag = 1;
    static constexpr int kCompanyFieldTag = 6;
    static constexpr double kHeaderHeight = 60;
    static constexpr double kFooterHeight = 300;
    // An optional "/" or "+" and 8 to 20 digits.
    static constexpr const char* kPhonePattern = "^[/+]?[0-9]{8,20}$";

    static std::shared_ptr<QXConfirmCustomerGroupViewController> create();
    QXConfirmCustomerGroupViewController();

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::Button> proceedButton() const { return proceedButton_; }
    // The reference is to the member itself and lasts no longer than the controller; copy the
    // pointer to keep the field.
    const std::shared_ptr<platform::TextField>& numberField() const { return numberField_; }
    const std::shared_ptr<platform::TextField>& companyField() const { return companyField_; }

    void viewDidLoad() override;
    void proceedButtonTapped();
    // Empty, or an optional "/" or "+" followed by 8 to 20 digits.
    static bool validateInputWithString(const std::string& text);

    // The section argument is ignored. A new row count has to be matched in cellForRowAtIndexPath
    // and groupKeyForRow, which both work from the row.
    int numberOfRowsInSection(platform::TableView&, int) override { return 7; }
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForHeaderInSection(platform::TableView&, int) override { return kHeaderHeight; }
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int) override;
    double heightForFooterInSection(platform::TableView&, int) override { return kFooterHeight; }
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int) override;
    std::optional<platform::IndexPath> willSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

    bool textFieldShouldReturn(platform::TextField&) override;
    void textFieldDidBeginEditing(platform::TextField&) override;
    bool textFieldShouldEndEditing(platform::TextField&) override;
    void textFieldDidEndEditing(platform::TextField&) override;

private:
    std::shared_ptr<platform::TextField> makeField(int tag, const char* placeholderKey);
    // Static, so the key depends on the row number alone and not on what is selected.
    static const char* groupKeyForRow(int row);

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::Button> proceedButton_;
    std::shared_ptr<platform::TextField> numberField_;
    std::shared_ptr<platform::TextField> companyField_;
};
