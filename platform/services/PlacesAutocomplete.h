#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/services/Geocoder.h"

namespace platform {

class HttpTask;

// One suggestion of the places service: the text shown to the user and the service's handle for its details.
struct Place {
    std::string name;
    std::string placeID;
};

// A places-autocomplete query over a JSON web service. The service address and its API key come from the
// caller's settings, never from code. Two requests, in the service's published format:
//   GET <serviceURL>/autocomplete/json?input=&sensor=true&key=&location=<lat>,<lng>&radius=500
//       {"status": "OK" | "ZERO_RESULTS" | ..., "predictions": [{"description", "place_id"}], "error_message"}
//   GET <serviceURL>/details/json?placeid=&sensor=true&key=
//       {"status": "OK", "result": {"formatted_address", "geometry": {"location": {"lat", "lng"}},
//                                   "address_components": [{"long_name", "short_name", "types": [...]}]}}
// Every value is percent-escaped as one query value, so typed text cannot add parameters. The addresses
// carry the key: nothing here logs them. Completions run on the main loop, never inside the call.
//
// One fetch at a time: a new fetch cancels the one under way, so only the answer to the latest input
// arrives; an empty input answers an empty list without a request. Main thread only.
class PlacesAutocompleteQuery : public Object {
public:
    static constexpr double kDefaultRadius = 500;

    using FetchCompletion =
        std::function<void(const std::vector<Place>& places, const std::optional<std::string>& error)>;
    // The placemark of the place and its one-line address, or an error.
    using ResolveCompletion = std::function<void(const std::optional<Placemark>& placemark, const std::string& address,
                                                 const std::optional<std::string>& error)>;

    static std::shared_ptr<PlacesAutocompleteQuery> create(std::string apiKey, std::optional<std::string> serviceURL);

    const std::string& input() const { return input_; }
    void setInput(std::string input) { input_ = std::move(input); }
    const Coordinate& location() const { return location_; }
    void setLocation(Coordinate location) { location_ = location; }
    double radius() const { return radius_; }
    void setRadius(double metres) { radius_ = metres; }

    void fetchPlaces(FetchCompletion completion);
    void cancelFetch();
    bool isFetching() const;
    // Asks the service for the place's details and makes a placemark of them.
    void resolvePlace(const Place& place, ResolveCompletion completion);

    // The addresses as they would be sent (for tests; they hold the key, never log them).
    std::optional<std::string> autocompleteURL() const;
    std::optional<std::string> detailsURL(const Place& place) const;

    // Reply readers: none when the body is not a reply of that kind; an error text for a refused query.
    struct PlacesReply {
        std::vector<Place> places;
        std::optional<std::string> error;
    };
    static std::optional<PlacesReply> placesFromReply(const std::string& body);
    struct DetailsReply {
        std::optional<Placemark> placemark;
        std::string address;
        std::optional<std::string> error;
    };
    static std::optional<DetailsReply> detailsFromReply(const std::string& body);

private:
    PlacesAutocompleteQuery(std::string apiKey, std::optional<std::string> serviceURL)
        : apiKey_(std::move(apiKey)), serviceURL_(std::move(serviceURL)) {}
    std::optional<std::string> endpoint(const char* path) const;

    std::string apiKey_;
    std::optional<std::string> serviceURL_;
    std::string input_;
    Coordinate location_;
    double radius_ = kDefaultRadius;
    std::shared_ptr<HttpTask> fetchTask_;
    std::shared_ptr<HttpTask> resolveTask_;
};

}  // namespace platform
