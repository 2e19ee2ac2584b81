#include "platform/services/Geocoder.h"
#include "platform/services/LocationManager.h"
#include "platform/services/MapView.h"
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
    LocationManager::setDeviceLocation(Coordinate{10, 20});
    map->setShowsUserLocation(true);
    runUntilIdle();
    EXPECT_TRUE(delegate->reports.empty());  // waits while permission is not determined

    LocationManager::create()->requestWhenInUseAuthorization();
    runUntilIdle();
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(delegate->reports[0], (Coordinate{10, 20}));

    LocationManager::setAuthorizationStatus(AuthorizationStatus::Denied);
    runUntilIdle();
    ASSERT_EQ(delegate->reports.size(), 2u);
    EXPECT_FALSE(delegate->reports[1]);
    EXPECT_FALSE(map->userLocation()->location());
}

TEST_F(LocationServicesTest, RegionFitsTheViewsAspect) {
    auto map = MapView::create(Rect::make(0, 0, 320, 160));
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
    std::vector<Case> cases = {
        {url(sandbox::FeedbackBackEnd::kReverseGeocodePath), {55.5, 12.25}, true},
        {url(sandbox::FeedbackBackEnd::kReverseGeocodePath), {95, 12}, false},  // no address there
        {refusedURL("/geocode"), {55.5, 12.25}, false},
        {std::nullopt, {55.5, 12.25}, false},
    };
    for (auto& c : cases) {
        auto geocoder = Geocoder::create(c.serviceURL);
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
        EXPECT_EQ(!error, c.found);
        if (c.found) {
            ASSERT_EQ(result->size(), 1u);
            EXPECT_EQ((*result)[0].thoroughfare, "Havnegade");
            EXPECT_EQ((*result)[0].postalCode, "9400");
        }
    }
    auto sent = server().requestsTo("GET", sandbox::FeedbackBackEnd::kReverseGeocodePath);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].queryValue("lat"), "55.5000000");
}

}  // namespace
