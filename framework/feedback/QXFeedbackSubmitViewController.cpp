/*
 * Shows a summary of the report and sends it. On loading, the screen stamps the time, shows type,
 * context and date, and turns on the map's user location. Each position update then writes
 * coordinates to issue_ and asks the geocoder for an address, unless the user has already chosen a
 * place. Modify hands the same issue to the first editing step, and submit passes it to the server
 * manager. The static helpers for address text, address fields and geocoder URL also serve the
 * location step, so both screens treat the report's place alike.
 */
#include "framework/feedback/QXFeedbackSubmitViewController.h"

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/core/QuarvoSettings.h"
#include "framework/feedback/QXConfirmContextViewController.h"
#include "framework/feedback/QXIssueStep.h"
#include "framework/feedback/QXMarkTheSpotServerManager.h"
#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {

std::string quarvoText(const char* key) { return QuarvoBundle::localizedString(key); }

}  // namespace

std::shared_ptr<QXFeedbackSubmitViewController> QXFeedbackSubmitViewController::create() {
    // Loads the interface as well, so callers get a screen that is ready to be shown; the
    // constructor only names the outlets.
    auto screen = std::make_shared<QXFeedbackSubmitViewController>();
    screen->initWithDefaultNib();
    return screen;
}

// Each name has to be matched by a file.connect call in the builder. The other methods test most
// of these pointers before use, so a view that is not connected is skipped.
QXFeedbackSubmitViewController::QXFeedbackSubmitViewController() {
    outlet("issueTypeLabel", issueTypeLabel_);
    outlet("issueDetailsLabel", issueDetailsLabel_);
    outlet("addressLabel", addressLabel_);
    outlet("errorLabel", errorLabel_);
    outlet("mapView", mapView_);
    outlet("locationIndicatorImageView", locationIndicatorImageView_);
    outlet("modifyDataButton", modifyDataButton_);
    outlet("submitButton", submitButton_);
}

namespace {

void buildQXFeedbackSubmitViewController(platform::InterfaceBuilder& file) {
    using platform::Rect;
    auto view = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    view->setBackgroundColor(platform::Color::whiteColor());  // the screen is opaque: the side menu lies behind it
    view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto type = file.make<platform::Label>(Rect::make(20, 12, 280, 24));
    auto details = file.make<platform::Label>(Rect::make(20, 38, 280, 44));
    details->setNumberOfLines(2);
    auto map = file.make<platform::MapView>(Rect::make(0, 90, 320, 200));
    auto indicator = file.make<platform::ImageView>(Rect::make(148, 170, 24, 24));
    // Covers the same part of the map as the indicator, both starting at y = 170. They are meant
    // to alternate: showLocationError shows this label and hides the indicator, and a valid
    // position does the reverse.
    auto error = file.make<platform::Label>(Rect::make(20, 170, 280, 44));
    error->setNumberOfLines(2);
    error->setHidden(true);
    auto address = file.make<platform::Label>(Rect::make(20, 296, 280, 80));
    address->setNumberOfLines(0);
    auto modify = file.make<platform::Button>(Rect::make(20, 390, 130, 44));
    auto submit = file.make<platform::Button>(Rect::make(170, 390, 130, 44));
    // The indicator and the error label have to follow the map in this list, or the map would
    // cover them.
    for (auto& v :
         std::vector<std::shared_ptr<platform::View>>{type, details, map, indicator, error, address, modify, submit})
        view->addSubview(v);
    if (auto owner = file.ownerAs<QXFeedbackSubmitViewController>()) {
        // The screen owns the buttons and the map, so they point back to it weakly to avoid a
        // cycle.
        std::weak_ptr<QXFeedbackSubmitViewController> weak = owner->self<QXFeedbackSubmitViewController>();
        modify->addTarget(weak, &QXFeedbackSubmitViewController::modifyDataButtonTapped,
                          platform::ControlEventTouchUpInside);
        submit->addTarget(weak, &QXFeedbackSubmitViewController::submitButtonTapped,
                          platform::ControlEventTouchUpInside);
        map->setDelegate(weak);
    }
    file.connect("view", view);
    file.connect("issueTypeLabel", type);
    file.connect("issueDetailsLabel", details);
    file.connect("addressLabel", address);
    file.connect("errorLabel", error);
    file.connect("mapView", map);
    file.connect("locationIndicatorImageView", indicator);
    file.connect("modifyDataButton", modify);
    file.connect("submitButton", submit);
    file.addTopLevel(view);
}

}  // namespace

const platform::InterfaceFileRegistration qxFeedbackSubmitViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, QXFeedbackSubmitViewController::kClassName, buildQXFeedbackSubmitViewController);

// Turns the exception of a failed settings look-up into an empty result, so that a missing entry
// does not stop a screen from loading. Both callers pass the result straight to Geocoder::create.
std::optional<std::string> QXFeedbackSubmitViewController::geocoderURL() {
    try {
        return platform::values::string(QuarvoSettings::settings(), kGeocoderURLKey);
    } catch (const platform::Exception&) {
        return std::nullopt;
    }
}

// A pattern stored under DATE_FORMAT wins over the system's short style; a missing and an empty
// one count the same. Example: "dd.MM.yyyy" becomes "dd.MM.yyyy HH:mm" with time and stays as it
// is without.
std::shared_ptr<platform::DateFormatter> QXFeedbackSubmitViewController::reportDateFormatter(bool withTime) {
    auto formatter = platform::DateFormatter::create();
    const std::string pattern = platform::UserDefaults::standard()->stringForKey("DATE_FORMAT").value_or("");
    if (pattern.empty()) {
        formatter->setDateStyle(platform::DateFormatter::Style::Short);
        formatter->setTimeStyle(withTime ? platform::DateFormatter::Style::Short
                                         : platform::DateFormatter::Style::None);
    } else {
        formatter->setDateFormat(withTime ? pattern + " HH:mm" : pattern);
    }
    return formatter;
}

void QXFeedbackSubmitViewController::viewDidLoad() {
    QXBaseViewController::viewDidLoad();
    // Without an issue the rest is skipped, so geocoder_ and formatter_ stay unset; the methods
    // that use them test issue_ first.
    if (!issue_) return;
    // The report carries the time at which this screen was loaded, not the time of the tap on
    // submit.
    issue_->setDate("time", platform::Clock::current()->now());

    geocoder_ = platform::Geocoder::create(geocoderURL());

    // The issue holds the type as localized text, so it is compared with the translation and not
    // with a key. A missing type is unequal and gets the general title.
    bool speed = issue_->stringValue("issue_type") == quarvoText("quarvo_report_data_speed");
    setTitle(quarvoText(speed ? "quarvo_data_speed_title" : "quarvo_network_feedback_submit_title"));

    if (issueTypeLabel_) {
        issueTypeLabel_->setText(issue_->stringValue("issue_type").value_or(""));
        issueTypeLabel_->setTextColor(QuarvoColors::varkoBarTintColor());
    }
    if (modifyDataButton_) modifyDataButton_->setTitle(quarvoText("quarvo_modify_data"));
    if (submitButton_) submitButton_->setTitle(quarvoText("quarvo_submit"));
    loadImages();

    if (QXLook::usesNewerLook()) {
        std::weak_ptr<QXFeedbackSubmitViewController> weak = self<QXFeedbackSubmitViewController>();
        platform::NotificationCenter::defaultCenter().addObserver(
            weak, platform::Application::contentSizeCategoryDidChangeNotification,
            [weak](const platform::Notification&) {
                if (auto screen = weak.lock()) screen->preferredContentSizeChanged();
            });
    }

    // Has to be set before displayIssueDetails, which uses the formatter without testing it.
    formatter_ = reportDateFormatter(true);
    displayIssueDetails();
    // Only a chosen place has its stored address shown at once; otherwise the label waits for the
    // first position and its look-up.
    if (placeChosen(*issue_)) displayAddress();

    // A back item belongs to the screen below, so this title appears on the steps pushed on top of
    // this one.
    navigationItem()->setBackBarButtonItem(
        platform::BarButtonItem::create(QXNetworkFeedbackViewController::kBackPlaceholderTitle));
    // Comes last because position updates can follow from here on, and didUpdateUserLocation uses
    // geocoder_ without testing it.
    if (mapView_) {
        mapView_->userLocation()->setTitle(quarvoText("quarvo_current_location"));
        mapView_->setShowsUserLocation(true);
    }
}

void QXFeedbackSubmitViewController::preferredContentSizeChanged() {
    // Asking for view() can itself load the view, so a text size change is passed on only when it
    // is already there.
    if (isViewLoaded()) view()->setNeedsLayout();
}

void QXFeedbackSubmitViewController::loadImages() {
    for (auto& button : {modifyDataButton_, submitButton_}) {
        if (!button) continue;
        button->setBackgroundImage(platform::Image::named(QXNetworkFeedbackViewController::imagePath("general.png")),
                                   platform::ControlStateNormal);
        button->setBackgroundImage(platform::Image::named(
                                       QXNetworkFeedbackViewController::imagePath("general-active.png")),
                                   platform::ControlStateHighlighted);
    }
}

void QXFeedbackSubmitViewController::displayIssueDetails() {
    if (!issueDetailsLabel_ || !issue_) return;
    auto time = issue_->dateValue("time");
    // The line break is added even when the context is missing, so the time keeps the second of
    // the label's two lines.
    issueDetailsLabel_->setText(issue_->stringValue("context").value_or("") + "\n" +
                                (time ? formatter_->stringFromDate(*time) : ""));
}

std::string QXFeedbackSubmitViewController::addressText(const platform::ManagedObject& issue) {
    std::string address;
    auto append = [&](const char* key, const char* suffix) {
        if (auto part = issue.stringValue(key)) address += *part + suffix;
    };
    append("address_line_1", " ");
    append("address_line_2", ", \n");
    append("address_line_6", "\n");
    append("locality", " ");
    append("country_name", "\n");
    return address;
}

void QXFeedbackSubmitViewController::displayAddress() {
    if (!addressLabel_ || !issue_) return;
    addressLabel_->setText(addressText(*issue_));
    // Replaces the orange left by an earlier failure.
    addressLabel_->setTextColor(platform::Color::darkGray());
}

// Writes all eight address fields on every call, so nothing of an earlier place remains; a null
// placemark clears them all. The keys do not follow the placemark's names: "locality" receives the
// postal code, while the placemark's locality goes to "address_line_3". addressText relies on this
// mapping.
void QXFeedbackSubmitViewController::fillAddress(platform::ManagedObject& issue, const platform::Placemark* placemark) {
    auto set = [&](const char* key, const std::optional<std::string>& value) {
        // An absent part is stored as an explicit null, which overwrites the old value.
        issue.setValue(key, value ? platform::Value(*value) : platform::Value(nullptr));
    };
    static const std::optional<std::string> none;
    set("address_line_1", placemark ? placemark->thoroughfare : none);
    set("address_line_2", placemark ? placemark->subThoroughfare : none);
    set("address_line_3", placemark ? placemark->locality : none);
    set("address_line_4", placemark ? placemark->subLocality : none);
    set("address_line_5", placemark ? placemark->administrativeArea : none);
    set("address_line_6", placemark ? placemark->subAdministrativeArea : none);
    set("locality", placemark ? placemark->postalCode : none);
    set("country_name", placemark ? placemark->country : none);
}

bool QXFeedbackSubmitViewController::placeChosen(const platform::ManagedObject& issue) {
    // A report that never went through a look-up in the location step has no such entry and counts
    // as not chosen.
    return issue.boolValue(kPlaceChosenKey).value_or(false);
}

void QXFeedbackSubmitViewController::didUpdateUserLocation(platform::MapView& map,
                                                           platform::UserLocation& userLocation) {
    // A place the user chose in the location step stays the report's place.
    if (!issue_ || placeChosen(*issue_)) return;
    // A missing location becomes (0, 0), which the test below turns away, so the map and the
    // stored coordinates stay as they were.
    auto location = userLocation.location().value_or(platform::Coordinate{});
    if (location.latitude != 0 && location.longitude != 0) {
        map.setRegion(map.regionThatFits(
                          platform::coordinateRegionMakeWithDistance(location, kRegionMeters, kRegionMeters)),
                      true);
        issue_->setValue("latitude", location.latitude);
        issue_->setValue("longitude", location.longitude);
        // Undoes showLocationError, as a position can still arrive after a failure.
        if (errorLabel_) errorLabel_->setHidden(true);
        if (locationIndicatorImageView_) locationIndicatorImageView_->setHidden(false);
    }
    std::weak_ptr<QXFeedbackSubmitViewController> weak = self<QXFeedbackSubmitViewController>();
    geocoder_->reverseGeocodeLocation(location, [weak](const std::vector<platform::Placemark>& placemarks,
                                                       const std::optional<std::string>&) {
        auto screen = weak.lock();
        // The choice is tested again because the user may have picked a place while this look-up
        // was running; its late answer must not overwrite that.
        if (!screen || !screen->issue_ || placeChosen(*screen->issue_)) return;
        if (placemarks.empty()) {
            fillAddress(*screen->issue_, nullptr);
            if (screen->addressLabel_) {
                screen->addressLabel_->setText(quarvoText("quarvo_feedback_addreess_not_available"));
                screen->addressLabel_->setTextColor(QuarvoColors::varkoOrangeColor());
            }
            return;
        }
        screen->placemark_ = placemarks.front();
        // Fills the issue first, since displayAddress takes its text from there.
        fillAddress(*screen->issue_, &*screen->placemark_);
        screen->displayAddress();
    });
}

// Tells a refusal from a fault: with services on and access not denied, the position just could
// not be found. With services off, or on but denied, the text says that location is disabled.
void QXFeedbackSubmitViewController::didFailToLocateUserWithError(platform::MapView&, const std::string&) {
    if (platform::LocationManager::locationServicesEnabled() &&
        platform::LocationManager::authorizationStatus() != platform::AuthorizationStatus::Denied)
        displayForLocationFailed();
    else
        displayForLocationDisabled();
}

// Changes only the views: coordinates and address already in the issue stay. The key selects the
// error label's text, while the address label gets the same text in both cases.
void QXFeedbackSubmitViewController::showLocationError(const char* errorKey) {
    if (errorLabel_) {
        errorLabel_->setHidden(false);
        errorLabel_->setTextColor(QuarvoColors::varkoOrangeColor());
        errorLabel_->setText(quarvoText(errorKey));
    }
    if (locationIndicatorImageView_) locationIndicatorImageView_->setHidden(true);
    if (addressLabel_) {
        addressLabel_->setTextColor(QuarvoColors::varkoOrangeColor());
        addressLabel_->setText(quarvoText("quarvo_feedback_addreess_not_available"));
    }
}

void QXFeedbackSubmitViewController::displayForLocationDisabled() {
    showLocationError("quarvo_feedback_location_disabled");
}

void QXFeedbackSubmitViewController::displayForLocationFailed() {
    showLocationError("quarvo_feedback_location_not_available");
}

void QXFeedbackSubmitViewController::modifyDataButtonTapped() {
    auto& classes = platform::ClassRegistry::shared();
    // The step is created by name and needed in two roles: as a controller to load and push, and
    // as a QXIssueStep to receive the issue. If the name is unknown or either cast fails, the tap
    // does nothing.
    auto step = std::dynamic_pointer_cast<QXBaseViewController>(classes.create(kConfirmContextClassName));
    auto editor = std::dynamic_pointer_cast<QXIssueStep>(step);
    if (!step || !editor) return;
    step->initWithDefaultNib();
    // The step gets this screen's own issue before it is pushed, so it is in place when the step
    // appears.
    editor->setIssue(issue_);
    if (auto navigation = navigationController()) navigation->pushViewController(step, true);
}

void QXFeedbackSubmitViewController::submitButtonTapped() {
    if (!issue_) return;
    // Disabled before anything is sent, so that a second tap cannot submit the report twice.
    if (submitButton_) submitButton_->setEnabled(false);
    auto service = QXMarkTheSpotServerManager::sharedInstance();
    // Has to be written before submitIssue, so that the report handed over says whether there was
    // a connection at that moment.
    issue_->setValue("network_available", service->connected());
    service->submitIssue(issue_);
}
