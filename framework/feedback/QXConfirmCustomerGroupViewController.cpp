/*
 * Asks which customer group the report belongs to and takes a phone number or a company name with
 * it. Choosing a group row opens the matching text field and clears the other, so the report does
 * not keep a value for both kinds of customer. The typed values take another path: a field is
 * checked when editing is about to end and written to the report once it has ended. Both fields
 * share this screen as delegate and are told apart by tag. They are made in viewDidLoad, before
 * the table is reloaded to show them.
 */
#include "framework/feedback/QXConfirmCustomerGroupViewController.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXAdditionalCommentsViewController.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RegularExpression.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"

namespace {

// Row 0 is the consumer group, row 1 holds the number field, rows 2 to 5 are the company groups
// and row 6 holds the company field. The group rows are also written out in groupKeyForRow, so
// moving a row means changing both.
constexpr int kConsumerRow = 0;
constexpr int kNumberRow = 1;
constexpr int kCompanyRow = 6;

}  // namespace

std::shared_ptr<QXConfirmCustomerGroupViewController> QXConfirmCustomerGroupViewController::create() {
    return std::make_shared<QXConfirmCustomerGroupViewController>();
}

QXConfirmCustomerGroupViewController::QXConfirmCustomerGroupViewController() {
    outlet("tableView", tableView_);
    outlet("proceedButton", proceedButton_);
}

namespace {

void buildQXConfirmCustomerGroupViewController(platform::InterfaceBuilder& file) {
    using platform::Rect;
    auto view = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    view->setBackgroundColor(platform::Color::whiteColor());  // the screen is opaque: the side menu lies behind it
    view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 440));
    table->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto proceed = file.make<platform::Button>(Rect::make(20, 450, 280, 44));
    view->addSubview(table);
    view->addSubview(proceed);
    // As owner of the table and the button, the screen is handed to them weakly so that no
    // ownership cycle arises.
    if (auto owner = file.ownerAs<QXConfirmCustomerGroupViewController>()) {
        std::weak_ptr<QXConfirmCustomerGroupViewController> weak = owner->self<QXConfirmCustomerGroupViewController>();
        proceed->addTarget(weak, &QXConfirmCustomerGroupViewController::proceedButtonTapped,
                           platform::ControlEventTouchUpInside);
        table->setDataSource(weak);
        table->setDelegate(weak);
    }
    file.connect("view", view);
    file.connect("tableView", table);
    file.connect("proceedButton", proceed);
    file.addTopLevel(view);
}

}  // namespace

// One kClassName serves as the key for both the class and its interface file.
const platform::ClassRegistration<QXConfirmCustomerGroupViewController>
    qxConfirmCustomerGroupViewControllerRegistration(QXConfirmCustomerGroupViewController::kClassName);
const platform::InterfaceFileRegistration qxConfirmCustomerGroupViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, QXConfirmCustomerGroupViewController::kClassName,
    buildQXConfirmCustomerGroupViewController);

std::shared_ptr<platform::TextField> QXConfirmCustomerGroupViewController::makeField(int tag,
                                                                                     const char* placeholderKey) {
    auto field = platform::TextField::create(platform::Rect::make(15, 5, 290, 30));
    // The delegate methods recognise a field by this tag alone, so the two fields need different
    // tags.
    field->setTag(tag);
    field->setPlaceholder(text(placeholderKey));
    field->setBorderStyle(platform::TextBorderStyle::RoundedRect);
    field->setAutocorrection(false);
    field->setKeyboardType(platform::KeyboardType::Default);
    field->setReturnKeyType(platform::ReturnKeyType::Done);
    field->setClearButtonMode(platform::TextFieldViewMode::WhileEditing);
    field->setContentVerticalAlignment(platform::ContentVerticalAlignment::Center);
    field->setDelegate(self<QXConfirmCustomerGroupViewController>());
    return field;
}

void QXConfirmCustomerGroupViewController::viewDidLoad() {
    QXIssueStepViewController::viewDidLoad();
    loadStep("quarvo_customer_group_title");
    if (proceedButton_) proceedButton_->setTitle(text("quarvo_next"));
    loadButtonImages(proceedButton_.get());
    // Both fields start empty whatever the report holds; only the number field is open at first.
    numberField_ = makeField(kNumberFieldTag, "quarvo_consumer_number");
    companyField_ = makeField(kCompanyFieldTag, "quarvo_company_name");
    companyField_->setEnabled(false);
    // Comes after the fields are made: the cell method leaves out a field that is still null, and
    // rows 1 and 6 would then be empty.
    if (tableView_) tableView_->reloadData();
}

// A null key also means that the row is no group: the selection methods use it to turn away the
// two field rows, 1 and 6, and any row out of range.
const char* QXConfirmCustomerGroupViewController::groupKeyForRow(int row) {
    switch (row) {
        case kConsumerRow: return "quarvo_group_consumer";
        case 2: return "quarvo_group_company1";
        case 3: return "quarvo_group_company2";
        case 4: return "quarvo_group_company3";
        case 5: return "quarvo_group_company4";
        default: return nullptr;
    }
}

std::shared_ptr<platform::TableViewCell> QXConfirmCustomerGroupViewController::cellForRowAtIndexPath(
    platform::TableView&, platform::IndexPath indexPath) {
    // Every row is a new cell: two of them hold the step's own text fields.
    auto cell = platform::TableViewCell::create(platform::TableViewCellStyle::Default, "cell");
    cell->textLabel()->setTextColor(QuarvoColors::varkoBarTintColor());
    if (indexPath.row == kNumberRow || indexPath.row == kCompanyRow) {
        // The same field object goes into each new cell, so typed text and the enabled state
        // survive a reload.
        auto& field = indexPath.row == kNumberRow ? numberField_ : companyField_;
        if (field) cell->contentView()->addSubview(field);
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        return cell;
    }
    auto key = groupKeyForRow(indexPath.row);
    auto title = key ? text(key) : std::string();
    cell->textLabel()->setText(title);
    // "group" holds the displayed text, so row 3 is marked when the report's group equals the text
    // of "quarvo_group_company2".
    bool chosen = issue_ && issue_->stringValue("group") == title;
    cell->setAccessoryView(checkmarkView(chosen));
    return cell;
}

std::shared_ptr<platform::View> QXConfirmCustomerGroupViewController::viewForHeaderInSection(platform::TableView& table,
                                                                                             int) {
    return headerView(table, "quarvo_customer_group_info");
}

std::shared_ptr<platform::View> QXConfirmCustomerGroupViewController::viewForFooterInSection(platform::TableView&,
                                                                                             int) {
    return platform::View::create(platform::Rect::make(0, 0, 320, kFooterHeight));
}

std::optional<platform::IndexPath> QXConfirmCustomerGroupViewController::willSelectRowAtIndexPath(
    platform::TableView&, platform::IndexPath indexPath) {
    // Answering none refuses the selection, so a tap beside a text field in row 1 or 6 does not
    // reach didSelectRowAtIndexPath.
    if (!groupKeyForRow(indexPath.row)) return std::nullopt;
    return indexPath;
}

// Choosing row 3 after a number was typed empties and disables the number field, sets "phone" to
// null, opens the company field and stores the text of "quarvo_group_company2" as the group. Going
// on from row 3 to row 5 clears only the number side again, so a company name already typed is
// kept.
void QXConfirmCustomerGroupViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                                   platform::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    auto key = groupKeyForRow(indexPath.row);
    if (!key || !issue_) return;
    bool consumer = indexPath.row == kConsumerRow;
    // The field of the other kind of customer is emptied and closed, and so is its value in the report.
    auto& closed = consumer ? companyField_ : numberField_;
    auto& opened = consumer ? numberField_ : companyField_;
    if (closed) {
        closed->setText("");
        closed->setEnabled(false);
    }
    // Done after the field is disabled: the methods that end editing ignore a disabled field, so
    // the old input cannot be written back over this null.
    issue_->setValue(consumer ? "company" : "phone", nullptr);
    if (opened) opened->setEnabled(true);
    issue_->setValue("group", text(key));
    // Moves the checkmark, which the cells take from the group just stored.
    table.reloadData();
}

// Giving up the keyboard leads to textFieldShouldEndEditing, so a number that fails the check
// keeps the field in editing despite the return key.
bool QXConfirmCustomerGroupViewController::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void QXConfirmCustomerGroupViewController::textFieldDidBeginEditing(platform::TextField& field) {
    // Goes by the size of the tag rather than by kCompanyFieldTag, so a change to the tag values
    // affects this test too.
    if (field.tag() > 4 && tableView_)
        tableView_->scrollToRowAtIndexPath({0, kCompanyRow}, platform::TableViewScrollPosition::Bottom, true);
}

bool QXConfirmCustomerGroupViewController::textFieldShouldEndEditing(platform::TextField& field) {
    // A disabled field has been closed by a group choice and may end editing without a check or a
    // scroll.
    if (!field.isEnabled()) return true;
    // Returning false keeps the number field in editing until its text matches the pattern or is
    // emptied. The company name is not checked.
    if (field.tag() == kNumberFieldTag && !validateInputWithString(field.text())) {
        platform::AlertView::create(text("quarvo_phone_number_valdiation_title"),
                                    text("quarvo_phone_number_validation_error"), {}, text("quarvo_ok"))
            ->show();
        return false;
    }
    // Undoes the scroll made when editing of the company field began by bringing the first row
    // back into view.
    if (field.tag() == kCompanyFieldTag && tableView_)
        tableView_->scrollToRowAtIndexPath({0, kConsumerRow}, platform::TableViewScrollPosition::Bottom, true);
    return true;
}

void QXConfirmCustomerGroupViewController::textFieldDidEndEditing(platform::TextField& field) {
    // A field closed by choosing the other kind of customer keeps its value cleared.
    if (!issue_ || !field.isEnabled()) return;
    // An emptied field is stored as an empty text, whereas choosing the other kind of customer
    // stores null.
    if (field.tag() == kNumberFieldTag) issue_->setValue("phone", field.text());
    if (field.tag() == kCompanyFieldTag) issue_->setValue("company", field.text());
}

bool QXConfirmCustomerGroupViewController::validateInputWithString(const std::string& input) {
    // The number is optional, so an empty field passes and can be left.
    if (input.empty()) return true;
    // The (?i) prefix makes the pattern ignore letter case.
    return platform::RegularExpression::textMatches(input, std::string("(?i)") + kPhonePattern);
}

// A group is not required: the next step opens with or without one.
void QXConfirmCustomerGroupViewController::proceedButtonTapped() { pushStep(kNextClassName); }
