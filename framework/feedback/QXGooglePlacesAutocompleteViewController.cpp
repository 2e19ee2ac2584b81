/*
 * Turns typed text into place suggestions, and a tapped suggestion into a placemark with a pin on
 * the map. While the user edits, the text goes from textDidChange to the query, whose reply
 * replaces places_ and reloads the list. A tapped row is resolved by the same query, and that
 * reply fills placemark_ and addressString_. The delegate gets only the screen and reads the
 * outcome from it, so these two must be stored, or cleared on Cancel, before finish runs.
 */
#include "framework/feedback/QXGooglePlacesAutocompleteViewController.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/core/QuarvoSettings.h"
#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Log.h"
#include "platform/services/PinAnnotationView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"

namespace {

// A text of the framework settings; none when the settings or the key are missing.
std::optional<std::string> setting(const char* key) {
    // Only platform::Exception becomes an empty optional; an exception of another type passes
    // through to the caller.
    try {
        return platform::values::string(QuarvoSettings::settings(), key);
    } catch (const platform::Exception&) {
        return std::nullopt;
    }
}

void showAlert(const char* title, const std::string& message) {
    platform::AlertView::create(title, message, {}, "OK")->show();
}

}  // namespace

std::shared_ptr<QXGooglePlacesAutocompleteViewController> QXGooglePlacesAutocompleteViewController::create() {
    return std::make_shared<QXGooglePlacesAutocompleteViewController>();
}

QXGooglePlacesAutocompleteViewController::QXGooglePlacesAutocompleteViewController() {
    outlet("searchBar", searchBar_);
    outlet("resultsTableView", resultsTableView_);
    outlet("mapView", mapView_);
    // A missing key is logged but does not stop construction: the query is still created, because
    // later methods use query_ without a null check. A missing service address is passed on as an
    // empty optional.
    auto key = setting(kPlacesKeyKey);
    if (!key) platform::Log::error("QXGooglePlacesAutocompleteViewController: no \"PLACES_API_KEY\" in the settings");
    query_ = platform::PlacesAutocompleteQuery::create(key.value_or(""), setting(kPlacesURLKey));
}

namespace {

void buildQXGooglePlacesAutocompleteViewController(platform::InterfaceBuilder& file) {
    using platform::Rect;
    auto view = file.make<platform::View>(Rect::make(0, 0, 320, 568));
    view->setBackgroundColor(platform::Color::whiteColor());
    view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto bar = platform::SearchBar::create(Rect::make(0, 20, 320, platform::SearchBar::height));
    file.add(bar);
    // 64 + 504 = 568, so the map reaches the bottom edge of the view. The results list repeats
    // this frame and mask, which keeps the two aligned when the view is resized.
    auto map = file.make<platform::MapView>(Rect::make(0, 64, 320, 504));
    map->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    // The search display's results list lies over the map, invisible until a search begins.
    auto results = file.make<platform::TableView>(Rect::make(0, 64, 320, 504));
    results->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    results->setAlpha(0);
    view->addSubview(bar);
    view->addSubview(map);
    // Added after the map, since later subviews lie on top of earlier ones.
    view->addSubview(results);
    if (auto owner = file.ownerAs<QXGooglePlacesAutocompleteViewController>()) {
        // The screen serves as delegate of all three controls and as data source of the list. They
        // get weak references because the screen owns them through its outlets.
        auto weak = owner->weakSelf<QXGooglePlacesAutocompleteViewController>();
        bar->setDelegate(weak);
        results->setDataSource(weak);
        results->setDelegate(weak);
        map->setDelegate(weak);
    }
    file.connect("view", view);
    file.connect("searchBar", bar);
    file.connect("resultsTableView", results);
    file.connect("mapView", map);
    file.addTopLevel(view);
}

}  // namespace

const platform::ClassRegistration<QXGooglePlacesAutocompleteViewController>
    qxGooglePlacesAutocompleteViewControllerRegistration(QXGooglePlacesAutocompleteViewController::kClassName);
const platform::InterfaceFileRegistration qxGooglePlacesAutocompleteViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, QXGooglePlacesAutocompleteViewController::kClassName,
    buildQXGooglePlacesAutocompleteViewController);

void QXGooglePlacesAutocompleteViewController::viewDidLoad() {
    QXBaseViewController::viewDidLoad();
    if (searchBar_) searchBar_->setPlaceholder(QuarvoBundle::localizedString("quarvo_address_search_prompt"));
    navigationItem()->setBackBarButtonItem(
        platform::BarButtonItem::create(QXNetworkFeedbackViewController::kBackPlaceholderTitle));
    // The suggestions are asked for near the user.
    if (mapView_) mapView_->setShowsUserLocation(true);
}

bool QXGooglePlacesAutocompleteViewController::shouldReloadTableForSearchString(const std::string& searchString) {
    // The query answers through a callback, so the true returned here makes textDidChange reload
    // the list with the places known so far; the callback reloads it again when new ones arrive.
    handleSearchForSearchString(searchString);
    return true;
}

void QXGooglePlacesAutocompleteViewController::handleSearchForSearchString(const std::string& searchString) {
    platform::Coordinate near;
    // Until the map knows the user's position, near keeps its default-constructed value, and the
    // search is sent all the same.
    if (mapView_ && mapView_->userLocation()->location()) near = *mapView_->userLocation()->location();
    query_->setLocation(near);
    query_->setInput(searchString);
    auto weak = weakSelf<QXGooglePlacesAutocompleteViewController>();
    query_->fetchPlaces([weak](const std::vector<platform::Place>& places, const std::optional<std::string>& error) {
        auto screen = weak.lock();
        // The reply may come after the screen has been closed; it is then dropped without an
        // alert.
        if (!screen) return;
        // After an error the earlier suggestions stay in places_ and in the list.
        if (error) return showAlert(kFetchErrorTitle, *error);
        screen->places_ = places;
        if (screen->resultsTableView_) screen->resultsTableView_->reloadData();
    });
}

const platform::Place* QXGooglePlacesAutocompleteViewController::placeAtIndexPath(platform::IndexPath indexPath) const {
    // With three places, rows 0 to 2 give a pointer and rows -1 and 3 give null. The pointer leads
    // into places_ and becomes invalid when a reply replaces that vector, so use it at once and do
    // not store it.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(places_.size())) return nullptr;
    return &places_[static_cast<std::size_t>(indexPath.row)];
}

std::shared_ptr<platform::TableViewCell> QXGooglePlacesAutocompleteViewController::cellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = platform::TableViewCell::create(platform::TableViewCellStyle::Default, kCellIdentifier);
    // Font and text are set on new and reused cells alike; a row without a place gets an empty
    // text, so nothing remains from the row the cell showed before.
    cell->textLabel()->setFont(platform::Font::named("GillSans", kRowFontSize));
    auto place = placeAtIndexPath(indexPath);
    cell->textLabel()->setText(place ? place->name : "");
    return cell;
}

void QXGooglePlacesAutocompleteViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                                       platform::IndexPath indexPath) {
    auto place = placeAtIndexPath(indexPath);
    if (!place) return;
    auto weak = weakSelf<QXGooglePlacesAutocompleteViewController>();
    auto tableRef = table.weakSelf<platform::TableView>();
    // The callback captures the index path and weak references, not the place pointer, because
    // another reply may replace places_ before this one arrives.
    query_->resolvePlace(*place, [weak, tableRef, indexPath](const std::optional<platform::Placemark>& placemark,
                                                             const std::string& address,
                                                             const std::optional<std::string>& error) {
        auto screen = weak.lock();
        if (!screen) return;
        // A reply without a placemark counts as a failure even if it names no error. The delegate
        // is not told, so the search stays open for another choice.
        if (error || !placemark) return showAlert(kResolveErrorTitle, error.value_or("no placemark"));
        screen->placemark_ = placemark;
        screen->addressString_ = address;
        // This sets selectedPlaceAnnotation_, which stops user-location updates from moving the
        // map away from the region set in the next step.
        screen->addPlacemarkAnnotationToMap(*placemark, address);
        screen->recenterMapToPlacemark(*placemark);
        screen->dismissSearchControllerWhileStayingActive();
        if (auto results = tableRef.lock()) results->deselectRowAtIndexPath(indexPath, false);
        screen->finish();
    });
}

void QXGooglePlacesAutocompleteViewController::recenterMapToPlacemark(const platform::Placemark& placemark) {
    if (mapView_) mapView_->setRegion({placemark.coordinate, kSelectedSpan, kSelectedSpan}, false);
}

void QXGooglePlacesAutocompleteViewController::addPlacemarkAnnotationToMap(const platform::Placemark& placemark,
                                                                           const std::string& addressString) {
    if (!mapView_) return;
    // The previous pin is removed first, so at most one chosen place is on the map. The member
    // keeps the new pin so that it can be selected and removed later.
    if (selectedPlaceAnnotation_) mapView_->removeAnnotation(selectedPlaceAnnotation_);
    selectedPlaceAnnotation_ = platform::PointAnnotation::create();
    selectedPlaceAnnotation_->setCoordinate(placemark.coordinate);
    // Coordinate and title are set before the pin is added, because adding it leads to
    // didAddAnnotationViews, where selecting the pin opens the callout.
    selectedPlaceAnnotation_->setTitle(addressString);
    mapView_->addAnnotation(selectedPlaceAnnotation_);
}

std::shared_ptr<platform::AnnotationView> QXGooglePlacesAutocompleteViewController::viewForAnnotation(
    platform::MapView& map, const std::shared_ptr<platform::PointAnnotation>& annotation) {
    // The user's own position is an annotation too; returning null keeps it from getting a pin
    // like a chosen place.
    if (!annotation || annotation == map.userLocation()) return nullptr;
    // The cast gives null both when there is nothing to reuse and when the view is of another
    // type; either way a new pin is made below. A reused pin keeps its callout settings and
    // button, so only its annotation changes.
    auto view = std::dynamic_pointer_cast<platform::PinAnnotationView>(
        map.dequeueReusableAnnotationViewWithIdentifier(kAnnotationIdentifier));
    if (view) {
        view->setAnnotation(annotation);
        return view;
    }
    view = platform::PinAnnotationView::create(annotation, kAnnotationIdentifier);
    view->setAnimatesDrop(true);
    view->setCanShowCallout(true);
    auto detail = platform::Button::buttonWithType(platform::ButtonType::DetailDisclosure);
    auto weak = weakSelf<QXGooglePlacesAutocompleteViewController>();
    detail->addTarget(
        weak,
        [weak](platform::Control& sender) {
            // The handler captures the screen weakly as well: the button belongs to a pin on the
            // screen's own map, so a strong capture would close an ownership cycle.
            if (auto screen = weak.lock()) screen->annotationDetailButtonPressed(sender);
        },
        platform::ControlEventTouchUpInside);
    view->setRightCalloutAccessoryView(detail);
    return view;
}

void QXGooglePlacesAutocompleteViewController::didUpdateUserLocation(platform::MapView& map,
                                                                     platform::UserLocation& location) {
    // An update can come without a position, so that is tested before the dereference.
    if (selectedPlaceAnnotation_ || !location.location()) return;
    map.setRegion({*location.location(), kSelectedSpan, kSelectedSpan}, false);
}

void QXGooglePlacesAutocompleteViewController::didAddAnnotationViews(
    platform::MapView& map, const std::vector<std::shared_ptr<platform::AnnotationView>>&) {
    // The views passed in are not examined: while a place is chosen, its pin is selected on each
    // call, even when the new views belong to other annotations.
    if (selectedPlaceAnnotation_) map.selectAnnotation(selectedPlaceAnnotation_, true);
}

void QXGooglePlacesAutocompleteViewController::dismissSearchControllerWhileStayingActive() {
    // The animation block captures its own copy of the table pointer and not the screen, so the
    // table outlives the fade even if the screen is closed meanwhile.
    auto results = resultsTableView_;
    platform::View::animate(kFadeSeconds, [results] {
        if (results) results->setAlpha(0);
    });
    if (searchBar_) {
        searchBar_->setShowsCancelButton(false, true);
        searchBar_->searchField()->resignFirstResponder();
    }
}

bool QXGooglePlacesAutocompleteViewController::searchBarShouldBeginEditing(platform::SearchBar& bar) {
    // Refuses one start of editing and rearms itself. After textDidChange has set the flag to
    // false, the next attempt returns false and sets it back to true, and the one after that opens
    // the search.
    if (!shouldBeginEditing_) {
        shouldBeginEditing_ = true;
        return false;
    }
    auto results = resultsTableView_;
    platform::View::animate(kFadeSeconds, [results] {
        if (results) results->setAlpha(kActiveTableAlpha);
    });
    bar.setShowsCancelButton(true, true);
    return true;
}

void QXGooglePlacesAutocompleteViewController::textDidChange(platform::SearchBar& bar, const std::string& searchText) {
    if (!bar.searchField()->isEditing()) {
        // Cleared from outside editing: the search ends without opening the keyboard.
        shouldBeginEditing_ = false;
        // Hidden at once, without the fade. Resetting the pin member below also lets user-location
        // updates centre the map on the user again.
        if (resultsTableView_) resultsTableView_->setAlpha(0);
        if (mapView_ && selectedPlaceAnnotation_) mapView_->removeAnnotation(selectedPlaceAnnotation_);
        selectedPlaceAnnotation_.reset();
        return;
    }
    // The search call has to stand first in the condition: with the operands swapped, a missing
    // table would keep the query from being sent.
    if (shouldReloadTableForSearchString(searchText) && resultsTableView_) resultsTableView_->reloadData();
}

void QXGooglePlacesAutocompleteViewController::searchBarCancelButtonClicked(platform::SearchBar&) {
    // Clears any place resolved earlier, since the delegate recognises Cancel by the missing
    // placemark.
    placemark_.reset();
    addressString_.clear();
    finish();
}

void QXGooglePlacesAutocompleteViewController::finish() {
    // The delegate may drop the last owner of the screen during the call; this reference keeps the
    // object valid until the call returns.
    auto keepAlive = self<QXGooglePlacesAutocompleteViewController>();
    if (auto delegate = delegate_.lock()) delegate->googlePlacesAutocompleteViewControllerDidFinish(*this);
}
