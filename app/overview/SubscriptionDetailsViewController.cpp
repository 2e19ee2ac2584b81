/*
 * Builds and runs the details screen of one subscription. The builder lays out the views and
 * connects them by name to the outlets the constructor declared; viewDidLoad then fills them, so
 * the subscription has to be set before that. The info view is filled and sized first, and the
 * table is placed under it by that height. The table's rows come from a content provider
 * registered for section 0. Return in the name field stores the nickname and reports the resulting
 * name to the delegate.
 */
#include "app/overview/SubscriptionDetailsViewController.h"

#include "app/look/SelfServiceColors.h"
#include "app/screenbase/Replacement.h"
#include "data/DataStorage.h"
#include "data/SelfServiceFormatting.h"
#include "data/Subscription.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

void buildSubscriptionDetailsViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto scroll = file.make<platform::ScrollView>(Rect::make(0, 0, 320, 504));
    auto caption = file.make<platform::Label>(Rect::make(12, 12, 296, 20));
    caption->setFont(platform::Font::named("HelveticaNeue-Medium", 13));
    caption->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
    auto field = file.make<platform::TextField>(Rect::make(12, 36, 296, 36));
    field->setBorderStyle(platform::TextBorderStyle::RoundedRect);
    // A long name shows whole in a smaller size until it is edited.
    field->setAdjustsFontSizeToFitWidth(true);
    field->setMinimumFontSize(10);
    field->setAccessibilityIdentifier("subsNameTextField");
    auto heading = file.make<platform::Label>(Rect::make(12, 84, 296, 20));
    heading->setFont(platform::Font::named("HelveticaNeue-Medium", 13));
    heading->setTextColor(SelfServiceColors::selfServicePurpleColor());
    // Height 0 is enough here: updateTableViewFrame places the table by the info view's own
    // height, not by this view's.
    auto placement = file.make<platform::View>(Rect::make(0, 108, 320, 0));
    auto table = file.make<platform::TableView>(Rect::make(0, 108, 320, 396));
    table->setScrollEnabled(false);
    // Later subviews lie above earlier ones, so the table is drawn over the placement view.
    for (auto& v : std::vector<std::shared_ptr<platform::View>>{caption, field, heading, placement, table})
        scroll->addSubview(v);
    root->addSubview(scroll);
    // Apart from the root view, each name here must match an outlet in the constructor, or that
    // member stays unset.
    file.connect("view", root);
    file.connect("scrollView", scroll);
    file.connect("subsNameLabel", caption);
    file.connect("subsNameTextField", field);
    file.connect("subscriptionHeaderLabel", heading);
    file.connect("infoPlacementView", placement);
    file.connect("tableView", table);
    file.addTopLevel(root);
}

}  // namespace

const platform::InterfaceFileRegistration subscriptionDetailsViewControllerInterfaceFile(
    "", SubscriptionDetailsViewController::kNibName, buildSubscriptionDetailsViewController);
// Lets ClassRegistry make the screen from its name alone, which is how ScreenInputs::screenNamed
// gets one.
const platform::ClassRegistration<SubscriptionDetailsViewController> subscriptionDetailsViewControllerRegistration(
    SubscriptionDetailsViewController::kClassName);

std::shared_ptr<SubscriptionDetailsViewController> SubscriptionDetailsViewController::create() {
    return std::make_shared<SubscriptionDetailsViewController>();
}

SubscriptionDetailsViewController::SubscriptionDetailsViewController() {
    outlet("scrollView", scrollView_);
    outlet("subsNameLabel", subsNameLabel_);
    outlet("subsNameTextField", subsNameTextField_);
    outlet("subscriptionHeaderLabel", subscriptionHeaderLabel_);
    outlet("infoPlacementView", infoPlacementView_);
    // A function instead of a plain member, because the table from the file may be exchanged for
    // another. Code after this must go through tableView() and not rely on the built one.
    outlet("tableView", [this](const std::shared_ptr<platform::Object>& o) {
        setTableView(
            Replacement::checkAndReplaceTableViewWithCorrectStyle(std::dynamic_pointer_cast<platform::TableView>(o)));
    });
}

void SubscriptionDetailsViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    if (auto table = tableView()) {
        table->setDataSource(self<SubscriptionDetailsViewController>());
        table->setDelegate(self<SubscriptionDetailsViewController>());
    }
    setPages({kPage});
    // Key 0 is the section that numberOfSectionsInTableView asks for, so the two must change
    // together.
    setDynamicContentProviders({{0, createDynamicContentProviderForPage(kPage, kPosition)}});
    setTitle(platform::localizedString("SUBSCRIPTION_DETAILS", ""));
    if (auto caption = subsNameLabel()) caption->setText(platform::localizedString("SUBSCRIPTION_NAME", ""));
    if (auto heading = subscriptionHeaderLabel())
        heading->setText(platform::text::uppercased(platform::localizedString("SUBSCRIPTIONS_TITLE", "")));
    if (auto field = subsNameTextField()) {
        field->setDelegate(self<SubscriptionDetailsViewController>());
        // The name may come later (address book); the field belongs to this screen, so hold it weakly.
        std::weak_ptr<platform::TextField> weakField = field;
        SelfServiceFormatting::userNameFromSubscription(subscription(), [weakField](const std::string& name) {
            if (auto f = weakField.lock()) f->setText(name);
        });
    }
    // The order matters: the info view must exist and have its height before the table is placed
    // under it.
    setupInfoView();
    updateTableViewFrame();
    if (auto scroll = scrollView()) scroll->setContentSize(scroll->frame().size);
}

void SubscriptionDetailsViewController::setupInfoView() {
    infoView_ = SubscriptionInfoView::view();
    if (!infoView_) return;
    // Setting the subscription fills the labels and sets the view's height, which
    // updateTableViewFrame reads afterwards.
    infoView_->setSubscription(subscription());
    if (infoPlacementView_) infoPlacementView_->addSubview(infoView_);
}

void SubscriptionDetailsViewController::updateTableViewFrame() {
    auto table = tableView();
    if (!table || !infoPlacementView_) return;
    Rect frame = table->frame();
    // Only the vertical origin moves. With the placement view at 108 and an info view 150 high the
    // table starts at 258; without an info view it starts at 108.
    frame.origin.y = infoPlacementView_->frame().origin.y + (infoView_ ? infoView_->frame().size.height : 0);
    table->setFrame(frame);
}

bool SubscriptionDetailsViewController::textFieldShouldReturn(platform::TextField& field) {
    // A strong reference keeps the screen alive until the method ends, whatever giving up the
    // keyboard sets off.
    auto self = this->self<SubscriptionDetailsViewController>();
    field.resignFirstResponder();
    auto s = subscription();
    if (!s) return true;
    // The nickname is set before the name is asked for, so the lookup works on the changed
    // subscription.
    s->setNickname(field.text());
    // The answer may come after the screen has closed; the weak pointer then drops the report and
    // does not prolong the screen's life.
    std::weak_ptr<SubscriptionDetailsViewController> weak = self;
    SelfServiceFormatting::userNameFromSubscription(s, [weak](const std::string& name) {
        auto screen = weak.lock();
        if (!screen) return;
        if (auto delegate = screen->delegate())
            delegate->subscriptionDetailsControllerDidChangeSubscriptionName(*screen, name);
    });
    // Saves without waiting for the name callback, so the nickname is stored even if no delegate
    // is told.
    DataStorage::sharedInstance()->saveContext();
    return true;
}

int SubscriptionDetailsViewController::numberOfSectionsInTableView(platform::TableView&) {
    auto provider = providerForSection(0);
    // Without a provider or rows there is no section at all, rather than an empty one.
    return provider && provider->amount() > 0 ? 1 : 0;
}

int SubscriptionDetailsViewController::numberOfRowsInSection(platform::TableView&, int section) {
    auto provider = providerForSection(section);
    return provider ? provider->amount() : 0;
}
