/*
 * Checks the places query end to end over HTTP against the sandbox's server: what it sends, what
 * it answers and when it answers. SetUp installs the feedback back end, makeQuery() points a query
 * at it, and the answers arrive through callbacks while the test turns the run loop. The tests
 * then compare those answers with the requests the server recorded, covering suggestions, empty
 * and failing queries, a replaced input and the lookup of a single place.
 */
#include "platform/services/PlacesAutocomplete.h"
#include "sandbox/operator/FeedbackBackEnd.h"
#include "tests/support/SandboxTest.h"

namespace {

using namespace platform;

// The places query against the sandbox's demo places.
class PlacesAutocompleteTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        sandbox::FeedbackBackEnd::installOn(server());
    }
    std::shared_ptr<PlacesAutocompleteQuery> makeQuery(std::string key = "test-key") {
        return PlacesAutocompleteQuery::create(std::move(key), url(sandbox::FeedbackBackEnd::kPlacesPath));
    }
    struct Fetched {
        bool done = false;
        std::vector<Place> places;
        std::optional<std::string> error;
    };
    // Turns the callback interface into a plain return value. The callback writes into the local
    // result, so the loop is turned here until it has fired; the check before that fails if a
    // query answers synchronously, even one that needs no request.
    Fetched fetch(PlacesAutocompleteQuery& query) {
        Fetched result;
        query.fetchPlaces([&](const std::vector<Place>& places, const std::optional<std::string>& error) {
            result = {true, places, error};
        });
        EXPECT_FALSE(result.done);  // never inside the call
        EXPECT_TRUE(runUntil([&] { return result.done; }));
        return result;
    }
};

TEST_F(PlacesAutocompleteTest, SuggestionsCarryTheQueryKeysAndTypedTextStaysOneValue) {
    auto query = makeQuery();
    query->setLocation({57.45, 9.99});
    query->setInput("strand");
    auto found = fetch(*query);
    ASSERT_FALSE(found.error) << *found.error;
    ASSERT_EQ(found.places.size(), 1u);
    EXPECT_EQ(found.places[0].name, "Strandvejen 4, 9400 Nordby, Denmark");
    auto sent = server().requestsTo("GET", sandbox::FeedbackBackEnd::kAutocompletePath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].queryValue("input"), "strand");
    EXPECT_EQ(sent[0].queryValue("sensor"), "true");
    // Coordinates go out with six decimals, latitude first, so 57.45 and 9.99 become
    // 57.450000,9.990000.
    EXPECT_EQ(sent[0].queryValue("location"), "57.450000,9.990000");
    EXPECT_EQ(sent[0].queryValue("radius"), "500");

    // Text that looks like further parameters is one value of "input".
    query->setInput("Torvet&key=other&radius=9 ä");
    fetch(*query);
    sent = server().requestsTo("GET", sandbox::FeedbackBackEnd::kAutocompletePath);
    // The server's record grows over the test, so the second request is at index 1.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].queryValue("input"), "Torvet&key=other&radius=9 ä");
    // queryValues lists every value sent under a name. A single entry shows that the &key= and
    // &radius= in the typed text were escaped and added no second parameter.
    EXPECT_EQ(sent[1].queryValues("key"), std::vector<std::string>{"test-key"});
    EXPECT_EQ(sent[1].queryValues("radius"), std::vector<std::string>{"500"});
}

TEST_F(PlacesAutocompleteTest, EmptyInputAnswersNothingWithoutARequestAndRefusalsAreErrors) {
    auto query = makeQuery();
    auto none = fetch(*query);
    EXPECT_TRUE(none.places.empty());
    EXPECT_FALSE(none.error);
    EXPECT_TRUE(server().requestsTo("GET", sandbox::FeedbackBackEnd::kAutocompletePath).empty());

    struct Case {
        const char* name;
        std::shared_ptr<PlacesAutocompleteQuery> query;
    };
    // Each case lacks one thing the request needs: the key, the service URL, or a server that
    // accepts the connection. All three must still answer through the callback, with an error and
    // no places.
    std::vector<Case> cases = {
        {"no key", makeQuery("")},
        {"no service", PlacesAutocompleteQuery::create("k", std::nullopt)},
        {"nothing listening", PlacesAutocompleteQuery::create("k", refusedURL("/places"))},
    };
    for (auto& c : cases) {
        c.query->setInput("torvet");
        auto result = fetch(*c.query);
        EXPECT_TRUE(result.error) << c.name;
        EXPECT_TRUE(result.places.empty()) << c.name;
    }
    // A search that matches nothing is a normal empty answer, unlike the failures above.
    query->setInput("no such street");
    auto zero = fetch(*query);
    EXPECT_FALSE(zero.error);
    EXPECT_TRUE(zero.places.empty());
}

TEST_F(PlacesAutocompleteTest, OnlyTheLatestInputIsAnswered) {
    auto query = makeQuery();
    int answers = 0;
    std::vector<Place> last;
    auto record = [&](const std::vector<Place>& places, const std::optional<std::string>&) {
        ++answers;
        last = places;
    };
    query->setInput("nordby");
    query->fetchPlaces(record);
    query->setInput("torvet");
    query->fetchPlaces(record);
    // Waiting for the first answer and then draining the loop gives a late answer to the "nordby"
    // fetch the chance to be counted, so a count of 1 means it was dropped.
    ASSERT_TRUE(runUntil([&] { return answers > 0; }));
    runUntilIdle();
    EXPECT_EQ(answers, 1);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].placeID, "nordby-torvet-1");
}

TEST_F(PlacesAutocompleteTest, APlaceResolvesToItsPlacemark) {
    auto query = makeQuery();
    std::optional<Placemark> placemark;
    std::string address;
    std::optional<std::string> error;
    bool done = false;
    // Both lookups share the outer variables, so done is cleared first; otherwise the second wait
    // would end at once on the first lookup's results.
    auto resolve = [&](const Place& place) {
        done = false;
        query->resolvePlace(place, [&](const std::optional<Placemark>& p, const std::string& a,
                                       const std::optional<std::string>& e) {
            placemark = p;
            address = a;
            error = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
    };
    resolve({"Stationsvej 22", "nordby-stationsvej-22"});
    ASSERT_TRUE(placemark);
    EXPECT_FALSE(error);
    EXPECT_EQ(address, "Stationsvej 22, 9400 Nordby, Denmark");
    EXPECT_EQ(placemark->coordinate, (Coordinate{57.4431, 9.9987}));
    EXPECT_EQ(placemark->thoroughfare, "Stationsvej");
    EXPECT_EQ(placemark->subThoroughfare, "22");
    EXPECT_EQ(placemark->postalCode, "9400");
    EXPECT_EQ(placemark->country, "Denmark");
    // The lookup goes by the place's ID, not by the name shown to the user.
    EXPECT_EQ(server().requestsTo("GET", sandbox::FeedbackBackEnd::kPlaceDetailsPath)[0].queryValue("placeid"),
              "nordby-stationsvej-22");

    resolve({"Gone", "no-such-place"});
    // The first lookup left a placemark here, so it is empty only if the failed one reported none.
    EXPECT_FALSE(placemark);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("NOT_FOUND"), std::string::npos) << *error;
}

}  // namespace
