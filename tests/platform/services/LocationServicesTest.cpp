/*
 * Exercises the location services together: reporting the user's position on a map, fitting a
 * region to the view, looking up addresses, and pins with their callouts. Permission and device
 * position are set through LocationManager's static functions and reach the map from there, so the
 * tests control them without holding the map's own manager. Delegate calls and geocoder answers
 * come on a later turn of the run loop, which is why the tests check for silence first and pump
 * the loop afterwards. Expected pin positions are worked out from the size of the view.
 */
#include "platform/services/Geocoder.h"
#include "platform/services/LocationManager.h"
#include "platform/services/MapView.h"
#include "platform/services/PinAnnotationView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "sandbox/operator/FeedbackBackEnd.h"
#include "tests/support/SandboxTest.h"

namespace {

using namespace platform;

class LocationServicesTest : public testsupport::SandboxTest {};

struct RecordingDelegate : MapViewDelegate {
    std::vector<std::optional<Coordinate>> reports;  // none: a failure
    void didUpdateUserLocation(MapView&, UserLocation& location) override { reports.push_back(location.location()); }
    void didFailToLocateUserWithError(MapView&, const std::string&) override { reports.push_back(std::nullopt); }
};

TEST_F(LocationServicesTest, MapReportsPositionsAfterPermissionAndFailuresWhenRefused) {
    auto map = MapView::create(Rect::make(0, 0, 320, 160));
    auto delegate = std::make_shared<RecordingDelegate>();
    map->setDelegate(delegate);
    // The position is known before the map asks, so only the missing permission can hold the
    // report back.
    LocationManager::setDeviceLocation(Coordinate{10, 20});
    map->setShowsUserLocation(true);
    runUntilIdle();
    EXPECT_TRUE(delegate->reports.empty());  // waits while permission is not determined

    // Asked through a manager of its own, not the map's: the permission applies to all of them,
    // and the waiting map must notice the change.
    LocationManager::create()->requestWhenInUseAuthorization();
    runUntilIdle();
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(delegate->reports[0], (Coordinate{10, 20}));

    // Taking the permission away produces one failure report and also clears the last known
    // position.
    LocationManager::setAuthorizationStatus(AuthorizationStatus::Denied);
    runUntilIdle();
    ASSERT_EQ(delegate->reports.size(), 2u);
    EXPECT_FALSE(delegate->reports[1]);
    EXPECT_FALSE(map->userLocation()->location());
}

TEST_F(LocationServicesTest, RegionFitsTheViewsAspect) {
    auto map = MapView::create(Rect::make(0, 0, 320, 160));
    // On the equator a degree of longitude is as long as a degree of latitude, so 500 by 500
    // metres gives equal spans. The view is 320 by 160, twice as wide as high, so the map must end
    // up with a longitude span twice its latitude span.
    auto region = coordinateRegionMakeWithDistance({0, 0}, 500, 500);
    EXPECT_NEAR(region.latitudeDelta, region.longitudeDelta, 1e-9);
    map->setRegion(region, false);
    EXPECT_NEAR(map->region().longitudeDelta, 2 * map->region().latitudeDelta, 1e-12);
}

TEST_F(LocationServicesTest, ReverseGeocodingReadsPlacemarksAndReportsFailures) {
    sandbox::FeedbackBackEnd::installOn(server());
    struct Case {
        std::optional<std::string> serviceURL;
        Coordinate where;
        bool found;
    };
    // One lookup that succeeds and three ways to fail: latitude 95, which lies beyond the pole at
    // 90, a server that refuses the connection, and no service address at all.
    std::vector<Case> cases = {
        {url(sandbox::FeedbackBackEnd::kReverseGeocodePath), {55.5, 12.25}, true},
        {url(sandbox::FeedbackBackEnd::kReverseGeocodePath), {95, 12}, false},  // no address there
        {refusedURL("/geocode"), {55.5, 12.25}, false},
        {std::nullopt, {55.5, 12.25}, false},
    };
    for (auto& c : cases) {
        auto geocoder = Geocoder::create(c.serviceURL);
        // The callback writes to these locals by reference, so it has to have run before the round
        // ends; the wait below sees to that.
        std::optional<std::vector<Placemark>> result;
        std::optional<std::string> error;
        bool done = false;
        geocoder->reverseGeocodeLocation(c.where, [&](const std::vector<Placemark>& placemarks,
                                                      const std::optional<std::string>& e) {
            result = placemarks;
            error = e;
            done = true;
        });
        EXPECT_FALSE(done);  // never inside the call
        ASSERT_TRUE(runUntil([&] { return done; }));
        // An error is present exactly when nothing was found. The placemarks are read only in the
        // other case.
        EXPECT_EQ(!error, c.found);
        if (c.found) {
            ASSERT_EQ(result->size(), 1u);
            EXPECT_EQ((*result)[0].thoroughfare, "Havnegade");
            EXPECT_EQ((*result)[0].postalCode, "9400");
        }
    }
    auto sent = server().requestsTo("GET", sandbox::FeedbackBackEnd::kReverseGeocodePath);
    ASSERT_FALSE(sent.empty());
    // Coordinates are sent with seven decimals, so 55.5 is padded with zeros.
    EXPECT_EQ(sent[0].queryValue("lat"), "55.5000000");
}

// A map in a window whose delegate gives each annotation a pin with a callout button.
TEST_F(LocationServicesTest, PinsFollowTheMapAndTheirCalloutOpensClosesAndReportsItsButton) {
    struct Delegate : MapViewDelegate {
        std::vector<std::shared_ptr<AnnotationView>> added;
        int buttonTaps = 0;
        std::shared_ptr<AnnotationView> viewForAnnotation(MapView& map,
                                                          const std::shared_ptr<PointAnnotation>& a) override {
            // The cast gives null both when no view is waiting for reuse and when the waiting one
            // is no pin; either way a new pin is made below.
            auto pin =
                std::dynamic_pointer_cast<PinAnnotationView>(map.dequeueReusableAnnotationViewWithIdentifier("pin"));
            if (pin) {
                // A reused pin still has its callout button, so only the annotation is replaced.
                pin->setAnnotation(a);
                return pin;
            }
            pin = PinAnnotationView::create(a, "pin");
            pin->setCanShowCallout(true);
            pin->setRightCalloutAccessoryView(Button::buttonWithType(ButtonType::DetailDisclosure));
            return pin;
        }
        void didAddAnnotationViews(MapView&, const std::vector<std::shared_ptr<AnnotationView>>& views) override {
            added.insert(added.end(), views.begin(), views.end());
        }
        // A plain count, so that a button wired up again at each opening would show as more than
        // one tap.
        void calloutAccessoryControlTapped(MapView&, AnnotationView&, Control&) override { ++buttonTaps; }
    };
    auto window = Window::create(Rect::make(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto map = MapView::create(Rect::make(0, 0, 320, 480));
    window->addSubview(map);
    auto delegate = std::make_shared<Delegate>();
    map->setDelegate(delegate);
    const Coordinate centre{55.68, 12.58};
    map->setRegion(coordinateRegionMakeWithDistance(centre, 1000, 1000), false);
    auto place = PointAnnotation::create();
    place->setCoordinate(centre);
    place->setTitle("Nyhavn 2");
    map->addAnnotation(place);
    // The view exists at once, while the delegate hears of it only on the next turn.
    auto pin = map->viewForAnnotation(place);
    ASSERT_TRUE(pin);
    EXPECT_TRUE(delegate->added.empty());  // told on the next turn
    runUntilIdle();
    ASSERT_EQ(delegate->added.size(), 1u);
    EXPECT_EQ(delegate->added[0], pin);
    // The map is 480 high and centred on the place, so the coordinate lies at y 240. The pin's
    // lower edge has to be there, not its middle.
    EXPECT_NEAR(pin->frame().maxY(), 240, 0.5);  // the needle's tip on the coordinate

    // The pin stays on its coordinate while the map moves.
    Coordinate east{centre.latitude, centre.longitude + map->region().longitudeDelta / 4};
    map->setCenterCoordinate(east, false);
    EXPECT_NEAR(pin->frame().midX(), 160 - 80, 0.5);

    TestDriver driver(window);
    ASSERT_TRUE(driver.tap(pin));
    EXPECT_EQ(map->selectedAnnotation(), place);
    EXPECT_TRUE(pin->isSelected());
    auto callout = map->calloutView();
    ASSERT_TRUE(callout);
    EXPECT_EQ(callout->titleLabel()->text(), "Nyhavn 2");
    EXPECT_NEAR(callout->frame().midX(), pin->frame().midX(), 0.5);
    ASSERT_TRUE(driver.tap(callout->accessoryView()));
    EXPECT_EQ(delegate->buttonTaps, 1);
    ASSERT_TRUE(driver.tap(callout->titleLabel()));  // the bubble itself keeps the callout open
    EXPECT_EQ(map->calloutView(), callout);

    // A tap on the map elsewhere closes it; the next one on the pin opens it again, with the same button.
    ASSERT_TRUE(driver.tapAt({40, 420}));
    EXPECT_FALSE(map->calloutView());
    EXPECT_FALSE(map->selectedAnnotation());
    EXPECT_FALSE(pin->isSelected());
    ASSERT_TRUE(driver.tap(pin));
    ASSERT_TRUE(map->calloutView());
    ASSERT_TRUE(driver.tap(map->calloutView()->accessoryView()));
    EXPECT_EQ(delegate->buttonTaps, 2);  // once per tap, not once per opening

    // Removed, the pin leaves the map with its callout and is handed out again for the next annotation.
    map->removeAnnotation(place);
    EXPECT_FALSE(pin->superview());
    EXPECT_FALSE(map->calloutView());
    auto other = PointAnnotation::create();
    // The new place is the map's present centre, so the reused pin must move from x 80 to x 160.
    // Had it kept its old coordinate, the last check would fail.
    other->setCoordinate(east);
    map->addAnnotation(other);
    // The very same object, handed out again by the delegate's dequeue call.
    EXPECT_EQ(map->viewForAnnotation(other), pin);
    EXPECT_EQ(pin->annotation(), other);
    EXPECT_NEAR(pin->frame().midX(), 160, 0.5);
}

}  // namespace
