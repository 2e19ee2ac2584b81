#pragma once
#include <memory>
#include <optional>
#include <string>

#include "framework/ui/QXBaseViewController.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/services/Geocoder.h"
#include "platform/services/MapView.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The first screen of every report: stamps the report with the present time, shows its type, context and
// time, locates the user on the map and turns the position into an address, and offers to send the report
// at once or to change its data step by step ("QXConfirmContextViewController", created by class name).
class QXFeedbackSubmitViewController : public QXBaseViewController, public platform::MapViewDelegate {
public:
    static constexpr const char* kClassName = "QXFeedbackSubmitViewController";
    static constexpr const char* kConfirmContextClassName = "QXConfirmContextViewController";
    static constexpr double kRegionMeters = 500;
    // The record's transient mark of a place chosen by the user: user-location updates leave such a place alone.
    static constexpr const char* kPlaceChosenKey = "placeChosen";
    // The settings key of the reverse-geocoding service address.
    static constexpr const char* kGeocoderURLKey = "GEOCODER_URL";

    // A new screen with its default interface file.
    static std::shared_ptr<QXFeedbackSubmitViewController> create();
    QXFeedbackSubmitViewController();

    const std::shared_ptr<platform::ManagedObject>& issue() const { return issue_; }
    void setIssue(std::shared_ptr<platform::ManagedObject> issue) { issue_ = std::move(issue); }
    const std::shared_ptr<platform::Geocoder>& geocoder() const { return geocoder_; }
    const std::optional<platform::Placemark>& placemark() const { return placemark_; }

    std::shared_ptr<platform::Label> issueTypeLabel() const { return issueTypeLabel_; }
    std::shared_ptr<platform::Label> issueDetailsLabel() const { return issueDetailsLabel_; }
    std::shared_ptr<platform::Label> addressLabel() const { return addressLabel_; }
    std::shared_ptr<platform::Label> errorLabel() const { return errorLabel_; }
    std::shared_ptr<platform::MapView> mapView() const { return mapView_; }
    std::shared_ptr<platform::ImageView> locationIndicatorImageView() const { return locationIndicatorImageView_; }
    std::shared_ptr<platform::Button> modifyDataButton() const { return modifyDataButton_; }
    std::shared_ptr<platform::Button> submitButton() const { return submitButton_; }

    void viewDidLoad() override;
    void preferredContentSizeChanged();
    void displayIssueDetails();
    void displayAddress();
    void displayForLocationDisabled();
    void displayForLocationFailed();
    void loadImages();

    void didUpdateUserLocation(platform::MapView&, platform::UserLocation&) override;
    void didFailToLocateUserWithError(platform::MapView&, const std::string& error) override;

    void modifyDataButtonTapped();
    void submitButtonTapped();

    // The address text of a report: "street number, \n area\n postal-code country\n", each part only when present.
    static std::string addressText(const platform::ManagedObject& issue);
    // Fills the eight address attributes from a placemark (none: all cleared).
    static void fillAddress(platform::ManagedObject& issue, const platform::Placemark* placemark);
    static bool placeChosen(const platform::ManagedObject& issue);
    // The reverse-geocoding service address from the framework settings (none when absent).
    static std::optional<std::string> geocoderURL();
    // The report's dates as the application's other screens write dates: the brand's pattern ("DATE_FORMAT" of
    // the user defaults, "15.12.2026"), with the time as "18:24" after it when asked; the platform's short
    // styles only where the brand names no pattern.
    static std::shared_ptr<platform::DateFormatter> reportDateFormatter(bool withTime);

private:
    void showLocationError(const char* errorKey);

    std::shared_ptr<platform::ManagedObject> issue_;
    std::shared_ptr<platform::Geocoder> geocoder_;
    std::optional<platform::Placemark> placemark_;
    std::shared_ptr<platform::DateFormatter> formatter_;

    std::shared_ptr<platform::Label> issueTypeLabel_;
    std::shared_ptr<platform::Label> issueDetailsLabel_;
    std::shared_ptr<platform::Label> addressLabel_;
    std::shared_ptr<platform::Label> errorLabel_;
    std::shared_ptr<platform::MapView> mapView_;
    std::shared_ptr<platform::ImageView> locationIndicatorImageView_;
    std::shared_ptr<platform::Button> modifyDataButton_;
    std::shared_ptr<platform::Button> submitButton_;
};
