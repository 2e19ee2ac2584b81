#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/AnnotationView.h"
#include "platform/services/CalloutView.h"
#include "platform/services/LocationManager.h"
#include "platform/ui/View.h"

namespace platform {

class Control;
class MapView;

// A region of the map: its centre and its extent in degrees.
struct CoordinateRegion {
    Coordinate center;
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const CoordinateRegion&) const = default;
};

// A region of the given extent in metres about a centre.
CoordinateRegion coordinateRegionMakeWithDistance(Coordinate center, double latitudeMeters, double longitudeMeters);

// A pin on the map.
class PointAnnotation : public Object {
public:
    static std::shared_ptr<PointAnnotation> create() { return std::make_shared<PointAnnotation>(); }
    Coordinate coordinate() const { return coordinate_; }
    void setCoordinate(Coordinate coordinate) { coordinate_ = coordinate; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& subtitle() const { return subtitle_; }
    void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }

private:
    Coordinate coordinate_;
    std::string title_;
    std::string subtitle_;
};

// The annotation of the user's own position; its coordinate is none until located.
class UserLocation : public PointAnnotation {
public:
    static std::shared_ptr<UserLocation> create() { return std::make_shared<UserLocation>(); }
    const std::optional<Coordinate>& location() const { return location_; }
    void setLocation(std::optional<Coordinate> location) {
        location_ = location;
        if (location) setCoordinate(*location);
    }

private:
    std::optional<Coordinate> location_;
};

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    virtual void didUpdateUserLocation(MapView&, UserLocation&) {}
    virtual void didFailToLocateUserWithError(MapView&, const std::string& error) {}
    // The view that marks an annotation; none for the map's own red pin (which shows a callout).
    virtual std::shared_ptr<AnnotationView> viewForAnnotation(MapView&, const std::shared_ptr<PointAnnotation>&) {
        return nullptr;
    }
    // On the loop turn after annotations were added, with the views made for them (pins may still be dropping).
    virtual void didAddAnnotationViews(MapView&, const std::vector<std::shared_ptr<AnnotationView>>& views) {}
    // A control of a callout (an annotation view's accessory) was tapped.
    virtual void calloutAccessoryControlTapped(MapView&, AnnotationView&, Control&) {}
};

// A map: the shown region, annotations and the user-location display. It draws a plain street map of the
// region (streets, blocks and parks made up from the coordinates, so they move with the map), the user's
// position as a blue dot, and over it the annotations' views and the selected annotation's callout. While it shows the
// user location it follows the location services (LocationManager): on the next loop turn after it is turned on, and
// after every change of their state, it reports the device position to its delegate, or a failure when services are
// off, permission is refused or restricted, or no position is known; while permission is not determined it waits. Main
// thread only.
class MapView : public View {
public:
    static std::shared_ptr<MapView> create(Rect frame = {}) { return std::make_shared<MapView>(frame); }
    explicit MapView(Rect frame = {});
    ~MapView() override;

    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }

    CoordinateRegion region() const { return region_; }
    void setRegion(CoordinateRegion region, bool animated);
    // The region widened along one axis so that its aspect matches the view's bounds.
    CoordinateRegion regionThatFits(CoordinateRegion region) const;
    void setCenterCoordinate(Coordinate center, bool animated);

    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool shows);
    const std::shared_ptr<UserLocation>& userLocation() const { return userLocation_; }

    const std::vector<std::shared_ptr<PointAnnotation>>& annotations() const { return annotations_; }
    // Adding an annotation asks the delegate for its view and puts the view on the map at once (a pin that
    // animates its drop falls into place); the delegate hears of the new views on the next loop turn.
    void addAnnotation(std::shared_ptr<PointAnnotation> annotation);
    void removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation);
    void removeAnnotations();
    // The view on the map for an annotation; none for one that is not on it.
    std::shared_ptr<AnnotationView> viewForAnnotation(const std::shared_ptr<PointAnnotation>& annotation) const;
    // A view of a removed annotation, for the delegate to hand out again; none when none has that identifier.
    std::shared_ptr<AnnotationView> dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier);
    // The selected annotation; none when none is (removing it deselects it). Its view's callout, when the view
    // can show one and the annotation has a title, opens above the view (once a dropping pin has landed).
    std::shared_ptr<PointAnnotation> selectedAnnotation() const { return selected_.lock(); }
    void selectAnnotation(const std::shared_ptr<PointAnnotation>& annotation, bool animated);
    void deselectAnnotation(const std::shared_ptr<PointAnnotation>& annotation, bool animated);
    // The open callout; none when none is.
    std::shared_ptr<CalloutView> calloutView() const { return callout_; }

    // Where a coordinate lies in the view's bounds, and back.
    Point pointForCoordinate(Coordinate coordinate) const;
    Coordinate coordinateForPoint(Point point) const;

    // A drag moves the shown region while scrolling is on (the centre follows the finger); zooming is kept
    // as a switch only, since nothing pinches here.
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool isZoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }
    void touchesBegan(const Touches& touches, const Event* event) override;
    void touchesMoved(const Touches& touches, const Event* event) override;
    void touchesEnded(const Touches& touches, const Event* event) override;

    void setFrame(Rect frame) override;
    void layoutSubviews() override;
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override;

private:
    void scheduleLocationReport();
    void reportLocation();
    void placeAnnotationViews();
    void showCallout(const std::shared_ptr<AnnotationView>& view, bool animated);
    void hideCallout();
    void placeCallout();

    std::weak_ptr<MapViewDelegate> delegate_;  // not owned
    CoordinateRegion region_;
    bool showsUserLocation_ = false;
    bool observing_ = false;
    bool reportScheduled_ = false;
    std::shared_ptr<UserLocation> userLocation_ = UserLocation::create();
    std::vector<std::shared_ptr<PointAnnotation>> annotations_;
    std::vector<std::shared_ptr<AnnotationView>> annotationViews_;  // in the order of annotations_
    std::vector<std::shared_ptr<AnnotationView>> reusableViews_;
    std::vector<std::shared_ptr<AnnotationView>> addedViews_;  // not yet told to the delegate
    std::vector<const AnnotationView*> droppingViews_;
    std::weak_ptr<PointAnnotation> selected_;
    std::shared_ptr<CalloutView> callout_;
    bool touchMoved_ = false;
    bool scrollEnabled_ = true;
    bool zoomEnabled_ = true;
};

}  // namespace platform
