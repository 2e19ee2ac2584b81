#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/LocationManager.h"
#include "platform/ui/View.h"

namespace platform {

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
};

// A headless map: the shown region, annotations and the user-location display. While it shows the user
// location it follows the location services (LocationManager): on the next loop turn after it is turned on,
// and after every change of their state, it reports the device position to its delegate, or a failure when
// services are off, permission is refused or restricted, or no position is known; while permission is not
// determined it waits. Main thread only.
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
    void addAnnotation(std::shared_ptr<PointAnnotation> annotation);
    void removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation);
    void removeAnnotations();
    // The annotation whose callout is open; none when none is (removing it closes the callout).
    std::shared_ptr<PointAnnotation> selectedAnnotation() const { return selected_.lock(); }
    void selectAnnotation(const std::shared_ptr<PointAnnotation>& annotation, bool animated);

    // A drag moves the shown region while scrolling is on (the centre follows the finger); zooming is kept
    // as a switch only, since nothing pinches here.
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool isZoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }
    void touchesMoved(const Touches& touches, const Event* event) override;

private:
    void scheduleLocationReport();
    void reportLocation();

    std::weak_ptr<MapViewDelegate> delegate_;  // not owned
    CoordinateRegion region_;
    bool showsUserLocation_ = false;
    bool observing_ = false;
    bool reportScheduled_ = false;
    std::shared_ptr<UserLocation> userLocation_ = UserLocation::create();
    std::vector<std::shared_ptr<PointAnnotation>> annotations_;
    std::weak_ptr<PointAnnotation> selected_;
    bool scrollEnabled_ = true;
    bool zoomEnabled_ = true;
};

}  // namespace platform
