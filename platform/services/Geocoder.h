#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/services/LocationManager.h"

namespace platform {

class HttpTask;

// One address found for a position; every field may be absent.
struct Placemark {
    Coordinate coordinate;
    std::optional<std::string> thoroughfare;     // street
    std::optional<std::string> subThoroughfare;  // house number
    std::optional<std::string> locality;         // town
    std::optional<std::string> subLocality;
    std::optional<std::string> administrativeArea;
    std::optional<std::string> subAdministrativeArea;
    std::optional<std::string> postalCode;
    std::optional<std::string> country;

    // From one entry of a reply: {"latitude", "longitude", "thoroughfare", "subThoroughfare", "locality",
    // "subLocality", "administrativeArea", "subAdministrativeArea", "postalCode", "country"}.
    static Placemark fromValue(const Value& entry);
};

// Reverse geocoding through a JSON web service: GET <serviceURL>?lat=<degrees>&lon=<degrees> answers
// {"placemarks": [...]}. The service address comes from the caller's settings; none fails every look-up.
// One look-up at a time: starting another cancels the one under way. The completion runs on the main loop,
// never inside the call, with the placemarks or an error text (no placemarks, a refused or unreadable reply).
class Geocoder : public Object {
public:
    using Completion =
        std::function<void(const std::vector<Placemark>& placemarks, const std::optional<std::string>& error)>;

    static std::shared_ptr<Geocoder> create(std::optional<std::string> serviceURL);

    void reverseGeocodeLocation(Coordinate location, Completion completion);
    void cancelGeocode();
    bool isGeocoding() const;

    const std::optional<std::string>& serviceURL() const { return serviceURL_; }

    // The reply's placemarks; none when the body is not a document with a "placemarks" list.
    static std::optional<std::vector<Placemark>> placemarksFromReply(const std::string& body);

private:
    explicit Geocoder(std::optional<std::string> serviceURL) : serviceURL_(std::move(serviceURL)) {}

    std::optional<std::string> serviceURL_;
    std::shared_ptr<HttpTask> task_;
};

}  // namespace platform
