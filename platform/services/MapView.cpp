#include "platform/services/MapView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
constexpr double kMetersPerDegreeLatitude = 111320.0;
}

CoordinateRegion coordinateRegionMakeWithDistance(Coordinate center, double latitudeMeters, double longitudeMeters) {
    double cosine = std::cos(center.latitude * std::numbers::pi / 180.0);
    double longitudeScale = kMetersPerDegreeLatitude * std::max(std::abs(cosine), 1e-6);
    return {center, latitudeMeters / kMetersPerDegreeLatitude, longitudeMeters / longitudeScale};
}

MapView::MapView(Rect frame) : View(frame) {}

MapView::~MapView() { NotificationCenter::defaultCenter().removeObserver(this); }

void MapView::setRegion(CoordinateRegion region, bool) { region_ = regionThatFits(region); }

CoordinateRegion MapView::regionThatFits(CoordinateRegion region) const {
    auto size = bounds().size;
    if (size.width <= 0 || size.height <= 0 || region.latitudeDelta <= 0 || region.longitudeDelta <= 0) return region;
    double viewAspect = size.width / size.height;
    double regionAspect = region.longitudeDelta / region.latitudeDelta;
    if (regionAspect < viewAspect)
        region.longitudeDelta = region.latitudeDelta * viewAspect;
    else
        region.latitudeDelta = region.longitudeDelta / viewAspect;
    return region;
}

void MapView::setCenterCoordinate(Coordinate center, bool) { region_.center = center; }

void MapView::setShowsUserLocation(bool shows) {
    if (shows == showsUserLocation_) return;
    showsUserLocation_ = shows;
    if (!shows) {
        userLocation_->setLocation(std::nullopt);
        return;
    }
    if (!observing_) {
        observing_ = true;
        std::weak_ptr<MapView> weakSelf = self<MapView>();
        NotificationCenter::defaultCenter().addObserver(
            weakSelf, LocationManager::kDidChangeNotification, [weakSelf](const Notification&) {
                if (auto map = weakSelf.lock()) map->scheduleLocationReport();
            });
    }
    scheduleLocationReport();
}

void MapView::scheduleLocationReport() {
    if (!showsUserLocation_ || reportScheduled_) return;
    reportScheduled_ = true;
    std::weak_ptr<MapView> weakSelf = self<MapView>();
    dispatchAfter(0, [weakSelf] {
        if (auto map = weakSelf.lock()) map->reportLocation();
    });
}

void MapView::reportLocation() {
    reportScheduled_ = false;
    if (!showsUserLocation_) return;
    auto keepAlive = self<MapView>();
    auto delegate = delegate_.lock();
    auto status = LocationManager::authorizationStatus();
    auto location = LocationManager::deviceLocation();
    if (LocationManager::canLocate() && location) {
        userLocation_->setLocation(location);
        if (delegate) delegate->didUpdateUserLocation(*this, *userLocation_);
        return;
    }
    if (LocationManager::locationServicesEnabled() && status == AuthorizationStatus::NotDetermined) return;
    userLocation_->setLocation(std::nullopt);
    std::string error = !LocationManager::locationServicesEnabled() ? "location services are off"
                        : LocationManager::canLocate()              ? "location unknown"
                                                                    : "location permission denied";
    if (delegate) delegate->didFailToLocateUserWithError(*this, error);
}

void MapView::addAnnotation(std::shared_ptr<PointAnnotation> annotation) {
    if (annotation) annotations_.push_back(std::move(annotation));
}

void MapView::removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation) {
    std::erase(annotations_, annotation);
    if (selected_.lock() == annotation) selected_.reset();
}

void MapView::removeAnnotations() {
    annotations_.clear();
    selected_.reset();
}

void MapView::selectAnnotation(const std::shared_ptr<PointAnnotation>& annotation, bool) {
    if (annotation && std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end())
        selected_ = annotation;
}

void MapView::touchesMoved(const Touches& touches, const Event* event) {
    auto size = bounds().size;
    if (!scrollEnabled_ || touches.empty() || size.width <= 0 || size.height <= 0) return View::touchesMoved(touches, event);
    auto now = touches.front().locationInView(this);
    auto before = touches.front().previousLocationInView(this);
    // The map follows the finger: a drag to the right shows what lies to the west.
    region_.center.longitude -= (now.x - before.x) / size.width * region_.longitudeDelta;
    region_.center.latitude += (now.y - before.y) / size.height * region_.latitudeDelta;
    region_.center.latitude = std::clamp(region_.center.latitude, -90.0, 90.0);
}

}  // namespace platform
