/*
 * Shows two purchase choices between two content tables and opens the top-up list for the one
 * tapped. A table's position in dynamicTables_ ties it to its provider: 0 is the top, 1 the
 * bottom, and the table callbacks find that position by comparing addresses. viewDidLoad pairs
 * tables with providers and wires the buttons. viewWillAppear then fits the top table to its rows
 * and moves the choices and the bottom table beneath it.
 */
#include "app/account/TopUpTypesViewController.h"

#include <algorithm>

#include "app/account/AccountHelpers.h"
#include "app/account/TopUpsViewController.h"
#include "app/look/SelfServiceColors.h"
#include "app/screenbase/ContentCell.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

using platform::Rect;

namespace {

// Holds both buttons of 64 points: the first spans 8 to 72, the second 80 to 144, which leaves 6
// points below. A taller button or a third choice needs a larger value here.
constexpr double kChoicesHeight = 150;

// One choice: a full-width button with a title and a subtitle over it.
void addChoice(platform::InterfaceBuilder& file, const std::shared_ptr<platform::View>& block, double y, int tag,
               const char* titleOutlet, const char* subtitleOutlet) {
    auto button = file.make<platform::Button>(Rect::make(12, y, 296, 64));
    // The tag is what typeDataButtonSelected reads to tell the choices apart, so it must stay
    // distinct for each button.
    button->setTag(tag);
    button->setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    button->setAccessibilityIdentifier(tag == TopUpTypesViewController::kMobileDataTag ? "mobileDataButton"
                                                                                       : "roamingDataButton");
    auto title = file.make<platform::Label>(Rect::make(24, y + 10, 272, 22));
    title->setFont(platform::Font::named("HelveticaNeue-Medium", 17));
    title->setTextColor(platform::Color::whiteColor());
    auto subtitle = file.make<platform::Label>(Rect::make(24, y + 34, 272, 20));
    subtitle->setFont(platform::Font::named("HelveticaNeue", 13));
    subtitle->setTextColor(platform::Color::whiteColor());
    // The labels are siblings of the button, not its children, and share the block's coordinates.
    // They are added after it so that they are drawn on top of its background.
    block->addSubview(button);
    block->addSubview(title);
    block->addSubview(subtitle);
    file.connect(titleOutlet, title);
    file.connect(subtitleOutlet, subtitle);
    file.connect(tag == TopUpTypesViewController::kMobileDataTag ? "mobileDataButton" : "roamingDataButton", button);
}

void buildTopUpTypesViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto top = file.make<platform::TableView>(Rect::make(0, 0, 320, 20));
    auto choices = file.make<platform::View>(Rect::make(0, 20, 320, kChoicesHeight));
    // The starting layout fills the 504 points: 20 for the top table, 150 for the choices, and 334
    // from y 170 for the bottom table. viewWillAppear lays it out again for the real row count.
    auto bottom = file.make<platform::TableView>(Rect::make(0, 20 + kChoicesHeight, 320, 504 - 20 - kChoicesHeight));
    root->addSubview(top);
    root->addSubview(choices);
    root->addSubview(bottom);
    addChoice(file, choices, 8, TopUpTypesViewController::kMobileDataTag, "buyMobileLabel", "domesticSerfLabel");
    addChoice(file, choices, 80, TopUpTypesViewController::kRoamingDataTag, "buyRoamingLabel", "surfAbroadLabel");
    file.connect("view", root);
    file.connect("topTableView", top);
    // Outlets are matched by text, so this spelling has to stay the same as in the constructor's
    // outlet call.
    file.connect("bottonTableView", bottom);
    file.connect("choicesView", choices);
    // The order matters: it gives the top table index 0 and the bottom table index 1, the keys of
    // their providers in viewDidLoad. Swapping them would show each provider's content in the
    // other place.
    file.connectCollection("dynamicTables", {top, bottom});
    file.addTopLevel(root);
}

// The overview opens this screen by class name.
const platform::ClassRegistration<TopUpTypesViewController> topUpTypesViewControllerRegistration(
    TopUpTypesViewController::kNibName);

}  // namespace

const platform::InterfaceFileRegistration topUpTypesViewControllerInterfaceFile("", TopUpTypesViewController::kNibName,
                                                                                buildTopUpTypesViewController);

std::shared_ptr<TopUpTypesViewController> TopUpTypesViewController::create() {
    return std::make_shared<TopUpTypesViewController>();
}

TopUpTypesViewController::TopUpTypesViewController() {
    outlet("topTableView", topTableView_);
    outlet("bottonTableView", bottonTableView_);
    outletCollection("dynamicTables", dynamicTables_);
    outlet("buyMobileLabel", buyMobileLabel_);
    outlet("domesticSerfLabel", domesticSerfLabel_);
    outlet("buyRoamingLabel", buyRoamingLabel_);
    outlet("surfAbroadLabel", surfAbroadLabel_);
    outlet("choicesView", choicesView_);
    outlet("mobileDataButton", mobileDataButton_);
    outlet("roamingDataButton", roamingDataButton_);
}

void TopUpTypesViewController::viewDidLoad() {
    setPages({kPage});
    // Providers are set and given their tables before the base class's viewDidLoad runs, so it
    // finds them already paired.
    setDynamicContentProviders({{0, createDynamicContentProviderForPage(kPage, "top")},
                                {1, createDynamicContentProviderForPage(kPage, "bottom")}});
    // The bound check leaves a provider without a table, rather than reading past the end, when
    // the collection holds fewer tables than there are providers.
    for (auto& [index, provider] : dynamicContentProviders())
        if (index < static_cast<int>(dynamicTables_.size())) provider->setTableView(dynamicTables_[index]);
    DynamicContentHolder::viewDidLoad();
    // The button keeps the action closure, and the screen keeps the button through its view. A
    // strong pointer in the closure would close that circle and keep the screen alive for good.
    std::weak_ptr<TopUpTypesViewController> weak = self<TopUpTypesViewController>();
    for (auto& table : dynamicTables_) {
        table->setDataSource(self<TopUpTypesViewController>());
        table->setDelegate(self<TopUpTypesViewController>());
        // The tables' own default heights are zeroed; the header height that counts comes from
        // heightForHeaderInSection below.
        table->setSectionHeaderHeight(0);
        table->setSectionFooterHeight(0);
        table->setBackgroundColor(platform::Color::whiteColor());
    }
    // The choice buttons send the one action, told apart by their tags.
    for (auto& button : {mobileDataButton_.lock(), roamingDataButton_.lock()})
        if (button)
            button->addTarget(
                weak,
                [weak](platform::Control& sender) {
                    // If the screen is already gone, the lock gives null and the tap does nothing.
                    auto screen = weak.lock();
                    if (auto pressed = dynamic_cast<platform::Button*>(&sender); screen && pressed)
                        screen->typeDataButtonSelected(*pressed);
                },
                platform::ControlEventTouchUpInside);
    setTitle(localized("DATA_TYPES"));
    if (auto label = buyRoamingLabel()) label->setText(localized("BUY_ROAMING_DATA"));
    if (auto label = buyMobileLabel()) label->setText(localized("BUY_MOBILE_DATA"));
    if (auto label = surfAbroadLabel()) label->setText(localized("BUY_ROAMING_DATA_SUBTITLE"));
    if (auto label = domesticSerfLabel()) label->setText(localized("BUY_MOBILE_DATA_SUBTITLE"));
}

void TopUpTypesViewController::viewWillAppear(bool animated) {
    DynamicContentHolder::viewWillAppear(animated);
    auto top = providerForSection(0);
    // Its rows under its section header, whole: a fixed 20 points for the header left the last row's bottom (and
    // its icon) cut off under a titled header. Without rows the 20 points stay as a gap above the choices.
    const int rows = top ? top->amount() : 0;
    auto topTable = topTableView();
    // Recomputed on each appearance, since the provider's row count may differ from the last
    // visit. Three rows give three row heights plus the header's height; no rows, or no top table,
    // give 20.
    topTableHeight_ = rows > 0 && topTable ? rows * kContentRowHeight + heightForHeaderInSection(*topTable, 0) : 20;
    applyTopTableHeight();
    for (auto& table : dynamicTables_) table->reloadData();
}

// Stacks the three blocks downwards from the top table's origin, changing only vertical positions
// and the two tables' heights. With a top height of 20, the choices start at 20 and the bottom
// table at 170. Without a choices view, the bottom table follows the top one directly.
void TopUpTypesViewController::applyTopTableHeight() {
    auto top = topTableView();
    if (!top) return;
    const Rect frame = top->frame();
    top->setFrame(Rect::make(frame.origin.x, frame.origin.y, frame.width(), topTableHeight_));
    double y = frame.origin.y + topTableHeight_;
    if (auto choices = choicesView()) {
        const Rect block = choices->frame();
        choices->setFrame(Rect::make(block.origin.x, y, block.width(), block.height()));
        y += block.height();
    }
    if (auto bottom = bottonTableView()) {
        const Rect table = bottom->frame();
        // The bottom table gets what is left of the view. In a view 504 high, a top table of 400
        // puts y at 550 and leaves -46, which is raised to 0 so that the frame never has a
        // negative height.
        const double height = std::max(0.0, view()->bounds().height() - y);
        bottom->setFrame(Rect::make(table.origin.x, y, table.width(), height));
    }
}

void TopUpTypesViewController::typeDataButtonSelected(platform::Button& sender) {
    // Any tag other than kMobileDataTag counts as roaming.
    const bool local = sender.tag() == kMobileDataTag;
    auto list = TopUpsViewController::create();
    // Each tap makes a new list, and its subscription, kind and title are set before the push, so
    // they are in place when it comes on screen.
    list->setSubscription(subscription());
    list->setIsLocalData(local);
    list->setScreenTitle(localized(local ? "BUY_MOBILE_DATA" : "BUY_ROAMING_DATA"));
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}

// MARK: - Tables

std::shared_ptr<DynamicContentProvider> TopUpTypesViewController::providerForTable(
    const platform::TableView& table) const {
    // The table's index doubles as the provider's section key. A table outside the collection
    // gives null, which the callers below treat as having no content.
    for (size_t i = 0; i < dynamicTables_.size(); ++i)
        if (dynamicTables_[i].get() == &table) return providerForSection(static_cast<int>(i));
    return nullptr;
}

int TopUpTypesViewController::numberOfSectionsInTableView(platform::TableView& table) {
    auto provider = providerForTable(table);
    // An empty provider gives no section at all, not a section with zero rows, so the table has no
    // header to ask for either.
    return provider && provider->amount() > 0 ? 1 : 0;
}

int TopUpTypesViewController::numberOfRowsInSection(platform::TableView& table, int) {
    auto provider = providerForTable(table);
    return provider ? provider->amount() : 0;
}

std::shared_ptr<platform::TableViewCell> TopUpTypesViewController::cellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath indexPath) {
    auto provider = providerForTable(table);
    // The table still needs a cell to be returned, so a blank one stands in.
    // numberOfSectionsInTableView reports 0 for such a table, so this is only a fallback.
    if (!provider)
        return ContentCell::create(platform::TableViewCellStyle::Subtitle, DynamicContentProvider::kReuseIdentifier);
    auto cell = provider->cellForRowAtIndexPath(indexPath);
    if (auto content = std::dynamic_pointer_cast<ContentCell>(cell))
        content->setNavigationController(navigationController());
    return cell;
}

// Each table shows its own provider's header: titled, untitled, or none for an empty provider.
std::shared_ptr<platform::View> TopUpTypesViewController::viewForHeaderInSection(platform::TableView& table, int) {
    // The section argument is ignored because each table has only its section 0. The base class
    // counts by provider instead, so the bottom table's header is asked for as section 1.
    for (size_t i = 0; i < dynamicTables_.size(); ++i)
        if (dynamicTables_[i].get() == &table)
            return DynamicContentHolder::viewForHeaderInSection(table, static_cast<int>(i));
    return nullptr;
}

// viewWillAppear also calls this directly to size the top table, so a change here moves the
// choices and the bottom table too. It must match the height of the header view returned above, or
// the last row is cut off.
double TopUpTypesViewController::heightForHeaderInSection(platform::TableView& table, int) {
    for (size_t i = 0; i < dynamicTables_.size(); ++i)
        if (dynamicTables_[i].get() == &table)
            return DynamicContentHolder::heightForHeaderInSection(table, static_cast<int>(i));
    return 0;
}
