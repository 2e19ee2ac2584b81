#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/QXBaseViewController.h"
#include "platform/services/MapView.h"
#include "platform/services/PlacesAutocomplete.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

class QXGooglePlacesAutocompleteViewController;

class QXGooglePlacesAutocompleteViewControllerDelegate {
public:
    virtual ~QXGooglePlacesAutocompleteViewControllerDelegate() = default;
    // After a place was resolved (the screen's placemark is set) and after Cancel (no placemark).
    virtual void googlePlacesAutocompleteViewControllerDidFinish(QXGooglePlacesAutocompleteViewController& screen) = 0;
};

// The address search, presented over the location step: a search bar whose every change asks the places
// service for suggestions near the user, a results list over a map, and the map that shows the chosen
// place. Choosing a row resolves the place to a placemark and tells the delegate; Cancel tells it with none.
// The service's address ("PLACES_URL") and key ("PLACES_API_KEY") come from the framework settings.
class QXGooglePlacesAutocompleteViewController : public QXBaseViewController,
                                                 public platform::TableViewDataSource,
                                                 public platform::TableViewDelegate,
                                                 public platform::SearchBarDelegate,
                                                 public platform::MapViewDelegate {
public:
    static constexpr const char* kClassName = "QXGooglePlacesAutocompleteViewController";
    static constexpr const char* kCellIdentifier = "PlacesAutocompleteCell";
    static constexpr const char* kAnnotationIdentifier = "PlacesAutocompleteAnnotation";
    static constexpr const char* kPlacesURLKey = "PLACES_URL";
    static constexpr const char* kPlacesKeyKey = "PLACES_API_KEY";
    static constexpr const char* kFetchErrorTitle = "Could not fetch Places";
    static constexpr const char* kResolveErrorTitle = "Could not map selected Place";
    static constexpr double kFadeSeconds = 0.3;
    static constexpr double kActiveTableAlpha = 0.75;
    static constexpr double kSelectedSpan = 0.02;
    static constexpr double kRowFontSize = 16;

    static std::shared_ptr<QXGooglePlacesAutocompleteViewController> create();
    QXGooglePlacesAutocompleteViewController();

    void setDelegate(std::weak_ptr<QXGooglePlacesAutocompleteViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::optional<platform::Placemark>& placemark() const { return placemark_; }
    const std::string& addressString() const { return addressString_; }
    const std::vector<platform::Place>& places() const { return places_; }
    const std::shared_ptr<platform::PlacesAutocompleteQuery>& query() const { return query_; }
    std::shared_ptr<platform::PointAnnotation> selectedPlaceAnnotation() const { return selectedPlaceAnnotation_; }
    bool shouldBeginEditing() const { return shouldBeginEditing_; }

    std::shared_ptr<platform::SearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<platform::TableView> resultsTableView() const { return resultsTableView_; }
    std::shared_ptr<platform::MapView> mapView() const { return mapView_; }

    void viewDidLoad() override;
    void handleSearchForSearchString(const std::string& searchString);
    const platform::Place* placeAtIndexPath(platform::IndexPath indexPath) const;
    void recenterMapToPlacemark(const platform::Placemark& placemark);
    void addPlacemarkAnnotationToMap(const platform::Placemark& placemark, const std::string& addressString);
    void dismissSearchControllerWhileStayingActive();
    bool shouldReloadTableForSearchString(const std::string& searchString);

    int numberOfRowsInSection(platform::TableView&, int) override { return static_cast<int>(places_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

    // The search map's pins: a dropping pin with a callout whose detail-disclosure button does nothing; once
    // the views are on the map, the chosen place's pin is selected, which opens its callout.
    std::shared_ptr<platform::AnnotationView> viewForAnnotation(
        platform::MapView& map, const std::shared_ptr<platform::PointAnnotation>& annotation) override;
    void didAddAnnotationViews(platform::MapView& map,
                               const std::vector<std::shared_ptr<platform::AnnotationView>>& views) override;
    void annotationDetailButtonPressed(platform::Control& sender) {}
    // Until a place is chosen the map shows the streets around the user.
    void didUpdateUserLocation(platform::MapView& map, platform::UserLocation& location) override;

    bool searchBarShouldBeginEditing(platform::SearchBar&) override;
    void textDidChange(platform::SearchBar&, const std::string& searchText) override;
    void searchBarCancelButtonClicked(platform::SearchBar&) override;

private:
    void finish();

    std::weak_ptr<QXGooglePlacesAutocompleteViewControllerDelegate> delegate_;  // not owned
    std::shared_ptr<platform::PlacesAutocompleteQuery> query_;
    std::vector<platform::Place> places_;
    std::shared_ptr<platform::PointAnnotation> selectedPlaceAnnotation_;
    std::optional<platform::Placemark> placemark_;
    std::string addressString_;
    bool shouldBeginEditing_ = true;

    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::TableView> resultsTableView_;
    std::shared_ptr<platform::MapView> mapView_;
};
