/*
 * Fills a table from stored locations and links and from the host's entries, leaving the look,
 * height and action of link rows to the content agents. updateMenuAnimated fetches the locations
 * into menuLocations_; the table callbacks then find their data through getLocationAtIndex and
 * getLinkForIndexPath, which answer null when out of range. Texts and images set before the view
 * is loaded wait in fields until viewDidLoad builds the header. Row count, height, cell, display
 * and tap each work out the row kind anew, so a change to which rows exist has to be made in all
 * of them.
 */
#include "framework/navigation/QXMenuViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/navigation/QXContentAgent.h"
#include "framework/navigation/QXPageInterfaceFiles.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/store/QXLink.h"
#include "framework/store/QXLocation.h"
#include "framework/ui/QXCustomTableViewCell.h"
#include "framework/ui/QXInterfaceFiles.h"
#include "framework/ui/QXMenuHeaderView.h"
#include "framework/ui/QXMenuItemCell.h"
#include "framework/ui/QXMenuSectionHeaderView.h"
#include "framework/ui/QXReload.h"
#include "framework/ui/QuarvoColors.h"
#include "framework/ui/UIView_QXLoading.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

namespace {

// Shared by the menu screens rather than kept per menu, so a replaced random source and the
// measured height outlast a single screen.
struct MenuProcessState {
    QXMenuViewController::RandomSource random = [] { return ::random(); };
    double sectionHeaderHeight = 0;  // 0: not measured yet
};

std::shared_ptr<MenuProcessState> processState() {
    static platform::SharedInstance<MenuProcessState> state;
    return state.get([] { return std::make_shared<MenuProcessState>(); });
}

// Sorts a copy, so the stored relation keeps its order. A link without an orderID counts as 0, and
// equal IDs keep their order among themselves: IDs 2, none, 1 come out as none, 1, 2.
std::vector<std::shared_ptr<QXLink>> linksInOrder(const QXLocation& location) {
    auto links = location.qxlink();
    std::stable_sort(links.begin(), links.end(),
                     [](const auto& a, const auto& b) { return a->orderID().value_or(0) < b->orderID().value_or(0); });
    return links;
}

}  // namespace

std::shared_ptr<QXMenuViewController> QXMenuViewController::create() {
    return std::make_shared<QXMenuViewController>();
}

// Ties the field to its name in the interface file. Until a table is set the field is null, which
// is why the methods below test it.
QXMenuViewController::QXMenuViewController() { outlet("tableView", tableView_); }

// Ends the content size observation that viewDidLoad starts on the newer look, before this address
// stops being a menu.
QXMenuViewController::~QXMenuViewController() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

namespace {
// The core makes the side menu by class name, so that a host can put its own menu class in its place.
const platform::ClassRegistration<QXMenuViewController> qxMenuViewControllerRegistration(
    QXMenuViewController::kClassName);
const platform::InterfaceFileRegistration qxMenuViewControllerInterfaceFile(QuarvoBundle::kBundleName,
                                                                            QXMenuViewController::kClassName,
                                                                            QXPageInterfaceFiles::buildMenuScreen);
// The menu's header, section and row views.
const platform::InterfaceFileRegistration menuViewsFile(QuarvoBundle::kBundleName, QXMenuViewController::kMenuNibName,
                                                        QXInterfaceFiles::buildMenu);
}  // namespace

// Also affects menus that already exist, since leaveOnlyOneBanner looks the source up at each
// pick. The source must be callable: calling an empty std::function throws.
void QXMenuViewController::setRandomSource(RandomSource source) { processState()->random = std::move(source); }

// ---- Header

void QXMenuViewController::setTitle(const std::string& title) {
    // The base keeps the title; if the header does not exist yet, viewDidLoad reads it back
    // through title().
    QXBaseViewController::setTitle(title);
    if (headerView_ && headerView_->titleText()) headerView_->titleText()->setText(title);
}

void QXMenuViewController::setSubtitle(const std::string& subtitle) {
    subtitle_ = subtitle;
    if (headerView_ && headerView_->subtitleText()) headerView_->subtitleText()->setText(subtitle);
}

void QXMenuViewController::setImage(std::shared_ptr<platform::Image> image) {
    image_ = std::move(image);
    if (headerView_ && headerView_->iconImage()) headerView_->iconImage()->setImage(image_);
}

// ---- Content

void QXMenuViewController::updateMenuAnimated(bool animated) {
    // The pick comes before the fetch and the reload, so the table counts its rows after the other
    // banner links are detached.
    leaveOnlyOneBanner();
    menuLocations_ = QXLocation::objectsForPredicate(platform::Predicate::format("page == %@", kStartPage),
                                                     {platform::SortDescriptor(QXBaseOrderedEntity::kOrderIDKey)});
    // Without a table the fetched locations are still kept, ready for one that is set up later.
    if (!tableView_) return;
    if (animated) QXReload::reloadDataWithViewFade(tableView_);
    else
        tableView_->reloadData();
}

void QXMenuViewController::leaveOnlyOneBanner() {
    auto banners = QXLocation::objectsForPredicate(platform::Predicate::format("page == %@ AND position == %@",
                                                                               kStartPage, kBannerPosition),
                                                   {platform::SortDescriptor(QXBaseOrderedEntity::kOrderIDKey)});
    if (!banners.empty()) {
        // The fetch is sorted by orderID, so this is the banner location with the highest one;
        // other banner locations keep all their links.
        auto location = banners.back();
        auto links = location->qxlink();
        if (!links.empty()) {
            long draw = processState()->random();
            auto count = static_cast<long>(links.size());
            // With three links a draw of -4 gives -4 % 3 = -1, then (-1 + 3) % 3 = 2; a draw of 7
            // gives 1. The test for an empty list above keeps count from being 0.
            auto index = ((draw % count) + count) % count;  // a negative draw still picks a link
            // Replaces the whole relation. Once a single link is left, later calls pick it again,
            // as every draw % 1 is 0, until the location gets more links.
            location->setToMany(QXLocation::kLinksKey, {links[static_cast<size_t>(index)]});
        }
    }
    // Saved whether or not anything changed; a failed save leaves the pick in memory.
    if (auto context = NSManagedObjectContext_QXUtils::quarvoSharedContext())
        if (!context->save()) platform::Log::info("The menu's banner pick was not saved");
}

std::shared_ptr<QXLocation> QXMenuViewController::getLocationAtIndex(int index) const {
    // The sign is tested before the cast, because -1 as size_t would turn into a huge number.
    if (index < 0 || static_cast<size_t>(index) >= menuLocations_.size()) return nullptr;
    return menuLocations_[static_cast<size_t>(index)];
}

// Knows nothing of host entries: for section 0, row 1 it would return the first location's second
// link. Callers therefore have to test isHostEntry first, as the table methods below do.
std::shared_ptr<QXLink> QXMenuViewController::getLinkForIndexPath(platform::IndexPath indexPath) const {
    auto location = getLocationAtIndex(indexPath.section);
    if (!location || indexPath.row < 0) return nullptr;
    auto links = linksInOrder(*location);
    if (static_cast<size_t>(indexPath.row) >= links.size()) return nullptr;
    return links[static_cast<size_t>(indexPath.row)];
}

// ---- View

void QXMenuViewController::viewDidLoad() {
    QXBaseViewController::viewDidLoad();
    view()->setBackgroundColor(QuarvoColors::varkoNavigationBarTintColor());
    if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
    if (tableView_) {
        auto me = self<QXMenuViewController>();
        tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
        tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
    }

    headerView_ = UIView_QXLoading::loadFromNibNamed<QXMenuHeaderView>(kMenuNibName, shared_from_this());
    if (headerView_) {
        if (auto label = headerView_->titleText()) label->setText(title());
        if (auto label = headerView_->subtitleText()) label->setText(subtitle_);
        if (image_ && headerView_->iconImage()) headerView_->iconImage()->setImage(image_);
        if (auto background = headerView_->headerBackgroundImage())
            background->setImage(
                platform::Image::named(QXLook::usesNewerLook() ? kNewerHeaderImage : kOlderHeaderImage));
    }
    if (tableView_) {
        tableView_->setTableHeaderView(headerView_);
        auto footer = platform::View::create(platform::Rect::zero());
        footer->setBackgroundColor(platform::Color::clear());
        tableView_->setTableFooterView(footer);
    }

    // Added as a later subview, so it lies above what the view already holds. Its width follows
    // the view, while its height stays that of the strip.
    statusStripBackdrop_ = platform::View::create(
        platform::Rect::make(0, 0, view()->bounds().width(), QXMenuHeaderView::kStatusStripHeight));
    statusStripBackdrop_->setBackgroundColor(QuarvoColors::varkoNavigationBarTintColor());
    statusStripBackdrop_->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    view()->addSubview(statusStripBackdrop_);

    // The content starts under the status strip, and a section's header stays there while its rows pass under it;
    // the strip itself shows the header's picture, or once scrolled the backdrop.
    if (tableView_) {
        // The inset moves the resting position: at the top the offset is minus the strip's height,
        // so both values have to change together. showStatusStripBackdropWhenScrolled measures
        // against the same inset.
        tableView_->setContentInset({QXMenuHeaderView::kStatusStripHeight, 0, 0, 0});
        tableView_->setContentOffset({0, -QXMenuHeaderView::kStatusStripHeight});
    }
    // Sets the first state by hand, without waiting for a scroll callback.
    showStatusStripBackdropWhenScrolled();
    if (QXLook::usesNewerLook()) {
        // The handler holds only a weak reference, so the observation does not keep the menu
        // alive.
        std::weak_ptr<QXMenuViewController> weak = self<QXMenuViewController>();
        platform::NotificationCenter::defaultCenter().addObserver(
            weak, platform::Application::contentSizeCategoryDidChangeNotification,
            [weak](const platform::Notification&) {
                if (auto menu = weak.lock()) menu->preferredContentSizeChanged();
            });
    }
}

void QXMenuViewController::showStatusStripBackdropWhenScrolled() {
    if (!statusStripBackdrop_) return;
    // The half point keeps tiny offsets from counting as scrolled: with an inset of 20, an offset
    // of -19.6 is still the top and -19 is scrolled. Without a table the backdrop stays hidden.
    const bool scrolled = tableView_ && tableView_->contentOffset().y > -tableView_->contentInset().top + 0.5;
    // Equal values mean the wrong state: hidden while scrolled, or shown at the top. Only then is
    // the view touched, as this runs on every scroll callback.
    if (statusStripBackdrop_->isHidden() == scrolled) statusStripBackdrop_->setHidden(!scrolled);
}

void QXMenuViewController::viewWillAppear(bool animated) {
    QXBaseViewController::viewWillAppear(animated);
    // Repeated on each appearance, because another screen of the same navigation controller may
    // have shown the bar again.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, true);
}

// With both fields null, the reload and scroll methods skip their view work. Locations, entries,
// texts and images stay in their fields for the next viewDidLoad.
void QXMenuViewController::viewDidUnload() {
    QXBaseViewController::viewDidUnload();
    tableView_ = nullptr;
    statusStripBackdrop_ = nullptr;
}

// Reloading makes the table ask for the rows again, so the agents' meters can measure for the new
// text size. The locations are not fetched anew.
void QXMenuViewController::preferredContentSizeChanged() {
    if (!isViewLoaded()) return;
    view()->setNeedsLayout();
    if (tableView_) tableView_->reloadData();
}

// ---- Table

int QXMenuViewController::numberOfSectionsInTableView(platform::TableView&) {
    // Without locations there is no section 0 either, so the host's entries do not show until at
    // least one location is there.
    return static_cast<int>(menuLocations_.size());
}

int QXMenuViewController::numberOfRowsInSection(platform::TableView&, int section) {
    // The 1 is the return row, counted even if the first location has no links. Three host entries
    // make 4 rows, where rows 1 to 3 stand for entries 0 to 2.
    if (section == 0) return 1 + static_cast<int>(customMenuItems_.size());
    auto location = getLocationAtIndex(section);
    return location ? static_cast<int>(location->qxlink().size()) : 0;
}

std::shared_ptr<platform::TableViewCell> QXMenuViewController::hostEntryCell(platform::TableView& table, int row) {
    // Entries removed since the table last counted them leave their rows empty until the next reload.
    const auto index = static_cast<size_t>(row - 1);
    // Row 0 would wrap to a huge index in the subtraction above; testing the row first makes that
    // case plain.
    if (row < 1 || index >= customMenuItems_.size()) return collapsedCell(table);
    // The cast gives null both when nothing can be reused and when the cell is of another class;
    // either way a new one is loaded.
    auto cell = std::dynamic_pointer_cast<QXCustomTableViewCell>(
        table.dequeueReusableCellWithIdentifier(QXCustomTableViewCell::kReuseIdentifier));
    if (!cell) cell = UIView_QXLoading::loadFromNibNamed<QXCustomTableViewCell>(kMenuNibName, nullptr);
    if (!cell) return collapsedCell(table);
    auto& item = customMenuItems_[index];
    if (auto label = cell->titleLable()) label->setText(item->title());
    if (auto icon = cell->iconImage()) icon->setImage(platform::Image::named(item->imageName()));
    return cell;
}

// The fallback for rows without a usable cell, so that the table still gets one. Its own
// identifier keeps these cells apart from the real ones when they are reused.
std::shared_ptr<platform::TableViewCell> QXMenuViewController::collapsedCell(platform::TableView& table) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCollapsedCellIdentifier);
    if (!cell) cell = platform::TableViewCell::create(platform::TableViewCellStyle::Default, kCollapsedCellIdentifier);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return cell;
}

// Makes or reuses a link row's cell but does not fill it: that is left to willDisplayCell. Host
// entry cells are complete when they leave here.
std::shared_ptr<platform::TableViewCell> QXMenuViewController::cellForRowAtIndexPath(platform::TableView& table,
                                                                                     platform::IndexPath indexPath) {
    if (isHostEntry(indexPath)) return hostEntryCell(table, indexPath.row);
    auto link = getLinkForIndexPath(indexPath);
    auto agent = QXContentAgent::agentForLink(link);
    if (!agent || !agent->linkCellCreator()) return collapsedCell(table);
    auto& creator = *agent->linkCellCreator();
    std::shared_ptr<platform::TableViewCell> cell;
    const auto& identifier = creator.productReuseID();
    // A creator without a reuse identifier gets a new cell for each request.
    if (!identifier.empty()) cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = creator.create();
    if (!cell) return collapsedCell(table);
    // A reused cell can still carry the picture of the row it showed before.
    cell->imageView()->setImage(nullptr);
    return cell;
}

void QXMenuViewController::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                           platform::IndexPath indexPath) {
    if (isHostEntry(indexPath)) return;
    auto link = getLinkForIndexPath(indexPath);
    auto agent = QXContentAgent::agentForLink(link);
    if (!agent) return;
    // The configurator takes a shared pointer, but the table passes a reference. This works only
    // for a cell already owned by a shared_ptr.
    auto shared = std::static_pointer_cast<platform::TableViewCell>(cell.shared_from_this());
    if (agent->linkCellConfigurator()) agent->linkCellConfigurator()(shared, link);
    // Only the return row gets past this line, since host entries left at the top. Its text and
    // icon are set after the configurator has run, so the host's values win; values not set leave
    // the agent's in place.
    if (indexPath.section != 0) return;
    if (auto item = std::dynamic_pointer_cast<QXMenuItemCell>(shared)) {
        if (returnTitle_ && item->titleText()) item->titleText()->setText(*returnTitle_);
        if (returnImage_ && item->iconImage()) item->iconImage()->setImage(returnImage_);
    }
}

// The type is compared without regard to case, and a link without a type is never off. The core is
// asked on each call, so a changed switch takes effect when the table next asks for heights.
bool QXMenuViewController::isSwitchedOff(const QXLink& link) const {
    auto type = link.type().value_or("");
    auto is = [&](const char* name) { return platform::text::equalsIgnoringCase(type, name); };
    if (is("_networkFeedback") || is("_speedTest")) return !QuarvoCore::instance()->markTheSpotAvailable();
    if (is("_appSupport")) return !QuarvoCore::instance()->supportAvailable();
    return false;
}

double QXMenuViewController::heightForRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) {
    if (isHostEntry(indexPath)) return kFirstSectionRowHeight;
    auto link = getLinkForIndexPath(indexPath);
    auto agent = QXContentAgent::agentForLink(link);
    if (!agent || !agent->linkCellCreator()) return 0;  // collapsed
    // Answered before the switches and the meter are asked, so neither can collapse the return
    // row.
    if (indexPath.section == 0) return kFirstSectionRowHeight;
    if (isSwitchedOff(*link)) return 0;
    // A link without a meter is collapsed, and a negative measure counts as 0.
    double height = agent->linkCellMeter() ? agent->linkCellMeter()(*agent->linkCellCreator(), link) : 0;
    return std::max(0.0, height);
}

double QXMenuViewController::heightForHeaderInSection(platform::TableView&, int section) {
    auto location = getLocationAtIndex(section);
    if (!location || location->title().value_or("").empty()) return 0;
    auto state = processState();
    // Measured once, from a header loaded just for this, and then shared by all titled sections;
    // 22.6 is kept as 22. If loading fails the value stays 0, so the next call tries again.
    if (state->sectionHeaderHeight <= 0) {
        auto header = UIView_QXLoading::loadFromNibNamed<QXMenuSectionHeaderView>(kMenuNibName, nullptr);
        state->sectionHeaderHeight = header ? std::floor(header->frame().height()) : 0;
    }
    return state->sectionHeaderHeight;
}

// Loads a new header view on each call. The location's stored title serves as a text key, so what
// is shown is its localized text.
std::shared_ptr<platform::View> QXMenuViewController::viewForHeaderInSection(platform::TableView&, int section) {
    auto header = UIView_QXLoading::loadFromNibNamed<QXMenuSectionHeaderView>(kMenuNibName, shared_from_this());
    auto location = getLocationAtIndex(section);
    if (header && header->titleText())
        header->titleText()->setText(QuarvoBundle::localizedString(location ? location->title().value_or("") : ""));
    return header;
}

void QXMenuViewController::didSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath indexPath) {
    // Keeps the menu alive to the end of the call, since the opened screen or the link's action
    // may lead to its release while this method still runs.
    auto keep = self<QXMenuViewController>();
    table.deselectRowAtIndexPath(indexPath, true);
    if (isHostEntry(indexPath)) {
        auto index = static_cast<size_t>(indexPath.row - 1);
        if (index >= customMenuItems_.size()) return;
        auto name = customMenuItems_[index]->controllerClassName();
        auto made = platform::ClassRegistry::shared().create(name);  // a missing class is logged by the registry
        // The entry names its class as text, so the object made may be of any registered kind;
        // only one that is a view controller can be opened.
        auto screen = std::dynamic_pointer_cast<platform::ViewController>(made);
        if (!screen) {
            if (made) platform::Log::error("The menu entry's class \"" + name + "\" is not a screen");
            return;
        }
        QXContentAgent::setupCustomViewController(screen);
        return;
    }
    auto link = getLinkForIndexPath(indexPath);
    auto agent = QXContentAgent::agentForLink(link);
    if (agent && agent->linkActionHandler()) agent->linkActionHandler()(link);
}
