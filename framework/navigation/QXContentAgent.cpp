/*
 * Maps each link to an agent that knows how to measure, create and fill its menu row and what to
 * do when the row is chosen. Agents live in one shared table under lower-case keys made of a type,
 * optionally preceded by a position and a page, and the most specific key wins. The table is
 * filled with the built-in agents at the first lookup that finds it empty. Chosen links open
 * through the prime container, whose reveal state decides whether a page replaces the front, is
 * pushed onto it or is not opened at all.
 */
#include "framework/navigation/QXContentAgent.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/navigation/QXAppPromoViewController.h"
#include "framework/navigation/QXBaseUtilityViewController.h"
#include "framework/navigation/QXInAppHtmlViewController.h"
#include "framework/navigation/QXMenuViewController.h"
#include "framework/navigation/QXNewsViewController.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/store/QXLink.h"
#include "framework/store/QXLocation.h"
#include "framework/ui/QXBannerMenuItemCell.h"
#include "framework/ui/QXMenuItemCell.h"
#include "framework/ui/QXSetImage.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/widgets/RemoteImageLoader.h"

using platform::Value;

namespace {

using Registry = std::map<std::string, std::shared_ptr<QXContentAgent>>;

// The holder is a local static, so it exists by the time of its first use, even if that happens
// during static initialisation elsewhere.
platform::SharedInstance<Registry>& registryHolder() {
    static platform::SharedInstance<Registry> registry;
    return registry;
}

std::shared_ptr<Registry> registry() {
    return registryHolder().get([] {
        // Built on first use; setupAgentRegistry fills it.
        return std::make_shared<Registry>();
    });
}

// Puts a fixed text in place of a missing page, position or type, so a lookup key keeps its full
// number of parts.
std::string keyPart(const std::optional<std::string>& text) { return text.value_or(QXContentAgent::kNoObjectText); }

// ---- Opening screens

std::shared_ptr<QXPrimeViewController> prime() { return QuarvoCore::instance()->primeViewController(); }

// Position 0 is the one in which the front covers the menu; any other value counts as revealed.
bool menuIsRevealed() { return prime()->currentFrontViewPositionValue() != 0; }

// Pages: a new navigation front while the menu is revealed, else pushed onto a navigation front.
void openPage(const std::shared_ptr<platform::ViewController>& page) {
    // If the menu is closed and the front is not a navigation controller, there is nothing to push
    // onto and the page is dropped.
    auto container = prime();
    if (container->currentFrontViewPositionValue() != 0) {
        container->setFrontViewControllerAsNavigationWithRoot(page, true);
    } else if (auto navigation =
                   std::dynamic_pointer_cast<platform::NavigationController>(container->frontViewController())) {
        navigation->pushViewController(page, true);
    }
}

// Module screens and the promotion: only while the menu is revealed, as the root of a new navigation front.
// The screen is made only when it is going to be shown.
void openFromMenu(const std::function<std::shared_ptr<platform::ViewController>()>& makeScreen) {
    // The return comes before makeScreen is called, so a closed menu costs no screen. A null
    // screen leaves the current front in place.
    if (!menuIsRevealed()) return;
    if (auto screen = makeScreen()) prime()->setFrontViewControllerAsNavigationWithRoot(screen, true);
}

// A module screen made by its class name with its default interface file; none when the class is not built
// in (the module is missing from the program).
std::shared_ptr<platform::ViewController> moduleScreen(const std::string& className) {
    auto made = platform::ClassRegistry::shared().create(className);  // a missing class is logged by the registry
    auto screen = std::dynamic_pointer_cast<QXBaseViewController>(made);
    // The cast yields null both for a class that was not made and for one of another kind. Only
    // the second is logged here, as the registry has already reported the first.
    if (!screen) {
        if (made) platform::Log::error("The class \"" + className + "\" is not a framework screen");
        return nullptr;
    }
    screen->initWithDefaultNib();
    return screen;
}

// Makes the page and hands it the link before anything can load its view, which the page's
// viewDidLoad relies on.
template <class Page>
std::shared_ptr<platform::ViewController> pageForLink(const std::shared_ptr<QXLink>& link) {
    auto page = Page::create();
    page->initWithUnitSource(link);
    return page;
}

void openOutside(const std::string& address) {
    auto application = platform::Application::shared();
    if (!address.empty() && application->canOpenURL(address)) application->openURL(address);
}

// ---- Banner rows

double bannerHeight(QXLinkMenuCellCreator& creator, const std::shared_ptr<QXLink>& link) {
    // The link's tag, once configureBanner has measured the picture, is an array of height and
    // address. A tag of 160 and an address gives a row 160 high; before that, the creator's
    // default height applies. Only the height is read here, so after a change of address the old
    // height serves until the new picture is measured.
    const Value& tag = link->tag();
    if (tag.is_array() && !tag.empty() && tag.front().is_number()) return tag.front().get<double>();
    return creator.productHeight();
}

// Measures the banner's picture once per address: the row's height follows the picture's proportions in the
// banner's width, and the menu reloads on the next turn to take it.
void configureBanner(const std::shared_ptr<platform::TableViewCell>& cell, const std::shared_ptr<QXLink>& link) {
    auto banner = std::dynamic_pointer_cast<QXBannerMenuItemCell>(cell);
    if (!banner || !banner->appBannerImage()) return;
    auto address = link->newsPictureUrl().value_or("");
    const Value& tag = link->tag();
    // The tag's last element is the address already measured. Stopping here also breaks a loop:
    // the measurement reloads the menu, which configures this row again and would otherwise start
    // another measurement.
    if (tag.is_array() && !tag.empty() && tag.back().is_string() && tag.back().get<std::string>() == address) return;
    if (!QXBaseUtilityViewController::isWebAddress(address)) return;
    // The load can outlast both the row and the link, so the completion holds them weakly and
    // gives up if either is gone.
    std::weak_ptr<QXLink> weakLink = link;
    std::weak_ptr<platform::ImageView> weakView = banner->appBannerImage();
    platform::RemoteImageLoader::shared()->setImageWithURL(
        banner->appBannerImage(), address, nullptr,
        [weakLink, weakView, address](std::shared_ptr<platform::Image> image,
                                      const std::optional<platform::ImageLoadError>& error,
                                      platform::RemoteImageLoader::CacheType) {
            auto link = weakLink.lock();
            auto view = weakView.lock();
            if (error || !image || !link || !view) return;
            // A content refresh may have deleted the link meanwhile.
            if (!link->managedObjectContext() || link->isDeleted()) return;
            auto size = image->size();
            if (!(size.width > 0)) return;  // no proportions to take: the row keeps its default height
            // Scales the height to the view's width: a picture of 640 by 200 in a view 320 wide
            // gives 320 * 200 / 640 = 100.
            double height = view->frame().width() * size.height / size.width;
            // The reload is only queued here, so the tag set just below is in place when the menu
            // asks for the row's height again.
            platform::dispatchAfter(0, [] {
                if (auto menu = QuarvoCore::instance()->menu()) menu->updateMenuAnimated(false);
            });
            // Height first, address last: bannerHeight reads the front element and the check at
            // the top of this function reads the back one.
            link->setTag(Value::array({height, address}));
        });
}

// ---- The "_hostApp" row

void configureHostAppRow(const std::shared_ptr<platform::TableViewCell>& cell, const std::shared_ptr<QXLink>& link) {
    auto item = std::dynamic_pointer_cast<QXMenuItemCell>(cell);
    if (!item) return;
    QXSetImage::setImageWithUniformPath(item->iconImage(), link->iconUrl().value_or(""));
    std::string menuTitle;
    // If the core's menu is of another class or absent, the title stays empty and the placeholder
    // is filled with empty text.
    if (auto menu = std::dynamic_pointer_cast<QXMenuViewController>(QuarvoCore::instance()->menuViewController()))
        menuTitle = menu->title();
    // The title text is downloaded: it is filled as a one-placeholder template, never read as a format.
    auto format = QuarvoBundle::localizedString(link->title().value_or(""));
    if (item->titleText()) item->titleText()->setText(platform::text::fillPlaceholder(format, menuTitle));
}

// Registers the framework's own link types. The agents added through the local helper share one
// meter, creator and configurator and differ only in their action; the banner and the host
// application row bring their own parts.
void registerBuiltInAgents() {
    auto meter = QXContentAgent::defaultQXMenuItemCellMeter();
    auto creator = QXLinkMenuCellCreator::defaultMenuItemCellCreator();
    auto configurator = QXContentAgent::defaultQXMenuItemCellConfigurator();
    auto add = [&](const std::string& type, QXContentAgent::ActionHandler handler) {
        QXContentAgent::addAgentWithLinkType(type, meter, creator, configurator, std::move(handler));
    };
    add("inAppHtml",
        [](const std::shared_ptr<QXLink>& link) { openPage(pageForLink<QXInAppHtmlViewController>(link)); });
    add("newsItem", [](const std::shared_ptr<QXLink>& link) { openPage(pageForLink<QXNewsViewController>(link)); });
    add("externalPage", [](const std::shared_ptr<QXLink>& link) { openOutside(link->pageUrl().value_or("")); });
    // This key holds a position and a type, so it is found before plain "newsItem". A news item
    // placed at AppBanner therefore gets a banner row and opens the promotion, while one placed
    // elsewhere gets an ordinary row and opens the news page.
    QXContentAgent::addAgentWithLinkType("AppBanner.newsItem", bannerHeight,
                                         QXLinkMenuCellCreator::defaultBannerCellCreator(), configureBanner,
                                         [](const std::shared_ptr<QXLink>& link) {
                                             // A banner without an address sends the event without the property.
                                             Value properties = Value::object();
                                             if (auto address = link->newsUrl())
                                                 properties[QXContentAgent::kAppUrlProperty] = *address;
                                             QuarvoCore::instance()->trackEvent(QXContentAgent::kAppBannerEvent,
                                                                                properties);
                                             // The event above is sent even when the menu is
                                             // closed and no screen opens. Capturing the link by
                                             // reference is sound because openFromMenu calls the
                                             // function before it returns.
                                             openFromMenu([&] { return pageForLink<QXAppPromoViewController>(link); });
                                         });
    add("_appFeedback", [](const std::shared_ptr<QXLink>&) {
        openFromMenu([] { return moduleScreen(QXContentAgent::kSupportFeedbackClass); });
    });
    add("_appSupport", [](const std::shared_ptr<QXLink>&) {
        QuarvoCore::instance()->trackEvent(QXContentAgent::kSupportEvent);
        openFromMenu([] { return moduleScreen(QXContentAgent::kCustomerSupportClass); });
    });
    add("_networkFeedback", [](const std::shared_ptr<QXLink>&) {
        QuarvoCore::instance()->trackEvent(QXContentAgent::kNetworkFeedbackEvent);
        openFromMenu([] { return moduleScreen(QXContentAgent::kNetworkFeedbackClass); });
    });
    add("_speedTest", [](const std::shared_ptr<QXLink>&) {
        QuarvoCore::instance()->trackEvent(QXContentAgent::kSpeedTestEvent);
        openFromMenu([] { return moduleScreen(QXContentAgent::kDataSpeedClass); });
    });
    // Shares the ordinary row's meter and creator but fills its own title. Its action puts the
    // host application's controller in front as it is, without a new navigation controller and
    // without asking whether the menu is revealed.
    QXContentAgent::addAgentWithLinkType(
        "_hostApp", meter, creator, configureHostAppRow, [](const std::shared_ptr<QXLink>&) {
            auto core = QuarvoCore::instance();
            core->primeViewController()->setFrontViewController(core->hostAppViewController(), true);
        });
}

}  // namespace

std::shared_ptr<QXContentAgent> QXContentAgent::create(CellMeter meter, std::shared_ptr<QXLinkMenuCellCreator> creator,
                                                       CellConfigurator configurator, ActionHandler handler) {
    auto agent = std::shared_ptr<QXContentAgent>(new QXContentAgent);
    agent->linkCellMeter_ = std::move(meter);
    agent->linkCellCreator_ = std::move(creator);
    agent->linkCellConfigurator_ = std::move(configurator);
    agent->linkActionHandler_ = std::move(handler);
    return agent;
}

std::shared_ptr<QXContentAgent> QXContentAgent::agentForLink(const std::shared_ptr<QXLink>& link) {
    // Done before the null check, so even a lookup without a link leaves the table filled.
    if (registry()->empty()) setupAgentRegistry();
    if (!link) return nullptr;
    auto location = link->location();
    auto page = keyPart(location ? location->page() : std::nullopt);
    auto position = keyPart(location ? location->position() : std::nullopt);
    auto type = keyPart(link->type());
    auto table = registry();
    // Goes from the most specific key to the least. For page "Menu", position "AppBanner" and type
    // "newsItem" it tries "menu.appbanner.newsitem", then "appbanner.newsitem", then "newsitem".
    // Both this lookup and the registration lower the case, so the spelling in the content need
    // not match.
    for (const auto& key : {page + "." + position + "." + type, position + "." + type, type}) {
        auto found = table->find(platform::text::lowercased(key));
        if (found != table->end()) return found->second;
    }
    return nullptr;
}

// Starts again from the built-in agents alone; whatever was added before is lost.
void QXContentAgent::setupAgentRegistry() {
    registry()->clear();
    registerBuiltInAgents();
}

// An agent already stored under the same key, in whatever case, is replaced. Add custom agents
// after setupAgentRegistry, since that call empties the table and a lookup fills in the built-in
// agents only while the table is empty.
void QXContentAgent::addAgentWithLinkType(const std::string& linkType, CellMeter meter,
                                          std::shared_ptr<QXLinkMenuCellCreator> creator, CellConfigurator configurator,
                                          ActionHandler handler) {
    (*registry())[platform::text::lowercased(linkType)] =
        create(std::move(meter), std::move(creator), std::move(configurator), std::move(handler));
}

// The height depends only on the creator, so rows measured this way are equally high whatever
// their link.
QXContentAgent::CellMeter QXContentAgent::defaultQXMenuItemCellMeter() {
    return [](QXLinkMenuCellCreator& creator, const std::shared_ptr<QXLink>&) { return creator.productHeight(); };
}

QXContentAgent::CellConfigurator QXContentAgent::defaultQXMenuItemCellConfigurator() {
    return [](const std::shared_ptr<platform::TableViewCell>& cell, const std::shared_ptr<QXLink>& link) {
        // A cell of another class is left untouched, since the icon and title views belong to this
        // one.
        auto item = std::dynamic_pointer_cast<QXMenuItemCell>(cell);
        if (!item) return;
        QXSetImage::setImageWithUniformPath(item->iconImage(), link->iconUrl().value_or(""));
        if (item->titleText()) item->titleText()->setText(QuarvoBundle::localizedString(link->title().value_or("")));
    };
}

void QXContentAgent::setupCustomViewController(const std::shared_ptr<platform::ViewController>& controller) {
    // Follows the rule for module screens: with the menu closed nothing happens, otherwise the
    // controller becomes the root of a new navigation front. The controller already exists, so the
    // function merely returns it.
    if (controller) openFromMenu([&] { return controller; });
}
