/*
 * Shows the support contacts kept in the user defaults, mixed with content rows, and opens the
 * matching screen when a contact is tapped. The contact list is rebuilt on every appearance,
 * before the table reloads, because the row count, the cells and the taps all read supArray_.
 * Section 1 holds the contacts first and the page's main content after them, so content rows there
 * are shifted by the number of contacts. An e-mail contact fills the one shared mail form before
 * pushing it, while a phone contact gets a newly created screen.
 */
#include "app/account/SupportContactsViewController.h"

#include "data/DataStorage.h"

#include "app/screenbase/ContentCell.h"
#include "app/screenbase/Replacement.h"
#include "data/DataStorage.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

using platform::Rect;
using platform::Value;

namespace {

void buildSupportContactsViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 504));
    table->setAccessibilityIdentifier("supportContactsTable");
    root->addSubview(table);
    // The mail form is made along with this interface and stays with the screen, so all e-mail
    // contacts open the same object.
    auto form = file.make<SupportMailViewController>();
    file.connect("view", root);
    file.connect("tableView", table);
    file.connect("supportMailViewController", form);
    file.addTopLevel(root);
    file.addTopLevel(form);
}

// An entry that is no object, or has no Type, yields an empty string. It still takes up a row, but
// with an empty title and no action on tap.
std::string contactType(const Value& contact) {
    return contact.is_object() ? platform::values::string(contact, "Type").value_or("") : std::string();
}

}  // namespace

const platform::InterfaceFileRegistration supportContactsViewControllerInterfaceFile(
    "", SupportContactsViewController::kNibName, buildSupportContactsViewController);

std::shared_ptr<SupportContactsViewController> SupportContactsViewController::create() {
    return std::make_shared<SupportContactsViewController>();
}

SupportContactsViewController::SupportContactsViewController() {
    outlet("supportMailViewController", supportMailViewController_);
    // The screen keeps the table that the replacement check returns, so later code has to go
    // through tableView() and not rely on the object built above.
    outlet("tableView", [this](const std::shared_ptr<platform::Object>& o) {
        setTableView(
            Replacement::checkAndReplaceTableViewWithCorrectStyle(std::dynamic_pointer_cast<platform::TableView>(o)));
    });
}

void SupportContactsViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    if (auto table = tableView()) {
        table->setDataSource(self<SupportContactsViewController>());
        table->setDelegate(self<SupportContactsViewController>());
    }
    setPages({kPage});
    // The keys are section numbers and must fit the three sections the table reports. The "main"
    // content shares section 1 with the contacts.
    setDynamicContentProviders({{0, createDynamicContentProviderForPage(kPage, "top")},
                                {1, createDynamicContentProviderForPage(kPage, "main")},
                                {2, createDynamicContentProviderForPage(kPage, "bottom")}});
    setTitle(platform::localizedString("SUPPORT_CONTACTS"));
}

void SupportContactsViewController::viewWillAppear(bool animated) {
    DynamicContentHolder::viewWillAppear(animated);
    // The list has to be ready before reloadData, since a reload makes the table ask for row
    // counts and cells. Rebuilding here also picks up a login or logout that happened since the
    // last visit.
    buildContactList();
    if (auto table = tableView()) table->reloadData();
}

void SupportContactsViewController::buildContactList() {
    auto defaults = platform::UserDefaults::standard();
    Value contacts = defaults->arrayForKey(kSupportKey).value_or(Value::array());
    // Logged in: the data layer holds a session ticket (kept in the secret store, in the role of "sts_tiket").
    if (!DataStorage::storedTicket().empty()) {
        supArray_ = std::move(contacts);
        return;
    }
    // Logged out: the first e-mail contact (and any entry equal to it) is left out.
    for (const auto& contact : contacts) {
        // Comparison is by whole entry: phone, mail A, mail B, mail A becomes phone, mail B.
        // Without any e-mail contact the list stays as it is.
        if (contactType(contact) != "Email") continue;
        const Value first = contact;
        Value rest = Value::array();
        for (const auto& other : contacts)
            if (other != first) rest.push_back(other);
        contacts = std::move(rest);
        // The loop must end here, because its iterators belong to the array that was just
        // replaced.
        break;
    }
    supArray_ = std::move(contacts);
}

int SupportContactsViewController::numberOfRowsInSection(platform::TableView& table, int section) {
    const int content = DynamicContentHolder::numberOfRowsInSection(table, section);
    // With 3 contacts and 2 content rows, section 1 has 5 rows.
    return section == 1 ? contactCount() + content : content;
}

std::shared_ptr<platform::TableViewCell> SupportContactsViewController::cellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath indexPath) {
    if (indexPath.section != 1) return DynamicContentHolder::cellForRowAtIndexPath(table, indexPath);
    if (indexPath.row < contactCount()) return contactCell(table, supArray_[size_t(indexPath.row)]);
    // The base class counts content rows from 0, so the contacts are subtracted: with 3 contacts,
    // row 4 is content row 1.
    return DynamicContentHolder::cellForRowAtIndexPath(table,
                                                       platform::IndexPath::make(indexPath.row - contactCount(), 1));
}

std::shared_ptr<platform::TableViewCell> SupportContactsViewController::contactCell(platform::TableView& table,
                                                                                    const Value& contact) {
    auto cell = std::dynamic_pointer_cast<ContentCell>(table.dequeueReusableCellWithIdentifier(kItemReuseIdentifier));
    if (!cell) cell = ContentCell::create(platform::TableViewCellStyle::Subtitle, kItemReuseIdentifier);
    // A dequeued cell still carries the values of its previous row. Clearing them first matters
    // most for an unknown type, which sets no detail text of its own below.
    cell->setConfig(nullptr);
    cell->setProduct(nullptr);
    cell->detailTextLabel()->setText("");
    cell->setAccessoryView(nullptr);
    cell->imageView()->setImage(nullptr);
    const std::string type = contactType(contact);
    if (type == "Email") {
        cell->textLabel()->setText(platform::localizedString("MAIL_SUPPORT"));
        cell->detailTextLabel()->setText(platform::localizedString("MAIL_SUPPORT_DETAILS"));
    } else if (type == "Phone") {
        cell->textLabel()->setText(platform::localizedString("PHONE_SUPPORT"));
        cell->detailTextLabel()->setText(platform::localizedString("PHONE_SUPPORT_DETAILS"));
    } else {
        cell->textLabel()->setText("");
    }
    auto image = platform::Image::named("default_icon");
    // Second try with the file extension, for when the bare name finds no image.
    if (!image) image = platform::Image::named("default_icon.png");
    cell->imageView()->setImage(image);
    return cell;
}

double SupportContactsViewController::heightForHeaderInSection(platform::TableView& table, int section) {
    const double height = DynamicContentHolder::heightForHeaderInSection(table, section);
    // Section 1 gets a gap of 10 points above it only when the base class gives it no header; a
    // real header keeps its height.
    return section == 1 && height == 0 ? kSpacerHeight : height;
}

double SupportContactsViewController::heightForFooterInSection(platform::TableView&, int section) {
    return section == 2 ? kSpacerHeight : 0;
}

void SupportContactsViewController::didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) {
    // The row check keeps content rows from being used as an index into supArray_.
    if (indexPath.section != 1 || indexPath.row >= contactCount()) return;
    const Value& contact = supArray_[size_t(indexPath.row)];
    auto navigation = navigationController();
    if (!navigation) return;
    const std::string type = contactType(contact);
    if (type == "Email" && supportMailViewController_) {
        // The form may still hold the values of another contact, so both are set before it is
        // pushed. A contact without topics passes an empty array, which clears the earlier ones.
        supportMailViewController_->setEmailAddress(platform::values::string(contact, "Recipient").value_or(""));
        const Value* topics = platform::values::array(contact, "Topics");
        supportMailViewController_->setSupportAreas(topics ? *topics : Value::array());
        navigation->pushViewController(supportMailViewController_, true);
    } else if (type == "Phone") {
        auto& registry = platform::ClassRegistry::shared();
        // The cast passes a null result on, so the push is skipped when no view controller comes
        // back.
        if (auto screen = std::dynamic_pointer_cast<platform::ViewController>(registry.create(kPhoneSupportClass)))
            navigation->pushViewController(screen, true);
    }
}
