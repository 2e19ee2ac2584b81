/*
 * Runs the framework's shared core. make sets up analytics, bar look, embedded locations and side
 * menu in that order; the reveal container waits for the first primeViewController call, so the
 * host can hand over its front screen before that. Server replies arrive in didReceiveData, which
 * checks their shape before applyContent or applyConfiguration replaces the stored objects, saves
 * and posts a notification. Menu edits go straight into the menu's own item list, and screens
 * shown over the menu use its navigation controller. Analytics clients are either the framework's
 * own one or one per host token, and all of them get the same super properties.
 */
#include "framework/navigation/QuarvoCore.h"

#include <algorithm>
#include <utility>

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/core/QuarvoSettings.h"
#include "framework/navigation/QXMNavigationViewController.h"
#include "framework/navigation/QXMenuViewController.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/store/QXConfiguration.h"
#include "framework/store/QXLink.h"
#include "framework/store/QXLocation.h"
#include "framework/ui/QXWaitView.h"
#include "framework/ui/QuarvoColors.h"
#include "framework/webservice/QXConfigurationRequest.h"
#include "framework/webservice/QXContentRequest.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/widgets/RemoteImageCache.h"

using platform::Value;

namespace {

// The value at a dotted key path of nested dictionaries; none when a step is missing.
const Value* valueAtKeyPath(const Value& root, std::initializer_list<const char*> path) {
    const Value* value = &root;
    for (auto key : path) {
        // Each step searches the value found by the step before, so the result points into the
        // caller's tree and lasts only as long as that tree does. An empty path gives the root
        // itself.
        value = platform::values::find(*value, key);
        if (!value) return nullptr;
    }
    return value;
}

// The same in a tree of the caller's own.
Value* valueAtKeyPath(Value& root, std::initializer_list<const char*> path) {
    // as_const picks the const overload above; without it this function would call itself without
    // end. Casting the const away is allowed because the root was handed in as non-const.
    return const_cast<Value*>(valueAtKeyPath(std::as_const(root), path));
}

}  // namespace

// ---- Creation

std::shared_ptr<QuarvoCore> QuarvoCore::instance() {
    static platform::SharedInstance<QuarvoCore> shared;
    return shared.get(make);
}

// Creation has two steps because initialize asks for a shared pointer to the core through self, so
// the object must already be owned. The constructor is private, which is why plain new is used
// here and not make_shared.
std::shared_ptr<QuarvoCore> QuarvoCore::make() {
    auto core = std::shared_ptr<QuarvoCore>(new QuarvoCore);
    core->initialize();
    core->markTheSpotAvailable_ = true;
    core->supportAvailable_ = true;
    // Sent last, since trackEvent uses mixpanel_ without a null check and initialize is what fills
    // it.
    core->trackEvent(kAppStartEvent);
    return core;
}

void QuarvoCore::initialize() {
    // The first read of the settings file: a missing file raises before anything else is done.
    mixpanel_ = makeClient(QuarvoSettings::mixpanelToken().value_or(""));
    userMixpanels_.clear();
    std::weak_ptr<QuarvoCore> weak = self<QuarvoCore>();
    // The handler holds the core weakly, so the registration does not keep it alive, and a
    // notification that comes after the core is gone does nothing.
    platform::NotificationCenter::defaultCenter().addObserver(weak, QXPrimeViewController::kWillRotateNotification,
                                                              [weak](const platform::Notification& notification) {
                                                                  if (auto core = weak.lock())
                                                                      core->handlePrimeUIRotationNotification(
                                                                          notification);
                                                              });
    customizeAppUIAppearance();
    insertEmbeddedContentIntoDB();
    auto cache = platform::RemoteImageCache::shared();
    cache->setMaxCacheAge(kRemoteImageMaxAge);
    cache->cleanDisk();
    allowRotation_ = true;
    QXWaitView::instance();  // the wait box follows the activity state's wait count from now on

    // The side menu, made by its class name (a program may register its own menu class under that name).
    auto made = platform::ClassRegistry::shared().create(kMenuClassName);
    auto menu = std::dynamic_pointer_cast<platform::ViewController>(made);
    // The registered object has to be both a view controller and an IQXMenu. If either cast fails,
    // or nothing was made, the standard menu takes its place, so the rest of the set-up has one
    // menu to work with.
    auto menuInterface = dynamic_cast<IQXMenu*>(made.get());
    if (!menu || !menuInterface) {
        auto standard = QXMenuViewController::create();
        menu = standard;
        menuInterface = standard.get();
    }
    // This applies to whichever menu was chosen, but only if it derives from QXBaseViewController;
    // any other view controller is used just as it was made.
    if (auto base = std::dynamic_pointer_cast<QXBaseViewController>(menu)) base->initWithDefaultNib();
    // menu_ is a plain pointer into the object that menuViewController_ owns. The two must be
    // replaced together, or menu_ would be left pointing at a destroyed menu.
    menuViewController_ = menu;
    menu_ = menuInterface;
    // The menu becomes the root of this navigation controller, which is why popping to the root in
    // the overlay methods leads back to the menu.
    menuNavController_ = QXMNavigationViewController::create(menuViewController_);
}

void QuarvoCore::customizeAppUIAppearance() {
    auto appearance = platform::Appearance::shared();
    bool newer = QXLook::usesNewerLook();
    auto bundle = QuarvoBundle::quarvoBundle();
    // A missing bundle or a missing file gives a null image. The users of these images test for
    // null and then set no background at all.
    auto frameworkImage = [bundle](const std::string& name) -> std::shared_ptr<platform::Image> {
        if (!bundle) return nullptr;
        auto path = bundle->pathForResource(name, "png");
        return path ? platform::Image::fromBundleFile(*path) : nullptr;
    };
    std::shared_ptr<platform::Image> header, landscape;
    if (newer) {
        header = platform::Image::named("QuarvoBundle.bundle/Images~iOS7.bundle/navbar_header.png");
        landscape = platform::Image::named("QuarvoBundle.bundle/Images~iOS7.bundle/header_landscape.png");
    } else {
        header = frameworkImage("navbar_header");
        landscape = frameworkImage("header_landscape");
    }
    // The look and the images are captured by value, so the rule does not depend on this
    // function's local variables if it is applied to a bar after the function has returned.
    appearance->set<platform::NavigationBar>([newer, header, landscape](platform::NavigationBar& bar) {
        bar.setBarStyle(platform::BarStyle::Black);
        platform::TextAttributes title;
        if (newer) {
            title.foregroundColor = QuarvoColors::varkoTextColor();
            title.shadowColor = platform::Color::whiteColor();
            bar.setBarTintColor(QuarvoColors::varkoBarTintColor());
            bar.setTintColor(QuarvoColors::varkoBarTintColor());
        } else {
            title.foregroundColor = platform::Color::whiteColor();
            bar.setTintColor(platform::Color::whiteColor());
        }
        bar.setTitleTextAttributes(title);
        if (header) bar.setBackgroundImage(header, platform::BarMetrics::Default);
        if (landscape) bar.setBackgroundImage(landscape, platform::BarMetrics::LandscapePhone);
    });
    // The older look's back buttons stretch between caps of 12 points on every side.
    auto backButton = [&](const char* name) -> std::shared_ptr<platform::Image> {
        // In the newer look this gives null for both names, so the two background settings below
        // are skipped and only the text colour is set.
        auto image = newer ? nullptr : frameworkImage(name);
        return image ? image->resizableImage(platform::EdgeInsets{12, 12, 12, 12}) : nullptr;
    };
    auto backNormal = backButton("back_default");
    auto backPressed = backButton("back_push");
    appearance->set<platform::BarButtonItem>([newer, backNormal, backPressed](platform::BarButtonItem& item) {
        platform::TextAttributes text;
        text.foregroundColor = newer ? QuarvoColors::varkoBarTintColor() : platform::Color::whiteColor();
        item.setTitleTextAttributes(text, platform::ControlStateNormal);
        if (backNormal)
            item.setBackButtonBackgroundImage(backNormal, platform::ControlStateNormal, platform::BarMetrics::Default);
        if (backPressed)
            item.setBackButtonBackgroundImage(backPressed, platform::ControlStateHighlighted,
                                              platform::BarMetrics::Default);
    });
}

void QuarvoCore::insertEmbeddedContentIntoDB() {
    // Embedded locations only fill a store without any location. On a later start with locations
    // present the store is left as it is, so downloaded content is not mixed with a second
    // embedded set.
    if (QXLocation::countOfObjects() == 0) insertEmbeddedLocations();
}

void QuarvoCore::insertEmbeddedLocations() {
    // Read from the bundle once: every content reply puts the embedded locations in again.
    if (!embeddedLocations_) {
        auto bundle = QuarvoBundle::quarvoBundle();
        auto path =
            bundle ? bundle->pathForResource(QuarvoBundle::kEmbeddedContentName, QuarvoBundle::kEmbeddedContentType)
                   : std::nullopt;
        auto bytes = path ? platform::readFile(*path) : std::nullopt;
        auto tree = bytes ? QXBaseWebserviceRequest::objectFromXMLData(*bytes) : std::nullopt;
        // A file that is missing or cannot be parsed leaves embeddedLocations_ without a value, so
        // the next call tries to read it again. It also keeps the dereference below from running
        // on an empty optional.
        if (!tree) return;
        auto locations = valueAtKeyPath(*tree, {"content", "locations", "location"});
        embeddedLocations_ = locations ? std::move(*locations) : Value();
    }
    // The value is passed on without a move because it is needed again: applyContent deletes all
    // locations and calls this method after each accepted content reply.
    if (!embeddedLocations_->is_null())
        NSManagedObjectContext_QXUtils::insertObjectsWithStructure(
            *NSManagedObjectContext_QXUtils::quarvoSharedContext(), *embeddedLocations_, QXLocation::kEntityName);
}

// ---- Screens

std::shared_ptr<QXPrimeViewController> QuarvoCore::primeViewController() {
    // The container takes the host screen as it is at this first call. setHostAppViewController
    // only stores a later screen; it comes to the front through moveToHostAppController or the
    // rotation handler.
    if (!primeViewController_) {
        menuNavController_->setNavigationBarHidden(true);
        primeViewController_ = QXPrimeViewController::create(hostAppViewController_, menuNavController_);
        // The container is stored before the menu is updated, so if the menu asks for
        // primeViewController during the update it gets this one and no second container is built.
        if (menu_) menu_->updateMenuAnimated(false);
    }
    return primeViewController_;
}

void QuarvoCore::moveToHostAppController() {
    auto prime = primeViewController();
    prime->setFrontViewController(hostAppViewController_, true);
    std::weak_ptr<QuarvoCore> weak = self<QuarvoCore>();
    // The delayed block holds the core weakly: if the core is gone when the delay ends, nothing
    // happens. It reads the host screen from the core again, so a screen replaced during the delay
    // is not brought back.
    platform::dispatchAfter(kMoveToHostRepeatDelay, [weak] {
        // The host front screen in force at that moment.
        if (auto core = weak.lock())
            core->primeViewController()->setFrontViewController(core->hostAppViewController_, true);
    });
}

void QuarvoCore::handlePrimeUIRotationNotification(const platform::Notification& notification) {
    // The member is tested directly because calling primeViewController here would build the
    // container just to handle a rotation.
    if (!primeViewController_) return;
    // Holds the core until the method returns, even if one of the container calls below leads to
    // the last outside owner letting go.
    auto keep = self<QuarvoCore>();
    if (primeViewController_->frontViewController() != hostAppViewController_)
        primeViewController_->setFrontViewController(hostAppViewController_, false);
    auto orientation = platform::values::integer(notification.userInfo, QXPrimeViewController::kOrientationKey);
    // The toggle needs both conditions. Orientation 3 with a front position value of 1 toggles,
    // orientation 3 with position value 0 does not, and orientation 1 never does.
    if ((orientation == 3 || orientation == 4) && primeViewController_->currentFrontViewPositionValue() != 0)
        primeViewController_->revealToggle();
}

void QuarvoCore::pushOverlayViewControllerOnPrime(const std::shared_ptr<platform::ViewController>& controller) {
    // Dropping whatever is above the menu first keeps at most one overlay on the stack: with A
    // shown, pushing B leaves menu and B, not menu, A and B. This step is not animated, so only
    // the push is seen to move.
    menuNavController_->popToRootViewControllerAnimated(false);
    menuNavController_->pushViewController(controller, true);
}

void QuarvoCore::popOverlayViewControllerOffPrime() { menuNavController_->popToRootViewControllerAnimated(true); }

// ---- Menu entries

std::shared_ptr<QXCustomMenuItem> QuarvoCore::createMenuItemWithClassName(const std::string& className,
                                                                          const std::string& title,
                                                                          const std::string& imageName) {
    return QXCustomMenuItem::create(className, title, imageName);
}

void QuarvoCore::addMenuItem(const std::string& className, const std::string& title, const std::string& imageName) {
    if (!menu_) return;
    // The entry is added to the menu's own list, and the menu is then told to update so that it
    // takes in the change.
    menu_->customMenuItems().push_back(createMenuItemWithClassName(className, title, imageName));
    menu_->updateMenuAnimated(false);
}

void QuarvoCore::addMenuItemAtIndex(const std::string& className, const std::string& title,
                                    const std::string& imageName, int index) {
    if (!menu_) return;
    auto& items = menu_->customMenuItems();
    // An index outside 0...count is taken as the nearest end rather than failing.
    auto position = std::clamp<long>(index, 0, static_cast<long>(items.size()));
    items.insert(items.begin() + position, createMenuItemWithClassName(className, title, imageName));
    menu_->updateMenuAnimated(false);
}

void QuarvoCore::removeMenuItemWithIndex(int index) {
    if (!menu_) return;
    auto& items = menu_->customMenuItems();
    // The cast turns a negative index into a very large number, so one comparison refuses both
    // ends: -1 becomes 4294967295 with a 32-bit unsigned. Unlike insertion, an index out of range
    // is ignored and not moved to the nearest end.
    if (static_cast<unsigned>(index) < items.size()) items.erase(items.begin() + index);
}

void QuarvoCore::removeMenuItemWithTitle(const std::string& title) {
    if (!menu_) return;
    auto& items = menu_->customMenuItems();
    // Every entry with exactly this title goes, not just the first one. The menu is updated even
    // if none matched.
    std::erase_if(items, [&](const auto& item) { return item->title() == title; });
    menu_->updateMenuAnimated(false);
}

// ---- Content and configuration

void QuarvoCore::updateContent() {
    std::weak_ptr<QXWebserviceRequestDelegate> delegate =
        std::static_pointer_cast<QXWebserviceRequestDelegate>(self<QuarvoCore>());
    auto content = QXContentRequest::create();
    content->setDelegate(delegate);
    content->execute();
    // The two requests do not wait for each other, and didReceiveData tells their replies apart by
    // the request's type, so it must not rely on which one arrives first.
    auto configuration = QXConfigurationRequest::create();
    configuration->setDelegate(delegate);
    configuration->execute();
}

void QuarvoCore::didReceiveData(QXBaseWebserviceRequest& request, const std::optional<Value>& data) {
    // A reply without the expected elements (an empty body, a 204, another root, "<content/>" or a content
    // without locations, a configuration without "application") is no content: what the store holds stays.
    if (!data) return;
    // Both an object and an array pass, so one location or a list of them is accepted. Text, a
    // number or null at the path is refused.
    auto holds = [&](std::initializer_list<const char*> path) {
        auto value = valueAtKeyPath(*data, path);
        return value && (value->is_object() || value->is_array());
    };
    if (dynamic_cast<QXContentRequest*>(&request)) {
        // This test must come before applyContent, which deletes the stored locations before it
        // inserts new ones. After it, the addresses show whether data is the request's own result:
        // if so the tree is taken out of the request, otherwise it is copied, because data is
        // const and belongs to the caller.
        if (!holds({"content", "locations", "location"})) return;
        // The request's own reply is used by no one after its delegate: its texts move into the store.
        if (&data == &request.parsedData()) applyContent(*request.takeParsedData());
        else
            applyContent(Value(*data));
    } else if (dynamic_cast<QXConfigurationRequest*>(&request)) {
        if (holds({"configuration", "application"})) applyConfiguration(*data);
    }
}

// Taking the reply by value gives this method a tree of its own, so the locations can be moved out
// of it without changing anything the caller still holds.
void QuarvoCore::applyContent(Value reply) {
    auto keep = self<QuarvoCore>();
    auto context = NSManagedObjectContext_QXUtils::quarvoSharedContext();
    {
        // The old content goes and the new comes in one save.
        NSManagedObjectContext_QXUtils::ImportScope scope(*context);
        // Links are deleted along with the locations, so nothing from the previous content stays
        // beside the new set.
        NSManagedObjectContext_QXUtils::deleteAllObjectsOfEntities(*context,
                                                                   {QXLocation::kEntityName, QXLink::kEntityName});
        insertEmbeddedLocations();  // no location is left to count
        if (auto locations = valueAtKeyPath(reply, {"content", "locations", "location"}))
            NSManagedObjectContext_QXUtils::insertObjectsWithStructure(*context, std::move(*locations),
                                                                       QXLocation::kEntityName);
    }
    // The inner block has closed by now, so the import scope has ended before the save runs.
    context->save();
    if (menu_) menu_->updateMenuAnimated(true);
    // Posted last, so observers find the new content saved and the menu already told to update.
    platform::NotificationCenter::defaultCenter().post(kContentWasUpdatedNotification, keep);
}

void QuarvoCore::applyConfiguration(const Value& reply) {
    auto keep = self<QuarvoCore>();
    auto context = NSManagedObjectContext_QXUtils::quarvoSharedContext();
    // The old configuration is removed first, so the store holds the values of one reply and not a
    // mixture of several.
    QXConfiguration::clear();
    if (auto application = valueAtKeyPath(reply, {"configuration", "application"}))
        NSManagedObjectContext_QXUtils::insertObjectsWithStructure(*context, *application,
                                                                   QXConfiguration::kEntityName);
    context->save();
    platform::NotificationCenter::defaultCenter().post(kConfigurationWasUpdatedNotification, keep);
}

// ---- Analytics

const Value& QuarvoCore::superProperties() {
    static platform::SharedInstance<Value> properties;
    return *properties.get([] {
        auto device = platform::Device::currentDevice();
        auto bundle = platform::Bundle::mainBundle();
        auto appName = platform::values::string(bundle->infoDictionary(), platform::Bundle::kDisplayNameKey);
        // The bundle's own display name is used if the info dictionary has none. Model and system
        // version are joined by a space, so "iPad" and "7.1" give "iPad 7.1".
        return std::make_shared<Value>(Value{
            {"App Name", appName.value_or(bundle->displayName())},
            {"Platform", device->model() + " " + device->systemVersion()},
            {"Quarvo Version", QuarvoSettings::quarvoVersion().value_or("")},
        });
    });
}

std::shared_ptr<platform::AnalyticsClient> QuarvoCore::makeClient(const std::string& token) const {
    auto client =
        platform::AnalyticsClient::create(token, kAnalyticsFlushInterval, QuarvoSettings::analyticsURL().value_or(""));
    // Registered before the client is handed out, so even its first event is sent with the shared
    // properties in place.
    client->registerSuperPropertiesOnce(superProperties());
    return client;
}

std::shared_ptr<platform::AnalyticsClient> QuarvoCore::clientForToken(const std::string& token) {
    // For a new token the map adds an empty entry, and the reference lets the next line fill it
    // without a second lookup. If makeClient throws, the entry stays null and the next call tries
    // again.
    auto& client = userMixpanels_[token];
    if (!client) client = makeClient(token);
    return client;
}

std::shared_ptr<platform::AnalyticsClient> QuarvoCore::userMixpanel(const std::string& token) const {
    // Uses find because a lookup with brackets would add an entry, which a const method cannot do.
    // A token that has had no client yet gives null, and none is created.
    auto found = userMixpanels_.find(token);
    return found == userMixpanels_.end() ? nullptr : found->second;
}

void QuarvoCore::trackEvent(const std::string& event, const Value& properties) { mixpanel_->track(event, properties); }

void QuarvoCore::trackEventToken(const std::string& event, Value properties, const std::string& token) {
    clientForToken(token)->track(event, std::move(properties));
}

void QuarvoCore::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken,
                                                                  const std::string& token) {
    auto client = clientForToken(token);
    // The client is identified by the distinct id it already has, so its identity does not change.
    // This comes before the device token is added, so that the token goes to an identified user.
    client->identify(client->distinctId());
    client->addPushDeviceToken(deviceToken);
}
