#pragma once
#include <memory>
#include <optional>

#include "framework/feedback/QXGooglePlacesAutocompleteViewController.h"
#include "framework/feedback/QXIssueStepViewController.h"
#include "platform/services/Geocoder.h"
#include "platform/services/MapView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The location step of a report: a small map around the report's position with a pin in its middle and the
// report's address below. A tap opens the map to full screen, where it can be moved under the pin; the next
// tap brings it back and takes the place under the pin. "Edit address" presents the address search; a
// chosen result becomes the report's place. Either way the report's coordinates and address are written
// together, from the one place, and the place is marked as chosen, so the overview's own position no longer
// replaces it.
class QXConfirmLocationViewController : public QXIssueStepViewController,
                                        public platform::MapViewDelegate,
                                        public QXGooglePlacesAutocompleteViewControllerDelegate {
public:
    static constexpr const char* kClassName = "QXConfirmLocationViewController";
    static constexpr const char* kNextClassName = "QXConfirmCustomerGroupViewController";
    static constexpr const char* kPinImage = "location_pin.png";
    static constexpr double kRegionMeters = 500;
    static constexpr double kMapAnimationSeconds = 0.4;
    static constexpr double kFullScreenPinLift = 30;

    static std::shared_ptr<QXConfirmLocationViewController> create();
    QXConfirmLocationViewController();

    std::shared_ptr<platform::MapView> mapView() const { return mapView_; }
    std::shared_ptr<platform::Label> currentLocationInfoLabel() const { return currentLocationInfoLabel_; }
    std::shared_ptr<platform::Label> addressLabel() const { return addressLabel_; }
    std::shared_ptr<platform::Label> errorLabel() const { return errorLabel_; }
    std::shared_ptr<platform::Button> typeAddressButton() const { return typeAddressButton_; }
    std::shared_ptr<platform::Button> proceedButton() const { return proceedButton_; }
    std::shared_ptr<platform::ImageView> selectedLocationPin() const { return selectedLocationPin_; }
    const std::shared_ptr<platform::Geocoder>& geocoder() const { return geocoder_; }
    const std::optional<platform::Placemark>& placemark() const { return placemark_; }
    bool isMapFullScreen() const;
    // The map's frame when it fills the screen below the bar.
    platform::Rect fullScreenMapFrame() const;

    void viewDidLoad() override;
    void loadImages();
    void displayAddressDetails();
    void lookupAddressForLocation(platform::Coordinate location);
    void didTapMap();
    void typeAddressButtonTapped();
    void proceedButtonTapped();
    void googlePlacesAutocompleteViewControllerDidFinish(QXGooglePlacesAutocompleteViewController& screen) override;

private:
    std::shared_ptr<platform::Geocoder> geocoder_;
    std::optional<platform::Placemark> placemark_;
    platform::Rect savedMapFrame_;
    platform::Rect savedPinFrame_;

    std::shared_ptr<platform::MapView> mapView_;
    std::shared_ptr<platform::Label> currentLocationInfoLabel_;
    std::shared_ptr<platform::Label> addressLabel_;
    std::shared_ptr<platform::Label> errorLabel_;
    std::shared_ptr<platform::Button> typeAddressButton_;
    std::shared_ptr<platform::Button> proceedButton_;
    std::shared_ptr<platform::ImageView> selectedLocationPin_;
};
