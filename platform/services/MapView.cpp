/*
 * Projects a region given in degrees onto the view and lays annotation views, a callout and the
 * user's position over a drawn street map. region_ and the bounds feed both directions of the
 * projection, so code that changes either then puts the annotation views back in place.
 * annotations_ and annotationViews_ run in parallel by index, and selected_ ties the chosen
 * annotation to the open callout. Location reports and news of added views are put off through the
 * run loop and gathered there. Streets are computed from coordinates at each drawing, so none are
 * stored.
 */
#include "platform/services/MapView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/services/PinAnnotationView.h"
#include "platform/ui/Control.h"

namespace platform {

namespace {
constexpr double kMetersPerDegreeLatitude = 111320.0;
// Removed default pins wait in the same reuse pool as the delegate's views; this identifier is
// what tells them apart.
constexpr const char* kDefaultPinIdentifier = "MapViewDefaultPin";
constexpr double kCalloutGap = 2;
constexpr double kCalloutFade = 0.2;

// The made-up street map: streets about every 100 m, a wider one every fifth, some joined blocks and parks.
constexpr double kStreetStepDegrees = 0.0009;
constexpr double kSmallestBlockPoints = 14;
const Color kLandColor = Color::rgba255(238, 234, 226);
const Color kBuildingColor = Color::rgba255(226, 221, 211);
const Color kParkColor = Color::rgba255(197, 226, 176);
const Color kStreetColor = Color::whiteColor();
const Color kMainStreetColor = Color::rgba255(253, 226, 147);
const Color kUserLocationColor = Color::rgba255(0, 122, 255);

// The same few bits for the same block, wherever the map is.
unsigned blockHash(long long i, long long j, unsigned salt) {
    // Negative indices wrap to large unsigned values and the products wrap modulo 2^64, both well
    // defined, so blocks west or south of zero hash as steadily as the others. The salt gives one
    // cell separate answers to separate questions.
    unsigned long long h = static_cast<unsigned long long>(i) * 0x9E3779B97F4A7C15ULL ^
                           static_cast<unsigned long long>(j) * 0xC2B2AE3D27D4EB4FULL ^ salt * 0x165667B19E3779F9ULL;
    // The shifts fold high bits into the low ones, which matters because callers take small
    // remainders such as h % 11.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return static_cast<unsigned>(h & 0xFFFFFFFF);
}
}  // namespace

CoordinateRegion coordinateRegionMakeWithDistance(Coordinate center, double latitudeMeters, double longitudeMeters) {
    // A degree of longitude shrinks with the cosine of the latitude. At latitude 60 the cosine is
    // 0.5, so 1113.2 m each way gives a latitudeDelta of 0.01 but a longitudeDelta of 0.02. The
    // floor of 1e-6 avoids dividing by zero at the poles.
    double cosine = std::cos(center.latitude * std::numbers::pi / 180.0);
    double longitudeScale = kMetersPerDegreeLatitude * std::max(std::abs(cosine), 1e-6);
    return {center, latitudeMeters / kMetersPerDegreeLatitude, longitudeMeters / longitudeScale};
}

MapView::MapView(Rect frame) : View(frame) {
    // Dropping pins start above the top edge and street pieces reach past the sides; clipping
    // hides those parts.
    setClipsToBounds(true);
    setBackgroundColor(kLandColor);
}

// The weak reference given at registration has expired by now, so the observer is removed by its
// address.
MapView::~MapView() { NotificationCenter::defaultCenter().removeObserver(this); }

// The stored region is the fitted one, so region() may return a larger extent than was passed in.
// The animation flag has no effect here, nor in setCenterCoordinate.
void MapView::setRegion(CoordinateRegion region, bool) {
    region_ = regionThatFits(region);
    placeAnnotationViews();
    setNeedsDisplay();
}

CoordinateRegion MapView::regionThatFits(CoordinateRegion region) const {
    auto size = bounds().size;
    // Without a view size or a region extent there is no aspect to match, and the divisions below
    // would be by zero, so the region comes back unchanged.
    if (size.width <= 0 || size.height <= 0 || region.latitudeDelta <= 0 || region.longitudeDelta <= 0) return region;
    double viewAspect = size.width / size.height;
    double regionAspect = region.longitudeDelta / region.latitudeDelta;
    // One delta grows and neither shrinks, so the requested area stays visible. In a 200 by 100
    // view (aspect 2), a region of 1 by 1 degrees gets a longitudeDelta of 2, while one 1 degree
    // high and 4 wide gets a latitudeDelta of 2.
    if (regionAspect < viewAspect) region.longitudeDelta = region.latitudeDelta * viewAspect;
    else
        region.latitudeDelta = region.longitudeDelta / viewAspect;
    return region;
}

void MapView::setCenterCoordinate(Coordinate center, bool) {
    region_.center = center;
    placeAnnotationViews();
    setNeedsDisplay();
}

void MapView::setFrame(Rect frame) {
    // The base class goes first, because the projection used for placing the pins reads the new
    // bounds.
    View::setFrame(frame);
    placeAnnotationViews();
}

// A linear mapping from the region's north-west corner; y grows downward, so latitude is
// subtracted from north. With centre (0, 0), deltas of 2 and a 100 by 100 view, latitude 1 and
// longitude -1 land at (0, 0). An empty region puts every coordinate in the middle of the view.
Point MapView::pointForCoordinate(Coordinate coordinate) const {
    Rect b = bounds();
    if (region_.latitudeDelta <= 0 || region_.longitudeDelta <= 0) return {b.midX(), b.midY()};
    double west = region_.center.longitude - region_.longitudeDelta / 2;
    double north = region_.center.latitude + region_.latitudeDelta / 2;
    return {b.minX() + (coordinate.longitude - west) / region_.longitudeDelta * b.width(),
            b.minY() + (north - coordinate.latitude) / region_.latitudeDelta * b.height()};
}

Coordinate MapView::coordinateForPoint(Point point) const {
    Rect b = bounds();
    // A view without size has no inverse mapping; the centre stands in for the missing answer.
    if (b.width() <= 0 || b.height() <= 0) return region_.center;
    double west = region_.center.longitude - region_.longitudeDelta / 2;
    double north = region_.center.latitude + region_.latitudeDelta / 2;
    return {north - (point.y - b.minY()) / b.height() * region_.latitudeDelta,
            west + (point.x - b.minX()) / b.width() * region_.longitudeDelta};
}

void MapView::setShowsUserLocation(bool shows) {
    if (shows == showsUserLocation_) return;
    showsUserLocation_ = shows;
    if (!shows) {
        // Turning the display off leaves the observer registered. observing_ stays true, so
        // turning it on again does not register twice, and scheduleLocationReport ignores changes
        // that arrive in between.
        userLocation_->setLocation(std::nullopt);
        return;
    }
    if (!observing_) {
        observing_ = true;
        std::weak_ptr<MapView> weakSelf = self<MapView>();
        NotificationCenter::defaultCenter().addObserver(weakSelf, LocationManager::kDidChangeNotification,
                                                        [weakSelf](const Notification&) {
                                                            if (auto map = weakSelf.lock())
                                                                map->scheduleLocationReport();
                                                        });
    }
    scheduleLocationReport();
}

void MapView::scheduleLocationReport() {
    // Several changes before the report runs lead to a single report, since the flag stays set
    // until reportLocation clears it.
    if (!showsUserLocation_ || reportScheduled_) return;
    reportScheduled_ = true;
    std::weak_ptr<MapView> weakSelf = self<MapView>();
    dispatchAfter(0, [weakSelf] {
        if (auto map = weakSelf.lock()) map->reportLocation();
    });
}

void MapView::reportLocation() {
    // Cleared before the delegate is called, so a change that the delegate causes can schedule a
    // further report. The display may also have been turned off since scheduling, hence the second
    // check of showsUserLocation_.
    reportScheduled_ = false;
    if (!showsUserLocation_) return;
    // The delegate may drop the last outside reference to the map during its call; this one keeps
    // the map alive until the method returns.
    auto keepAlive = self<MapView>();
    auto delegate = delegate_.lock();
    auto status = LocationManager::authorizationStatus();
    auto location = LocationManager::deviceLocation();
    if (LocationManager::canLocate() && location) {
        userLocation_->setLocation(location);
        if (delegate) delegate->didUpdateUserLocation(*this, *userLocation_);
        return;
    }
    // While the user has not yet answered, neither success nor failure is reported and the old
    // location stays. The report comes with a later change notification.
    if (LocationManager::locationServicesEnabled() && status == AuthorizationStatus::NotDetermined) return;
    userLocation_->setLocation(std::nullopt);
    // The order of the tests picks the message: services being off wins over permission, and
    // "location unknown" is left for the case where locating is allowed but there is no position.
    std::string error = !LocationManager::locationServicesEnabled() ? "location services are off"
                        : LocationManager::canLocate()              ? "location unknown"
                                                                    : "location permission denied";
    if (delegate) delegate->didFailToLocateUserWithError(*this, error);
}

void MapView::addAnnotation(std::shared_ptr<PointAnnotation> annotation) {
    if (!annotation) return;
    annotations_.push_back(annotation);
    std::shared_ptr<AnnotationView> view;
    if (auto delegate = delegate_.lock()) view = delegate->viewForAnnotation(*this, annotation);
    if (!view) {
        view = dequeueReusableAnnotationViewWithIdentifier(kDefaultPinIdentifier);
        // A recycled pin lost its annotation on removal, so it needs the new one; a fresh pin gets
        // it on creation.
        if (view) view->setAnnotation(annotation);
        else
            view = PinAnnotationView::create(annotation, kDefaultPinIdentifier);
        view->setCanShowCallout(true);
    }
    // Pushed at the end like the annotation above, which keeps the two lists matched by index.
    // Adding the same annotation twice makes two entries, and lookups find the first.
    annotationViews_.push_back(view);
    // An open callout stays in front of pins added later.
    if (callout_) insertSubviewBelow(view, callout_.get());
    else
        addSubview(view);
    // Must come before the drop is set up, because the frame read there is taken as the landing
    // place.
    placeAnnotationViews();
    auto pin = std::dynamic_pointer_cast<PinAnnotationView>(view);
    if (pin && pin->animatesDrop() && View::areAnimationsEnabled()) {
        // From above the top edge down to its place; the callout waits for the landing.
        Rect landed = pin->frame();
        Rect start = landed;
        // The pin's bottom edge starts at the top edge of the map: with bounds from 0 and a pin 40
        // high, y is -40.
        start.origin.y = bounds().minY() - landed.height();
        pin->setFrame(start);
        // The raw pointer serves as a mark for comparison. It is taken out on landing or when the
        // annotation is removed.
        droppingViews_.push_back(pin.get());
        std::weak_ptr<MapView> weakSelf = self<MapView>();
        std::weak_ptr<AnnotationView> weakPin = pin;
        View::animate(
            PinAnnotationView::kDropDuration, 0, AnimationOptionCurveEaseIn, [pin, landed] { pin->setFrame(landed); },
            [weakSelf, weakPin](bool) {
                auto map = weakSelf.lock();
                auto pin = weakPin.lock();
                if (!map || !pin) return;
                // Once the mark is gone, an annotation selected during the fall gets the callout
                // that selectAnnotation held back. The check of callout_ avoids replacing one that
                // is already open.
                std::erase(map->droppingViews_, pin.get());
                auto selected = map->selected_.lock();
                if (selected && selected == pin->annotation() && !map->callout_) map->showCallout(pin, true);
            });
    }
    addedViews_.push_back(view);
    // The first view of a batch schedules the delegate call and later ones join it. Adding A,
    // removing A and adding B schedules two calls: the first reports B, the second finds the list
    // empty and returns.
    if (addedViews_.size() == 1) {
        std::weak_ptr<MapView> weakSelf = self<MapView>();
        dispatchAfter(0, [weakSelf] {
            auto map = weakSelf.lock();
            if (!map || map->addedViews_.empty()) return;
            // The list is emptied before the delegate hears of it, so annotations added during
            // that call start a new batch.
            auto views = std::move(map->addedViews_);
            map->addedViews_.clear();
            if (auto delegate = map->delegate_.lock()) delegate->didAddAnnotationViews(*map, views);
        });
    }
}

void MapView::removeAnnotation(const std::shared_ptr<PointAnnotation>& annotation) {
    auto it = std::find(annotations_.begin(), annotations_.end(), annotation);
    if (it == annotations_.end()) return;
    // Deselecting comes before the erasing, while viewForAnnotation can still find the view to
    // clear its selected state.
    if (selected_.lock() == annotation) deselectAnnotation(annotation, false);
    auto index = static_cast<size_t>(it - annotations_.begin());
    auto view = annotationViews_[index];
    annotations_.erase(it);
    annotationViews_.erase(annotationViews_.begin() + static_cast<std::ptrdiff_t>(index));
    // A view removed before the delegate was told of it is not announced, and one still dropping
    // loses its mark, so it can be reused cleanly.
    std::erase(addedViews_, view);
    std::erase(droppingViews_, view.get());
    view->removeFromSuperview();
    view->setAnnotation(nullptr);
    reusableViews_.push_back(view);
}

void MapView::removeAnnotations() {
    // A copy is walked, because removeAnnotation shrinks annotations_ on the way.
    auto all = annotations_;
    for (auto& annotation : all) removeAnnotation(annotation);
}

std::shared_ptr<AnnotationView> MapView::viewForAnnotation(const std::shared_ptr<PointAnnotation>& annotation) const {
    for (size_t i = 0; i < annotations_.size(); ++i)
        if (annotations_[i] == annotation) return annotationViews_[i];
    return nullptr;
}

std::shared_ptr<AnnotationView> MapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
    for (auto it = reusableViews_.begin(); it != reusableViews_.end(); ++it) {
        if ((*it)->reuseIdentifier() != identifier) continue;
        // Copied out before the erase, which invalidates the iterator and drops the pool's
        // reference. The longest-waiting match is handed out first.
        auto view = *it;
        reusableViews_.erase(it);
        view->prepareForReuse();
        return view;
    }
    return nullptr;
}

void MapView::selectAnnotation(const std::shared_ptr<PointAnnotation>& annotation, bool animated) {
    auto view = viewForAnnotation(annotation);
    if (!view) return;
    if (auto current = selected_.lock()) {
        // Selecting the selected annotation again leaves its callout as it is. Another selection
        // is undone first, so at most one annotation is selected.
        if (current == annotation) return;
        deselectAnnotation(current, animated);
    }
    selected_ = annotation;
    view->setSelected(true, animated);
    // For a pin still falling, the completion in addAnnotation opens the callout on landing.
    if (std::find(droppingViews_.begin(), droppingViews_.end(), view.get()) == droppingViews_.end())
        showCallout(view, animated);
}

void MapView::deselectAnnotation(const std::shared_ptr<PointAnnotation>& annotation, bool animated) {
    // The null test matters when nothing is selected: touchesEnded then passes null, which would
    // otherwise equal the empty selection.
    if (!annotation || selected_.lock() != annotation) return;
    selected_.reset();
    if (auto view = viewForAnnotation(annotation)) view->setSelected(false, animated);
    hideCallout();
}

void MapView::showCallout(const std::shared_ptr<AnnotationView>& view, bool animated) {
    // The old callout closes even when the new view turns out to have none to show. Callers set
    // selected_ beforehand, since placeCallout finds the view through it.
    hideCallout();
    auto annotation = view->annotation();
    if (!view->canShowCallout() || !annotation || annotation->title().empty()) return;
    auto accessory = view->rightCalloutAccessoryView();
    callout_ = CalloutView::create(annotation->title(), annotation->subtitle(), accessory);
    if (auto control = std::dynamic_pointer_cast<Control>(accessory)) {
        // Held with the callout: a later callout for the same accessory brings its own.
        std::weak_ptr<MapView> weakSelf = self<MapView>();
        std::weak_ptr<AnnotationView> weakView = view;
        control->addTarget(
            callout_,
            [weakSelf, weakView](Control& sender) {
                auto map = weakSelf.lock();
                auto view = weakView.lock();
                if (!map || !view) return;
                if (auto delegate = map->delegate_.lock()) delegate->calloutAccessoryControlTapped(*map, *view, sender);
            },
            ControlEventTouchUpInside);
    }
    addSubview(callout_);
    placeCallout();
    if (animated) {
        callout_->setAlpha(0);
        // The animation holds this particular callout, because callout_ may be reset or replaced
        // during the fade.
        auto callout = callout_;
        View::animate(kCalloutFade, [callout] { callout->setAlpha(1); });
    }
}

void MapView::hideCallout() {
    if (!callout_) return;
    if (auto accessory = callout_->accessoryView()) {
        // The callout was the target given in showCallout, so the same pointer takes it off again;
        // otherwise a control shown a second time would keep its old handler. Detaching the
        // accessory frees it for a later callout.
        if (auto control = std::dynamic_pointer_cast<Control>(accessory)) control->removeTarget(callout_.get());
        accessory->removeFromSuperview();
    }
    callout_->removeFromSuperview();
    callout_.reset();
}

void MapView::placeCallout() {
    if (!callout_) return;
    auto view = viewForAnnotation(selected_.lock());
    if (!view) return;
    Rect b = bounds();
    Rect pin = view->frame();
    // The side margin is held at zero or more for views narrower than 8 points.
    double width = callout_->fittingWidth(std::max(0.0, b.width() - 8));
    double height = CalloutView::kHeight + CalloutView::kPointerHeight;
    // Centred over the pin, with its lower edge kCalloutGap above it. For a pin with midX 100 and
    // minY 60 and a width of 80, the callout spans x from 60 to 140 and ends at y 58.
    callout_->setFrame(Rect::make(pin.midX() - width / 2, pin.minY() - kCalloutGap - height, width, height));
    callout_->layoutSubviews();
}

void MapView::placeAnnotationViews() {
    for (size_t i = 0; i < annotations_.size(); ++i) {
        auto& view = annotationViews_[i];
        Point at = pointForCoordinate(annotations_[i]->coordinate());
        Point offset = view->centerOffset();
        // The offset moves the view's centre away from the coordinate. A default pin has (0, -20),
        // so for a coordinate at (100, 80) its centre is (100, 60) and its tip, 20 lower, is on
        // the spot.
        view->setCenter({at.x + offset.x, at.y + offset.y});
    }
    placeCallout();
}

void MapView::layoutSubviews() {
    View::layoutSubviews();
    placeAnnotationViews();
}

void MapView::touchesBegan(const Touches& touches, const Event* event) {
    touchMoved_ = false;
    View::touchesBegan(touches, event);
}

void MapView::touchesEnded(const Touches& touches, const Event* event) {
    // A tap on the map itself closes the callout.
    if (!touchMoved_) deselectAnnotation(selected_.lock(), true);
    View::touchesEnded(touches, event);
}

void MapView::touchesMoved(const Touches& touches, const Event* event) {
    // Set before the scrolling check, so a drag does not count as a tap even when scrolling is
    // off.
    touchMoved_ = true;
    auto size = bounds().size;
    if (!scrollEnabled_ || touches.empty() || size.width <= 0 || size.height <= 0)
        return View::touchesMoved(touches, event);
    auto now = touches.front().locationInView(this);
    auto before = touches.front().previousLocationInView(this);
    // The map follows the finger: a drag to the right shows what lies to the west.
    region_.center.longitude -= (now.x - before.x) / size.width * region_.longitudeDelta;
    // The sign is opposite to longitude's because y grows downward: dragging down brings the north
    // into view. In a view 200 high showing 2 degrees, 10 points move the centre by 0.1 degree.
    region_.center.latitude += (now.y - before.y) / size.height * region_.latitudeDelta;
    region_.center.latitude = std::clamp(region_.center.latitude, -90.0, 90.0);
    placeAnnotationViews();
}

void MapView::drawRect(GraphicsContext& context, Rect rect) {
    Rect b = bounds();
    context.setFillColor(kLandColor);
    context.fillRect(b);
    if (region_.latitudeDelta > 0 && region_.longitudeDelta > 0 && b.width() > 0 && b.height() > 0) {
        // The street grid in degrees: the longitude step widened by the latitude (taken whole, so that the grid
        // does not shift while the map moves north or south), then coarsened until blocks are big enough.
        double cosine = std::max(0.05, std::cos(std::round(region_.center.latitude) * std::numbers::pi / 180.0));
        double latitudeStep = kStreetStepDegrees;
        double longitudeStep = kStreetStepDegrees / cosine;
        const double pointsPerLatitude = b.height() / region_.latitudeDelta;
        // Both steps grow together, so blocks keep their shape. With 400 points for 0.1 degree, a
        // block is 3.6 points high; one round makes it 14.4, which is enough.
        while (latitudeStep * pointsPerLatitude < kSmallestBlockPoints) {
            latitudeStep *= 4;
            longitudeStep *= 4;
        }
        const double block = latitudeStep * pointsPerLatitude;
        // Widths follow the block size within limits: a block of 100 points gives 14 and 26, cut
        // to 8 and 14.
        const double street = std::clamp(block * 0.14, 1.5, 8.0);
        const double mainStreet = std::clamp(block * 0.26, 3.0, 14.0);
        Coordinate northWest = coordinateForPoint({b.minX(), b.minY()});
        Coordinate southEast = coordinateForPoint({b.maxX(), b.maxY()});
        // Indices count whole steps from longitude and latitude zero, not from the view's edge, so
        // a block keeps its hash while the map moves. The spare cell on either side covers streets
        // that reach in from outside.
        const long long firstColumn = static_cast<long long>(std::floor(northWest.longitude / longitudeStep)) - 1;
        const long long lastColumn = static_cast<long long>(std::ceil(southEast.longitude / longitudeStep)) + 1;
        const long long firstRow = static_cast<long long>(std::floor(southEast.latitude / latitudeStep)) - 1;
        const long long lastRow = static_cast<long long>(std::ceil(northWest.latitude / latitudeStep)) + 1;
        // Bounds the work for one drawing; a larger grid leaves plain land.
        if (lastColumn - firstColumn < 400 && lastRow - firstRow < 400) {
            auto x = [&](long long column) { return pointForCoordinate({0, column * longitudeStep}).x; };
            auto y = [&](long long row) { return pointForCoordinate({row * latitudeStep, 0}).y; };
            // Blocks: most built over, a few parks (each kind filled as one path).
            for (int kind = 0; kind < 2; ++kind) {
                context.beginPath();
                for (long long column = firstColumn; column < lastColumn; ++column)
                    for (long long row = firstRow; row < lastRow; ++row) {
                        unsigned h = blockHash(column, row, 1);
                        // Rows count northward, so y(row + 1) is the upper edge and the height
                        // comes out positive.
                        Rect cell = Rect::make(x(column), y(row + 1), x(column + 1) - x(column), y(row) - y(row + 1));
                        // Hash 22 makes a park and 10 a building, while 9, divisible by 3 but not
                        // by 11, stays bare land.
                        if (kind == 0 && h % 11 == 0) {
                            context.addRect(cell);
                        } else if (kind == 1 && h % 11 != 0 && h % 3 != 0) {
                            // Half the street plus a margin: a block of 100 points has an inset of
                            // 4 + 8 = 12, leaving 76 in height.
                            double inset = street * 0.5 + block * 0.08;
                            context.addRect(Rect::make(cell.minX() + inset, cell.minY() + inset,
                                                       cell.width() - 2 * inset, cell.height() - 2 * inset));
                        }
                    }
                context.setFillColor(kind == 0 ? kParkColor : kBuildingColor);
                context.fillPath();
            }
            // Streets along both axes; some short pieces left out, so that blocks join; every fifth a main street.
            for (int pass = 0; pass < 2; ++pass) {
                // Main streets come in the second pass, so they cover the ordinary ones at
                // crossings.
                const bool main = pass == 1;
                const double width = main ? mainStreet : street;
                context.beginPath();
                for (long long column = firstColumn; column <= lastColumn; ++column) {
                    if ((column % 5 == 0) != main) continue;
                    for (long long row = firstRow; row < lastRow; ++row) {
                        if (!main && blockHash(column, row, 2) % 6 == 0) continue;
                        // Pieces are longer than their cell by half a width at both ends, which
                        // closes the corners where streets meet.
                        context.addRect(Rect::make(x(column) - width / 2, y(row + 1) - width / 2, width,
                                                   y(row) - y(row + 1) + width));
                    }
                }
                for (long long row = firstRow; row <= lastRow; ++row) {
                    if ((row % 5 == 0) != main) continue;
                    for (long long column = firstColumn; column < lastColumn; ++column) {
                        if (!main && blockHash(column, row, 3) % 6 == 0) continue;
                        context.addRect(Rect::make(x(column) - width / 2, y(row) - width / 2,
                                                   x(column + 1) - x(column) + width, width));
                    }
                }
                // Overlapping pieces are one street: filled as a union, not by winding.
                context.setFillColor(main ? kMainStreetColor : kStreetColor);
                context.fillPath(FillRule::Winding);
            }
        }
    }
    // The user's own position: a blue dot in a white ring.
    if (showsUserLocation_) {
        if (auto location = userLocation_->location()) {
            Point at = pointForCoordinate(*location);
            context.setFillColor(kUserLocationColor.withAlpha(0.15));
            context.fillEllipseInRect(Rect::make(at.x - 22, at.y - 22, 44, 44));
            // The shadow is meant for the white disc alone and is cleared before the dot. Discs 18
            // and 13 across leave a ring of 2.5 points.
            context.setShadow({0, 1}, 2, Color::white(0, 0.3));
            context.setFillColor(Color::whiteColor());
            context.fillEllipseInRect(Rect::make(at.x - 9, at.y - 9, 18, 18));
            context.clearShadow();
            context.setFillColor(kUserLocationColor);
            context.fillEllipseInRect(Rect::make(at.x - 6.5, at.y - 6.5, 13, 13));
        }
    }
}

}  // namespace platform
