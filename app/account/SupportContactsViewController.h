#pragma once
#include <memory>

#include "app/account/SupportMailViewController.h"
#include "app/screenbase/DynamicContentHolder.h"
#include "platform/foundation/Value.h"

// The brand's support contacts (user default "SUPPORT") between the content rows of page "support contacts".
// An e-mail contact opens the ticket form with its recipient and topics; a phone contact opens the framework's
// phone-support screen by class name (nothing opens when the program has no such class). A logged-out user
// does not see the first e-mail contact. An object of the support screen's interface file, pushed again on
// every visit; its own interface file "SupportContactsViewController" holds the table and the form.
class SupportContactsViewController : public DynamicContentHolder {
public:
    static constexpr const char* kNibName = "SupportContactsViewController";
    static constexpr const char* kPage = "support contacts";
    static constexpr const char* kPhoneSupportClass = "QXPhoneSupportViewController";
    static constexpr const char* kItemReuseIdentifier = "SupportContactsItemCell";
    static constexpr const char* kSupportKey = "SUPPORT";
    static constexpr double kRowHeight = 60;
    static constexpr double kSpacerHeight = 10;

    static std::shared_ptr<SupportContactsViewController> create();
    SupportContactsViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldShowCellBadges() override { return true; }

    // The contacts shown, rebuilt on every appearance.
    const platform::Value& supArray() const { return supArray_; }
    void buildContactList();
    std::shared_ptr<SupportMailViewController> supportMailViewController() const { return supportMailViewController_; }

    int numberOfSectionsInTableView(platform::TableView&) override { return 3; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return kRowHeight; }
    double heightForHeaderInSection(platform::TableView&, int section) override;
    double heightForFooterInSection(platform::TableView&, int section) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

private:
    int contactCount() const { return supArray_.is_array() ? int(supArray_.size()) : 0; }
    std::shared_ptr<platform::TableViewCell> contactCell(platform::TableView& table, const platform::Value& contact);

    platform::Value supArray_ = platform::Value::array();
    std::shared_ptr<SupportMailViewController> supportMailViewController_;
};
