/*
 * Builds and runs the location step of a report. The builder function creates the views and
 * connects them to the outlets, after which viewDidLoad centres the map on the report's
 * coordinates and fills in the texts. A tap on the map and a result of the address search both end
 * in lookupAddressForLocation, which writes to the shared issue_ when the geocoder answers. The
 * label is then drawn from the issue, so the issue has to be filled first. Callbacks hold the
 * controller weakly and do nothing once it is gone.
 */
#include "framework/feedback/QXConfirmLocationViewController.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXConfirmCustomerGroupViewController.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "framework/ui/QuarvoColors.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

// Only constructs the object; unlike the submit screen's create(), it does not call
// initWithDefaultNib.
std::shared_ptr<QXConfirmLocationViewController> QXConfirmLocationViewController::create() {
    return std::make_shared<QXConfirmLocationViewController>();
}

// These names have to match the ones given to file.connect in the builder below, or the member is
// not filled.
QXConfirmLocationViewController::QXConfirmLocationViewController() {
    outlet("mapView", mapView_);
    outlet("currentLocationInfoLabel", currentLocationInfoLabel_);
    outlet("addressLabel", addressLabel_);
    outlet("errorLabel", errorLabel_);
    outlet("typeAddressButton", typeAddressButton_);
    outlet("proceedButton", proceedButton_);
    outlet("selectedLocationPin", selectedLocationPin_);
}

namespace {

void buildQXConfirmLocationViewController(platform::InterfaceBuilder& file) {
    using platform::Rect;
    auto view = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    view->setBackgroundColor(platform::Color::whiteColor());  // the screen is opaque: the side menu lies behind it
    view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    // The info text (two lines, three for a longer translation) in the space above the map.
    auto info = file.make<platform::Label>(Rect::make(12, 3, 296, 45));
    info->setFont(platform::Font::named("HelveticaNeue", 13));
    info->setNumberOfLines(3);
    // A small map whose scrolling and zooming are off until it is opened to full screen.
    auto map = file.make<platform::MapView>(Rect::make(0, 50, 320, 200));
    map->setScrollEnabled(false);
    map->setZoomEnabled(false);
    // The pin's tip marks the map's centre.
    auto pin = file.make<platform::ImageView>(Rect::make(145, 110, 30, 40));
    auto address = file.make<platform::Label>(Rect::make(20, 258, 280, 80));
    // Zero means no line limit. The address text can hold three line breaks of its own, and long
    // lines wrap as well.
    address->setNumberOfLines(0);
    auto error = file.make<platform::Label>(Rect::make(20, 340, 280, 40));
    error->setNumberOfLines(2);
    error->setHidden(true);
    auto edit = file.make<platform::Button>(Rect::make(20, 392, 280, 44));
    auto proceed = file.make<platform::Button>(Rect::make(20, 448, 280, 44));
    // Later subviews lie in front, so the pin comes after the map. At these frames the middle of
    // the pin's lower edge is (145 + 15, 110 + 40) = (160, 150), which is the map's centre: (0 +
    // 160, 50 + 100).
    for (auto& v : std::vector<std::shared_ptr<platform::View>>{info, address, error, edit, proceed, map, pin})
        view->addSubview(v);
    if (auto owner = file.ownerAs<QXConfirmLocationViewController>()) {
        // The controller owns these views through its outlets, so the targets refer back to it
        // weakly; strong references would form a cycle.
        auto weak = owner->weakSelf<QXConfirmLocationViewController>();
        edit->addTarget(weak, &QXConfirmLocationViewController::typeAddressButtonTapped,
                        platform::ControlEventTouchUpInside);
        proceed->addTarget(weak, &QXConfirmLocationViewController::proceedButtonTapped,
                           platform::ControlEventTouchUpInside);
        map->setDelegate(weak);
    }
    file.connect("view", view);
    file.connect("mapView", map);
    file.connect("currentLocationInfoLabel", info);
    file.connect("addressLabel", address);
    file.connect("errorLabel", error);
    file.connect("typeAddressButton", edit);
    file.connect("proceedButton", proceed);
    file.connect("selectedLocationPin", pin);
    file.addTopLevel(view);
}

}  // namespace

// Registers the class under its name, so that a step can be created from a string, as the submit
// screen's modifyDataButtonTapped does with its own first step.
const platform::ClassRegistration<QXConfirmLocationViewController> qxConfirmLocationViewControllerRegistration(
    QXConfirmLocationViewController::kClassName);
const platform::InterfaceFileRegistration qxConfirmLocationViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, QXConfirmLocationViewController::kClassName, buildQXConfirmLocationViewController);

void QXConfirmLocationViewController::viewDidLoad() {
    QXIssueStepViewController::viewDidLoad();
    geocoder_ = platform::Geocoder::create(QXFeedbackSubmitViewController::geocoderURL());
    if (mapView_) {
        platform::Coordinate centre;
        if (issue_)
            centre = {issue_->numberValue("latitude").value_or(0), issue_->numberValue("longitude").value_or(0)};
        mapView_->setRegion(mapView_->regionThatFits(
                                platform::coordinateRegionMakeWithDistance(centre, kRegionMeters, kRegionMeters)),
                            true);
        mapView_->setShowsUserLocation(false);
        auto weak = weakSelf<QXConfirmLocationViewController>();
        // The map would own the recognizer and the recognizer its handler, so a strong pointer to
        // the controller here would keep all of them alive.
        mapView_->addGestureRecognizer(
            platform::TapGestureRecognizer::create(weak, [weak](platform::GestureRecognizer&) {
                if (auto screen = weak.lock()) screen->didTapMap();
            }));
    }
    loadStep("quarvo_location_title");
    if (currentLocationInfoLabel_) currentLocationInfoLabel_->setText(text("quarvo_location_info"));
    if (typeAddressButton_) typeAddressButton_->setTitle(text("quarvo_edit_address"));
    if (proceedButton_) proceedButton_->setTitle(text("quarvo_next"));
    if (selectedLocationPin_)
        selectedLocationPin_->setImage(platform::Image::named(QXNetworkFeedbackViewController::imagePath(kPinImage)));
    loadImages();
    displayAddressDetails();
}

void QXConfirmLocationViewController::loadImages() {
    loadButtonImages(typeAddressButton_.get());
    loadButtonImages(proceedButton_.get());
}

// Reads from the issue rather than from placemark_, so it also shows an address that was stored
// before this screen opened.
void QXConfirmLocationViewController::displayAddressDetails() {
    if (!addressLabel_ || !issue_) return;
    addressLabel_->setText(QXFeedbackSubmitViewController::addressText(*issue_));
    // Takes back the orange that a look-up without a result leaves on the label.
    addressLabel_->setTextColor(platform::Color::black());
}

// No flag is kept: the map counts as full screen when its frame equals the one fullScreenMapFrame
// gives now. Any other way of enlarging the map has to use that same frame.
bool QXConfirmLocationViewController::isMapFullScreen() const {
    return mapView_ && mapView_->frame() == fullScreenMapFrame();
}

// The whole screen as far as the step's view shows it: the view lies below the bar (as every screen of the
// framework keeps its views), so the screen's bounds taken as they stand would reach past its bottom by the bar.
platform::Rect QXConfirmLocationViewController::fullScreenMapFrame() const {
    const platform::Rect screen = platform::Screen::mainScreen()->bounds();
    auto parent = mapView_ ? mapView_->superview() : nullptr;
    // Without a window there is nothing to convert against, so the plain screen bounds have to do.
    if (!parent || !parent->window()) return screen;
    // Example: on a 320 x 568 screen, a 504 high parent that starts at y = 64 sees the screen as
    // (0, -64, 320, 568). Cut to its own bounds, that leaves (0, 0, 320, 504).
    const platform::Rect shown = parent->convertRectFromView(screen, nullptr).intersection(parent->bounds());
    return shown.isNull() ? screen : shown;
}

// Marks the place as chosen at once, but writes coordinates and address only when the answer
// arrives. The early mark makes the submit screen ignore position updates in the meantime. Without
// an issue or a geocoder nothing changes.
void QXConfirmLocationViewController::lookupAddressForLocation(platform::Coordinate location) {
    if (!issue_ || !geocoder_) return;
    // From now on the report's place is the user's choice.
    issue_->setValue(QXFeedbackSubmitViewController::kPlaceChosenKey, true);
    auto weak = weakSelf<QXConfirmLocationViewController>();
    geocoder_->reverseGeocodeLocation(location, [weak, location](const std::vector<platform::Placemark>& placemarks,
                                                                 const std::optional<std::string>&) {
        auto screen = weak.lock();
        if (!screen || !screen->issue_) return;
        auto& issue = *screen->issue_;
        // Coordinates and address always describe the same place: both come from this look-up.
        issue.setValue("latitude", location.latitude);
        issue.setValue("longitude", location.longitude);
        if (placemarks.empty()) {
            // A null placemark clears the address fields, so the previous place's address does not
            // stay beside the new coordinates.
            QXFeedbackSubmitViewController::fillAddress(issue, nullptr);
            if (screen->addressLabel_) {
                screen->addressLabel_->setText(text("quarvo_feedback_addreess_not_available"));
                screen->addressLabel_->setTextColor(QuarvoColors::varkoOrangeColor());
            }
            return;
        }
        screen->placemark_ = placemarks.front();
        // Has to come before displayAddressDetails, which reads the text back from the issue.
        QXFeedbackSubmitViewController::fillAddress(issue, &*screen->placemark_);
        screen->displayAddressDetails();
    });
}

// Switches between the small and the full-screen map. Opening only saves the frames and enlarges;
// closing restores them and takes the map's centre as the report's place.
void QXConfirmLocationViewController::didTapMap() {
    if (!mapView_ || !selectedLocationPin_) return;
    // The animation blocks capture these copies instead of the controller, so the views stay valid
    // until the animation ends, even if the screen is gone by then.
    auto map = mapView_;
    auto pin = selectedLocationPin_;
    if (isMapFullScreen()) {
        auto mapFrame = savedMapFrame_;
        auto pinFrame = savedPinFrame_;
        platform::View::animate(
            kMapAnimationSeconds,
            [map, pin, mapFrame, pinFrame] {
                map->setFrame(mapFrame);
                pin->setFrame(pinFrame);
            },
            [map](bool) {
                map->setScrollEnabled(false);
                map->setZoomEnabled(false);
            });
        lookupAddressForLocation(map->region().center);
        return;
    }
    // Saved only on the way to full screen, so the tap back finds the small layout's frames here.
    savedMapFrame_ = map->frame();
    savedPinFrame_ = pin->frame();
    // Over everything else on the screen, the pin over the map.
    if (auto parent = map->superview()) {
        parent->bringSubviewToFront(map.get());
        parent->bringSubviewToFront(pin.get());
    }
    const platform::Rect full = fullScreenMapFrame();
    platform::View::animate(
        kMapAnimationSeconds,
        [map, pin, full] {
            map->setFrame(full);
            // Read after the frame is set, so this is the centre of the enlarged map.
            auto centre = map->center();
            pin->setCenter({centre.x, centre.y - kFullScreenPinLift});
        },
        [map](bool) {
            map->setScrollEnabled(true);
            map->setZoomEnabled(true);
        });
}

void QXConfirmLocationViewController::typeAddressButtonTapped() {
    auto search = QXBaseViewController::createWithDefaultNib<QXGooglePlacesAutocompleteViewController>();
    search->setDelegate(weakSelf<QXConfirmLocationViewController>());
    if (auto navigation = navigationController()) navigation->presentViewController(search, true);
}

void QXConfirmLocationViewController::googlePlacesAutocompleteViewControllerDidFinish(
    QXGooglePlacesAutocompleteViewController& screen) {
    // A search closed without a choice has no placemark: the report stays as it was and the screen
    // is just dismissed.
    if (auto& placemark = screen.placemark()) {
        // Only the coordinate is taken from the search result; the address is looked up again from
        // it, just as for a tap on the map.
        lookupAddressForLocation(placemark->coordinate);
        if (mapView_) mapView_->setCenterCoordinate(placemark->coordinate, true);
    }
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
}

void QXConfirmLocationViewController::proceedButtonTapped() { pushStep(kNextClassName); }
