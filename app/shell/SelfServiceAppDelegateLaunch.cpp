// The application delegate's launch sequence and its handling of the application's events.
#include <utility>

#include "app/look/SelfServiceColors.h"
#include "app/screenbase/AddressBookHelper.h"
#include "app/shell/CustomNavigationViewController.h"
#include "app/overview/OverviewViewController.h"
#include "app/screenbase/RowHeights.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "app/shell/WaitView.h"
#include "data/DataStorage.h"
#include "data/RequestFactory.h"
#include "data/User.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/feedback/QXMarkTheSpotServerManager.h"
#include "framework/navigation/IQXMenu.h"
#include "framework/navigation/QXFrontInstrumentation.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QuarvoCore.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/KillPoint.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/services/CrashReporter.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace {

// The dictionary of a property list file; none when it is missing or no dictionary.
std::optional<platform::Value> dictionaryAt(const std::optional<std::filesystem::path>& path) {
    if (!path) return std::nullopt;
    auto result = platform::PropertyList::readDictionary(*path);
    if (!result.value || !result.value->is_object()) return std::nullopt;
    return std::move(*result.value);
}

}  // namespace

void SelfServiceAppDelegate::setupLanguage() {
    auto region = platform::Bundle::mainBundle()->developmentRegion();
    platform::UserDefaults::standard()->setObject(platform::Bundle::kPreferredLanguagesKey,
                                                  platform::Value::array({region}));
}

bool SelfServiceAppDelegate::didFinishLaunchingWithOptions(platform::Application& application, const platform::Value&) {
    application.setStatusBarStyle(platform::StatusBarStyle::Default);
    setupDefaults(kSettingsRootFile);
    loadBrandSettings();
    setupHockeyApp();

    platform::NotificationCenter::defaultCenter().addObserver(weakSelf<SelfServiceAppDelegate>(),
                                                              kSubscriptionReceivedNotification,
                                                              [weak = weakSelf<SelfServiceAppDelegate>()](
                                                                  const platform::Notification&) {
                                                                  if (auto self = weak.lock())
                                                                      self->subscriptionReceived();
                                                              });

    msgShowingFlag_ = false;
    shouldShowWaitView_ = true;
    messages_.clear();
    billCellHeight = 60;
    quotaCellHeight = 139;
    overviewRowHeight = 49;
    if (!window_) window_ = platform::Window::create();
    installServices(false);  // the shared content screens, the data layer's host
    // The wait overlay, first shown by a log-in, is made once the first screen is up: in a task of its own after
    // that moment, so that what looks at the settled first screen does not wait for it.
    platform::RunLoop::main().whenNextIdle([weak = weakSelf<SelfServiceAppDelegate>()] {
        platform::dispatchMain([weak] {
            if (auto self = weak.lock(); self && !self->waitView_) self->waitView_ = WaitView::loadFromNib();
        });
    });

    overviewController_ = OverviewViewController::create();
    mySubsNC_ = CustomNavigationViewController::create(overviewController_);
    mySubsNC_->customize();
    setupHostController(mySubsNC_, false);

    auto core = QuarvoCore::instance();
    core->setMarkTheSpotAvailable(shouldShowMarkTheSpot());
    core->setSupportAvailable(shouldShowSupport());
    window_->setRootViewController(core->primeViewController());
    window_->makeKeyAndVisible();
    // The toolkit gives a bar the registered appearance (the framework core's bar look) when the bar first
    // enters a window, over what was set on the bar itself: the host bar takes its own look again.
    mySubsNC_->customize();

    setupMenu();
    // Network reports that an earlier run accepted for later sending go out once the network is there.
    QXMarkTheSpotServerManager::resumeHeldReports();

    AddressBookHelper::checkAddressBookAccess();
    addStatisticEvent(kClientStartedEvent,
                      platform::Value::object({{"Version", platform::Bundle::mainBundle()->shortVersion()}}));

    auto storage = DataStorage::sharedInstance();
    std::weak_ptr<SelfServiceAppDelegate> weak = weakSelf<SelfServiceAppDelegate>();
    storage->setReciver(std::weak_ptr<const void>(weak),
                        [weak](const platform::Value& result, DataStorage::ReceiverCall why) {
                            if (auto self = weak.lock()) self->downloadComplete(result, why);
                        });
    storage->loadConfigurationAndContent();
    tellOfReplacedStores();

    setupAppearance();
    registerForPush(application);
    return true;
}

bool SelfServiceAppDelegate::openStores(platform::StoreError* error) {
    return DataStorage::openSharedInstance(error) && NSManagedObjectContext_QXUtils::openQuarvoSharedContext(error);
}

void SelfServiceAppDelegate::tellOfReplacedStores() {
    auto storage = DataStorage::sharedInstance();
    const bool framework =
        NSManagedObjectContext_QXUtils::quarvoSharedContext()->persistentStoreCoordinator()->replacedFile().has_value();
    // A damaged secrets file took the kept passwords and the session with it: the person logs in again.
    const bool secretsReset = platform::SecretStore::takeReset();
    if (!storage->storeWasReplaced() && !framework && !secretsReset) return;
    // A session over a replaced store is that of the log-in again of an earlier start, which ended before it settled
    // the replacement: the session's numbers load as those of a log-in cut short, without another log-in.
    const bool sessionKept = storage->storeWasReplaced() && storage->auth();
    auto user = sessionKept ? nullptr : storage->userToLogInAfterReplacement();
    if (user && !user->password().value_or("").empty()) userToLogInAgain_ = user;
    // Nobody to log in again: nothing is left of the replacement (a start stopped from here does not tell again).
    if (!userToLogInAgain_) storage->settleStoreReplacement();
    // Without a kept password the person logs in themselves; the content comes again with the launch load.
    const bool loadsItself = userToLogInAgain_ || sessionKept || (!storage->storeWasReplaced() && !secretsReset);
    platform::AlertView::create("",
                                platform::localizedString(loadsItself ? "STORE_RESET_RELOADING" : "STORE_RESET_LOG_IN"),
                                {}, platform::localizedString("OK"))
        ->show();
    if (userToLogInAgain_) platform::KillPoint::pass("log-in again due");
}

void SelfServiceAppDelegate::setupDefaults(const std::string& fileName) {
    auto settings = platform::Bundle::mainBundle()->bundlePath() / kSettingsBundleName / fileName;
    auto root = dictionaryAt(settings);
    if (!root) return;
    auto defaults = platform::UserDefaults::standard();
    if (auto specifiers = platform::values::array(*root, "PreferenceSpecifiers")) {
        for (const auto& entry : *specifiers) {
            auto key = platform::values::string(entry, "Key");
            if (!key || key->empty() || !entry.contains("DefaultValue")) continue;
            if (!defaults->objectForKey(*key)) defaults->setObject(*key, entry["DefaultValue"]);
        }
    }
    // Written with the turn's other changes, in the background: the start does not wait for the disk (the
    // values come from the bundle again should the file not be written).
}

void SelfServiceAppDelegate::loadBrandSettings() {
    if (auto brand = dictionaryAt(platform::Bundle::mainBundle()->pathForResource(kBrandResource, "plist")))
        platform::UserDefaults::standard()->registerDefaults(*brand);
}

void SelfServiceAppDelegate::setupHockeyApp() {
    std::string identifier;
    if (auto configuration =
            dictionaryAt(platform::Bundle::mainBundle()->pathForResource(kCrashReportConfigurationResource, "plist")))
        identifier = platform::values::string(*configuration, kCrashReportIdentifierKey).value_or("");
    auto reporter = platform::CrashReporter::shared();
    reporter->configureWithIdentifier(identifier);
    reporter->start();
}

void SelfServiceAppDelegate::subscriptionReceived() {
    platform::NotificationCenter::defaultCenter().post(kContentUpdatedNotification);
}

std::string SelfServiceAppDelegate::brandName() const {
    return platform::UserDefaults::standard()->stringForKey(kBrandNameKey).value_or("");
}

bool SelfServiceAppDelegate::shouldShowMarkTheSpot() const { return brandName() == "Ruvesa"; }

bool SelfServiceAppDelegate::shouldShowSupport() const { return brandName() != "Varko DK"; }

void SelfServiceAppDelegate::setupHostController(const std::shared_ptr<platform::ViewController>& controller,
                                                 bool animated) {
    auto core = QuarvoCore::instance();
    core->setHostAppViewController(controller);
    if (auto front = core->primeViewController()->frontViewController()) {
        QXFrontInstrumentation::qxCreateDefaultViewPanRecognizer(*front);
        QXFrontInstrumentation::qxAddDefaultRotationHandler(*front);
    }
    core->setAllowRotation(false);
    if (animated) core->moveToHostAppController();
}

void SelfServiceAppDelegate::dismissLoginView() {
    auto host =
        std::dynamic_pointer_cast<platform::NavigationController>(QuarvoCore::instance()->hostAppViewController());
    if (host && std::dynamic_pointer_cast<OverviewViewController>(host->topViewController()))
        setupHostController(mySubsNC_, true);
}

void SelfServiceAppDelegate::setupMenu() {
    auto core = QuarvoCore::instance();
    const std::string brand = brandName();
    if (brand != "Quellin")
        core->addMenuItem("SubscriptionsViewController", platform::localizedString("SUBSCRIPTIONS_TITLE"),
                          "Subscription");
    if (brand == "Varko DK")
        core->addMenuItem("SupportViewController", platform::localizedString("SUPPORT_TITLE"), "support");
    if (brand != "Ruvesa") core->addMenuItem("NewsViewController", platform::localizedString("NEWS_TITLE"), "news");
    core->updateContent();

    auto* menu = core->menu();
    if (!menu) return;
    auto bundle = platform::Bundle::mainBundle();
    std::string title;
    if (brand == "Dalmor") {
        title = kDalmorMenuTitle;
    } else {
        title =
            platform::values::string(bundle->localizedInfoDictionary(), platform::Bundle::kDisplayNameKey).value_or("");
        if (title.empty())
            title = platform::values::string(bundle->infoDictionary(), platform::Bundle::kDisplayNameKey).value_or("");
    }
    menu->setTitle(title);
    menu->setSubtitle(platform::text::fillPlaceholder(kSubtitleFormat, bundle->shortVersion()));
    menu->setReturnTitle(platform::localizedString("OVERVIEW_TITLE"));
    menu->setReturnImage(platform::Image::named("Overview"));
}

void SelfServiceAppDelegate::setupAppearance() {
    const platform::Color titleColor = SelfServiceColors::selfServiceColorFromUserDefaultsForKey("TITLE_FONT~iOS7");
    const platform::Color tintColor = SelfServiceColors::selfServiceColorFromUserDefaultsForKey("TINTCOLOR");
    auto appearance = platform::Appearance::shared();
    appearance->set<platform::NavigationBar>(
        [titleColor](platform::NavigationBar& bar) { bar.setTintColor(titleColor); });
    appearance->set<platform::BarButtonItem>([titleColor](platform::BarButtonItem& item) {
        item.setTintColor(titleColor);
        platform::TextAttributes attributes;
        attributes.foregroundColor = titleColor;
        item.setTitleTextAttributes(attributes, platform::ControlStateNormal);
    });
    appearance->set<platform::TextView>([tintColor](platform::TextView& view) { view.setTintColor(tintColor); });
    // There is no tab bar in this toolkit: its bar tint has nothing to apply to. Its items take their colours.
    appearance->set<platform::TabBarItem>([](platform::TabBarItem& item) {
        platform::TextAttributes normal;
        normal.foregroundColor = platform::Color::rgba(0.851, 0.851, 0.851, 1);
        item.setTitleTextAttributes(normal, platform::ControlStateNormal);
        platform::TextAttributes highlighted;
        highlighted.foregroundColor = platform::Color::whiteColor();
        item.setTitleTextAttributes(highlighted, platform::ControlStateHighlighted);
    });
}

void SelfServiceAppDelegate::registerForPush(platform::Application& application) {
    auto bundle = platform::Bundle::mainBundle();
    auto enterprise = platform::values::string(bundle->infoDictionary(), kEnterpriseBundleIdentifierKey);
    if (!enterprise || enterprise->empty() || *enterprise != bundle->identifier()) return;
    application.registerUserNotificationSettings(platform::NotificationTypeAlert | platform::NotificationTypeBadge |
                                                 platform::NotificationTypeSound);
}

void SelfServiceAppDelegate::downloadComplete(const platform::Value&, DataStorage::ReceiverCall why) {
    if (RequestFactory::internetConnectionStatus()) {
        auto& center = platform::NotificationCenter::defaultCenter();
        center.post(kContentUpdatedNotification);
        // Only the launch load announces the content; a later call (the delegate stays the data layer's
        // receiver until someone else registers) must not run the log-in screen's intro check again.
        if (!contentReceivedPosted_) {
            contentReceivedPosted_ = true;
            center.post(kContentReceivedNotification);
            if (auto user = std::exchange(userToLogInAgain_, nullptr)) showLoginControllerWithUser(user);
        }
        return;
    }
    // A notice of its own, apart from the error queue: no delegate, so dismissing it leaves the queue alone.
    platform::AlertView::create("", platform::localizedString("CONNECTION_CHECK"), {}, platform::localizedString("OK"))
        ->show();
}

void SelfServiceAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(platform::Application&,
                                                                              const std::string& token) {
    QuarvoCore::instance()->didRegisterForRemoteNotificationsWithDeviceToken(
        token, platform::UserDefaults::standard()->stringForKey(kAnalyticsTokenKey).value_or(""));
}

void SelfServiceAppDelegate::didReceiveRemoteNotification(platform::Application&, const platform::Value& payload) {
    auto aps = platform::values::dictionary(payload, "aps");
    auto alert = aps ? platform::values::string(*aps, "alert") : std::nullopt;
    if (!alert) return;  // no text to show (a dictionary alert, a number, nothing)
    platform::AlertView::create("", *alert, {}, platform::localizedString("OK"))->show();
}

void SelfServiceAppDelegate::applicationDidEnterBackground(platform::Application&) {
    platform::UserDefaults::standard()->synchronize();
}

void SelfServiceAppDelegate::applicationWillTerminate(platform::Application&) {
    auto storage = DataStorage::sharedInstance();
    const double time = storage->auth() ? platform::Clock::current()->now() : 0;
    auto defaults = platform::UserDefaults::standard();
    defaults->setDouble(kLastSessionTimeKey, time);
    defaults->synchronize();
    storage->saveContext();
}

std::shared_ptr<OverviewViewController> SelfServiceAppDelegate::overviewAtRoot() {
    auto host =
        std::dynamic_pointer_cast<platform::NavigationController>(QuarvoCore::instance()->hostAppViewController());
    if (!host) return nullptr;
    host->popToRootViewControllerAnimated(false);
    return std::dynamic_pointer_cast<OverviewViewController>(host->topViewController());
}

void SelfServiceAppDelegate::showLoginControllerWithUser(const std::shared_ptr<User>& user) {
    if (auto overview = overviewAtRoot()) overview->showLoginControllerWithUser(user);
    QuarvoCore::instance()->moveToHostAppController();
}

void SelfServiceAppDelegate::updateOverview() {
    if (auto overview = overviewAtRoot()) overview->updateCollectionView();
}

bool SelfServiceAppDelegate::openURL(const std::string& url) { return platform::Application::shared()->openURL(url); }

void SelfServiceAppDelegate::contactNameForPhoneNumber(const std::string& phoneNumber,
                                                       std::function<void(const std::string&)> completion) {
    AddressBookHelper::contactNameForPhoneNumber(phoneNumber, std::move(completion));
}
